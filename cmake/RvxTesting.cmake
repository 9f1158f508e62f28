# rvx_add_test(NAME SOURCES a.cpp ... LIBS lib ... [XVFB])
# One Qt Test executable per unit, on the offscreen platform. XVFB runs it
# on a real X server instead (xvfb-run), for tests of window-system
# behaviour such as messages between processes.
function(rvx_add_test name)
  cmake_parse_arguments(T "XVFB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE RVX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(T_XVFB)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set(env "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
