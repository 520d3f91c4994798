# A region read in the other polarity when the one it was found in gives no reading.
add_executable(rec_polarity_test ${CMAKE_CURRENT_LIST_DIR}/rec_polarity_test.cpp)
target_link_libraries(rec_polarity_test PRIVATE korvane_core korvane_plate_scene GTest::gtest_main)
target_compile_definitions(rec_polarity_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(rec_polarity_test korvane_cm_BG)
gtest_discover_tests(rec_polarity_test)
