# The recognise call, its main loop and its results.
add_executable(rec_frame_test ${CMAKE_CURRENT_LIST_DIR}/rec_frame_test.cpp)
target_link_libraries(rec_frame_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_frame_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_frame_test korvane_syntax_fixtures)
gtest_discover_tests(rec_frame_test)

# End to end with the shipped country modules, on rendered plate scenes.
add_executable(rec_e2e_test ${CMAKE_CURRENT_LIST_DIR}/rec_e2e_test.cpp)
target_link_libraries(rec_e2e_test PRIVATE korvane_core korvane_plate_scene GTest::gtest_main)
target_compile_definitions(rec_e2e_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(rec_e2e_test korvane_cm_BG korvane_cm_UAE_DU)
gtest_discover_tests(rec_e2e_test)

add_executable(rec_separator_test ${CMAKE_CURRENT_LIST_DIR}/rec_separator_test.cpp)
target_link_libraries(rec_separator_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(rec_separator_test)

add_executable(rec_area_test ${CMAKE_CURRENT_LIST_DIR}/rec_area_test.cpp)
target_link_libraries(rec_area_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_area_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_area_test korvane_syntax_fixtures)
gtest_discover_tests(rec_area_test)
