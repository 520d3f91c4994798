# Two narrow strokes of one character joined into one hypothesis.
add_executable(sg_join_strokes_test ${CMAKE_CURRENT_LIST_DIR}/sg_join_strokes_test.cpp)
target_link_libraries(sg_join_strokes_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_join_strokes_test)
