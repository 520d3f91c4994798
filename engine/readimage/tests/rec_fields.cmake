# Plates of interlaced frames read end to end.
add_executable(rec_fields_test ${CMAKE_CURRENT_LIST_DIR}/rec_fields_test.cpp)
target_link_libraries(rec_fields_test PRIVATE korvane_core korvane_plate_scene korvane_scene_render GTest::gtest_main)
target_compile_definitions(rec_fields_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(rec_fields_test korvane_cm_BG)
gtest_discover_tests(rec_fields_test)
