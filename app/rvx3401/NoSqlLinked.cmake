# Fails when the program given in PROGRAM needs a SQL library at run time:
# the entry program holds no data connection, so its NEEDED entries name
# neither Qt SQL nor SQLite. Run by ctest: cmake -DPROGRAM=... -DOBJDUMP=... -P
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
if(NOT needed)
  message(FATAL_ERROR "${PROGRAM} lists no NEEDED entries: not a dynamically linked program?")
endif()
foreach(entry IN LISTS needed)
  if(entry MATCHES "libQt[0-9]*Sql|libsqlite")
    message(FATAL_ERROR "${PROGRAM} links a SQL library: ${entry}")
  endif()
endforeach()
list(LENGTH needed count)
message(STATUS "${PROGRAM}: ${count} NEEDED entries, no SQL library")
