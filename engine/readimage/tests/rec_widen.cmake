# Candidate regions retried wider: when the multi-expert run asks for it, and how far.
add_executable(rec_widen_test ${CMAKE_CURRENT_LIST_DIR}/rec_widen_test.cpp)
target_link_libraries(rec_widen_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(rec_widen_test)
