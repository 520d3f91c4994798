# A one-row region that cuts the plate's text at a side, with room above and below it: the
# region is retried wider to that side.
add_executable(rec_sideways_test ${CMAKE_CURRENT_LIST_DIR}/rec_sideways_test.cpp)
target_link_libraries(rec_sideways_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_sideways_test PRIVATE KORVANE_SIDEWAYS_MODULE_DIR="$<TARGET_FILE_DIR:korvane_cm_USA_ID>"
                                                     KORVANE_SIDEWAYS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(rec_sideways_test korvane_cm_USA_ID)
gtest_discover_tests(rec_sideways_test)
