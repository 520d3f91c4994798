# Ink of a character cut by a region's left or right side, told from frames and car bodies.
add_executable(na_side_ink_test ${CMAKE_CURRENT_LIST_DIR}/na_side_ink_test.cpp)
target_link_libraries(na_side_ink_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(na_side_ink_test)
