# Washed-out frames: the bright range spread out when nothing was read.
add_executable(rec_washed_test ${CMAKE_CURRENT_LIST_DIR}/rec_washed_test.cpp)
target_link_libraries(rec_washed_test PRIVATE korvane_core korvane_plate_scene GTest::gtest_main)
target_compile_definitions(rec_washed_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(rec_washed_test korvane_cm_BG)
gtest_discover_tests(rec_washed_test)
