/* A second library, to see the first one go when it is loaded. */
__attribute__((visibility("default"))) const char* viewer_test_name(void) { return "b"; }
