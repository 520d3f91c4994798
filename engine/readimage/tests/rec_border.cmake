# Regions whose character finding misses the plate's borders, on scenes rendered by
# korvane-synth and cut to the segment library's regions: the one-row region is retried
# wider, the two-row region without the borders.
add_executable(rec_border_test ${CMAKE_CURRENT_LIST_DIR}/rec_border_test.cpp)
target_link_libraries(rec_border_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_border_test PRIVATE KORVANE_BORDER_MODULE_DIR="$<TARGET_FILE_DIR:korvane_cm_IS>"
                                                   KORVANE_BORDER_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(rec_border_test korvane_cm_IS korvane_cm_USA_ID)
gtest_discover_tests(rec_border_test)
