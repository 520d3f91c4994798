# The fall of the grey ridge between two stems, and the H/N choice it settles.
add_executable(sg_measures_slant_test ${CMAKE_CURRENT_LIST_DIR}/sg_measures_slant_test.cpp)
target_link_libraries(sg_measures_slant_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_measures_slant_test)
