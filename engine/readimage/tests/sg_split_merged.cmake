# Joined character pairs cut at their thinnest column.
add_executable(sg_split_merged_test ${CMAKE_CURRENT_LIST_DIR}/sg_split_merged_test.cpp)
target_link_libraries(sg_split_merged_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_split_merged_test)
