# A character split in two by one reading and read whole by another, in the duel of an area's
# readings.
add_executable(rec_split_test ${CMAKE_CURRENT_LIST_DIR}/rec_split_test.cpp)
target_link_libraries(rec_split_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_split_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_split_test korvane_syntax_fixtures)
gtest_discover_tests(rec_split_test)
