# Combed regions of interlaced frames.
add_executable(ri_fields_test ${CMAKE_CURRENT_LIST_DIR}/ri_fields_test.cpp)
target_link_libraries(ri_fields_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(ri_fields_test)
