# Plain bars narrower than the reader's dash width, widened and read again.
add_executable(sg_bar_piece_test ${CMAKE_CURRENT_LIST_DIR}/sg_bar_piece_test.cpp)
target_link_libraries(sg_bar_piece_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_bar_piece_test)
