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
