# Regions scored under the pass's share of its best, read when the frame read nothing surely.
add_executable(rec_low_regions_test ${CMAKE_CURRENT_LIST_DIR}/rec_low_regions_test.cpp)
target_link_libraries(rec_low_regions_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_low_regions_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib"
                                                        KORVANE_LOW_REGION_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(rec_low_regions_test korvane_cm_H korvane_cm_USA_CO)
gtest_discover_tests(rec_low_regions_test)
