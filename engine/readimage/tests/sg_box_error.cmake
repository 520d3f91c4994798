# The box error the syntax stage hands the modules: a region pixel in box units.
add_executable(sg_box_error_test ${CMAKE_CURRENT_LIST_DIR}/sg_box_error_test.cpp)
target_link_libraries(sg_box_error_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_box_error_test)
