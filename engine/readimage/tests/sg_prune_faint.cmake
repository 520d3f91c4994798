# Marks far fainter than their line's characters become gaps.
add_executable(sg_prune_faint_test ${CMAKE_CURRENT_LIST_DIR}/sg_prune_faint_test.cpp)
target_link_libraries(sg_prune_faint_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_prune_faint_test)
