# Smeared lines: bright-column cuts, faint blobs, dark-core pieces, and the cut of a hypothesis.
add_executable(sg_smear_test ${CMAKE_CURRENT_LIST_DIR}/sg_smear_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sg_cut_test.cpp)
target_link_libraries(sg_smear_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_smear_test)
