# Tests of the process side of the base form: action log, launcher
# contract, shared block. Helpers are real second programs of the family.
add_executable(rvx_actionlog_writer actionlog_writer.cpp)
target_link_libraries(rvx_actionlog_writer PRIVATE rvx_baseform_core)
rvx_add_test(tst_actionlog SOURCES tst_actionlog.cpp LIBS rvx_baseform_core)
target_compile_definitions(tst_actionlog PRIVATE RVX_ACTIONLOG_WRITER="$<TARGET_FILE:rvx_actionlog_writer>")
add_dependencies(tst_actionlog rvx_actionlog_writer)

add_executable(rvx_memshare_peer memshare_peer.cpp)
target_link_libraries(rvx_memshare_peer PRIVATE rvx_baseform_core)
rvx_add_test(tst_memshare SOURCES tst_memshare.cpp LIBS rvx_baseform_core)
target_compile_definitions(tst_memshare PRIVATE RVX_MEMSHARE_PEER="$<TARGET_FILE:rvx_memshare_peer>")
add_dependencies(tst_memshare rvx_memshare_peer)

rvx_add_test(tst_launcher SOURCES tst_launcher.cpp LIBS rvx_baseform_core)

# WM_SETAP from another process, on a real X server.
rvx_add_test(tst_launcherwidgets SOURCES tst_launcherwidgets.cpp LIBS rvx_baseform_launcher_widgets XVFB)
target_compile_definitions(tst_launcherwidgets PRIVATE RVX_SEND_SETAP="$<TARGET_FILE:rvx_send_setap>")
add_dependencies(tst_launcherwidgets rvx_send_setap)
