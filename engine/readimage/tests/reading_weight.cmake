# What a reading's text says of it: its length weight, a row of bars, whether it ends a pass.
add_executable(reading_weight_test ${CMAKE_CURRENT_LIST_DIR}/reading_weight_test.cpp)
target_link_libraries(reading_weight_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(reading_weight_test)
