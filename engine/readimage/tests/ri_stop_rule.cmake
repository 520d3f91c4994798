# When a pass that has its plates still reads one more region.
add_executable(ri_stop_rule_test ${CMAKE_CURRENT_LIST_DIR}/ri_stop_rule_test.cpp)
target_link_libraries(ri_stop_rule_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(ri_stop_rule_test)
