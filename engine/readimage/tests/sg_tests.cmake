# The reading of one candidate region: graph, expert options, paths, pruning, dangerous goods,
# non-character measures and the multi-expert run.
add_executable(sg_test ${CMAKE_CURRENT_LIST_DIR}/sg_graph_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sg_steps_test.cpp)
target_link_libraries(sg_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_test)
