# A line with more paths than a set holds keeps those over its best readings.
add_executable(sg_paths_floor_test ${CMAKE_CURRENT_LIST_DIR}/sg_paths_floor_test.cpp)
target_link_libraries(sg_paths_floor_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_paths_floor_test)
