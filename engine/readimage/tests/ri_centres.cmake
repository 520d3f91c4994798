# Which stored plate centres spare a later region.
add_executable(ri_centres_test ${CMAKE_CURRENT_LIST_DIR}/ri_centres_test.cpp)
target_link_libraries(ri_centres_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(ri_centres_test)
