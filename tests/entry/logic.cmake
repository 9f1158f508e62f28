# Tests of the entry program's logic (model, data file, commands, rvxtool); no display.
foreach(t tst_editmask tst_entrymodel tst_datafile tst_validation tst_entrycommands)
  rvx_add_test(${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_entryfixture.h
               LIBS rvx_entry)
endforeach()
rvx_add_test(tst_rvxtool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rvxtool.cpp LIBS rvxtool_core)
target_compile_definitions(tst_rvxtool PRIVATE RVXTOOL_EXE="$<TARGET_FILE:rvxtool>")
add_dependencies(tst_rvxtool rvxtool)
