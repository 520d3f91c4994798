# The order of one area's readings at equal confidence.
add_executable(ri_reading_order_test ${CMAKE_CURRENT_LIST_DIR}/ri_reading_order_test.cpp)
target_link_libraries(ri_reading_order_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(ri_reading_order_test)
