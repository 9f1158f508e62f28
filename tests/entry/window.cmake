# Tests of the entry program's windows (offscreen, real widgets).
rvx_add_test(tst_help SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_help.cpp LIBS rvx_entry_widgets)
target_compile_definitions(tst_help PRIVATE RVX_AGENCY_SITE="${RVX_AGENCY_SITE}")
rvx_add_test(tst_window_widgets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_window_widgets.cpp LIBS rvx_entry_widgets)
rvx_add_test(tst_rvx3401 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rvx3401.cpp LIBS rvx_entry_widgets)
rvx_add_test(tst_entrydialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_entrydialogs.cpp LIBS rvx_entry_widgets)
rvx_add_test(tst_windowfonts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowfonts.cpp LIBS rvx_entry_widgets)
# The program itself, launched with eight parameters on a real X server.
rvx_add_test(tst_rvx3401_launched SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rvx3401_launched.cpp
  LIBS rvx_platform_widgets XVFB)
target_compile_definitions(tst_rvx3401_launched PRIVATE RVX3401_PATH="$<TARGET_FILE:rvx3401>")
add_dependencies(tst_rvx3401_launched rvx3401)
