# Tests of the entry program's windows (offscreen, real widgets).
rvx_add_test(tst_help SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_help.cpp LIBS rvx_entry_widgets)
target_compile_definitions(tst_help PRIVATE RVX_AGENCY_SITE="${RVX_AGENCY_SITE}")
rvx_add_test(tst_window_widgets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_window_widgets.cpp LIBS rvx_entry_widgets)
rvx_add_test(tst_rvx3401 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rvx3401.cpp LIBS rvx_entry_widgets)
