# Strokes beside the text at the two ends of a line of the segmentation graph.
add_executable(sg_line_ends_test ${CMAKE_CURRENT_LIST_DIR}/sg_line_ends_test.cpp)
target_link_libraries(sg_line_ends_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_line_ends_test)
