# Registrations laid out in groups rank before lettering read by the complementary modules.
add_executable(ri_reading_layout_test ${CMAKE_CURRENT_LIST_DIR}/ri_reading_layout_test.cpp)
target_link_libraries(ri_reading_layout_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(ri_reading_layout_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(ri_reading_layout_test korvane_cm_D korvane_cm_X_XX korvane_cm_X_EU)
gtest_discover_tests(ri_reading_layout_test)
