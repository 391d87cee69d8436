// Defaults for the sanitizer runtimes of the test programs: stop at the first undefined
// behaviour with a stack trace. The runtimes ask for these before reading the environment,
// which still overrides them.

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
