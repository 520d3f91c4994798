# Marks far fainter than their line's characters become gaps.
add_executable(sg_nonchar_faint_test ${CMAKE_CURRENT_LIST_DIR}/sg_nonchar_faint_test.cpp)
target_link_libraries(sg_nonchar_faint_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_nonchar_faint_test)
