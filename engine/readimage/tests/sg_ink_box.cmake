# A read character's box over the ink its template lacks.
add_executable(sg_ink_box_test ${CMAKE_CURRENT_LIST_DIR}/sg_ink_box_test.cpp)
target_link_libraries(sg_ink_box_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_ink_box_test)
