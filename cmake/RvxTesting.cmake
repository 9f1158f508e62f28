# rvx_add_test(NAME SOURCES a.cpp ... LIBS lib ... [XVFB])
# One Qt Test executable per unit, on the offscreen platform. XVFB runs it
# on a real X server of its own instead (cmake/xvfb-test.sh), for tests of
# window-system behaviour such as messages between processes.
function(rvx_add_test name)
  cmake_parse_arguments(T "XVFB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE RVX_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(T_XVFB)
    add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/xvfb-test.sh $<TARGET_FILE:${name}>)
    set(env "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endif()
  list(APPEND env ${RVX_SANITIZER_ENVIRONMENT})  # empty unless RVX_SANITIZE
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# rvx_add_data_test(NAME SOURCES a.cpp ... LIBS lib ...)
# A data test: rvx_add_test linked with the test databases (tests/support),
# needing the pg_servers fixture, so ctest starts the throwaway PostgreSQL
# servers before it (also when the test is run alone with -R) and stops them
# after the last test that needs them. The servers file is passed in
# RVX_PG_SERVERS.
set(RVX_PG_SERVERS_FILE "${PROJECT_BINARY_DIR}/pg-servers/servers.txt")
function(rvx_add_data_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  rvx_add_test(${name} SOURCES ${T_SOURCES} LIBS rvx_test_databases ${T_LIBS})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "RVX_PG_SERVERS=${RVX_PG_SERVERS_FILE}")
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED pg_servers)
  target_compile_definitions(${name} PRIVATE RVX_PG_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/pg-servers.sh"
    RVX_PG_CLUSTER_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/pg-cluster.sh"
    RVX_PG_AUTOFAILOVER_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/pg-autofailover.sh")
endfunction()
