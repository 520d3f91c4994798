# Regions of a pass that read nothing, read once more on a cleaned crop (spread or smoothed).
add_executable(rec_clean_regions_test ${CMAKE_CURRENT_LIST_DIR}/rec_clean_regions_test.cpp)
target_link_libraries(rec_clean_regions_test PRIVATE korvane_core korvane_plate_scene GTest::gtest_main)
target_compile_definitions(rec_clean_regions_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(rec_clean_regions_test korvane_cm_BG korvane_cm_X_XX)
gtest_discover_tests(rec_clean_regions_test)
