# Tests of the base form window (real widgets).
rvx_add_test(tst_bfrom SOURCES tst_bfrom.cpp LIBS rvx_baseform)
# The same form in a program that runs with the launcher's eight parameters.
rvx_add_test(tst_bfrom_launched SOURCES tst_bfrom_launched.cpp LIBS rvx_baseform)

# A bare base form as a launched program, driven by another process on a
# real X server.
add_executable(basedemo basedemo.cpp)
target_link_libraries(basedemo PRIVATE rvx_baseform)
rvx_add_test(tst_basedemo SOURCES tst_basedemo.cpp LIBS rvx_baseform XVFB)
target_compile_definitions(tst_basedemo PRIVATE BASEDEMO_PATH="$<TARGET_FILE:basedemo>")
add_dependencies(tst_basedemo basedemo)

# The launcher's end command sent the moment the window appears, 100 runs
# each of the base form with start-up work and of rvx3401.
rvx_add_test(tst_launcherend SOURCES tst_launcherend.cpp LIBS Qt6::Core XVFB)
target_compile_definitions(tst_launcherend PRIVATE
  RVX_SEND_SETAP="$<TARGET_FILE:rvx_send_setap>" BASEDEMO_PATH="$<TARGET_FILE:basedemo>")
add_dependencies(tst_launcherend rvx_send_setap basedemo)
if(TARGET rvx3401)
  target_compile_definitions(tst_launcherend PRIVATE RVX3401_PATH="$<TARGET_FILE:rvx3401>")
  add_dependencies(tst_launcherend rvx3401)
endif()
set_tests_properties(tst_launcherend PROPERTIES TIMEOUT 900)
