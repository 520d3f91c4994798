add_executable(ri_clock_test ${CMAKE_CURRENT_LIST_DIR}/ri_clock_test.cpp)
target_link_libraries(ri_clock_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(ri_clock_test)
