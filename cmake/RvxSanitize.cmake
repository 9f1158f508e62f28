# RVX_SANITIZE: the whole tree built with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer, every report fatal. rvx_add_test runs each
# test with RVX_SANITIZER_ENVIRONMENT, which the programs a test starts
# inherit: the first report ends the program with a failure.
if(RVX_SANITIZE)
  set(RVX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${RVX_SANITIZER_FLAGS})
  add_link_options(${RVX_SANITIZER_FLAGS})
  set(RVX_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endif()
