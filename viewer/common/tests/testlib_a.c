/* A small library the loader tests open. */
__attribute__((visibility("default"))) int viewer_test_answer(void) { return 42; }
__attribute__((visibility("default"))) const char* viewer_test_name(void) { return "a"; }
