# A border bar beside the text, read as 'I' or '1', in the duel of an area's readings.
add_executable(rec_bar_test ${CMAKE_CURRENT_LIST_DIR}/rec_bar_test.cpp)
target_link_libraries(rec_bar_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_bar_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_bar_test korvane_syntax_fixtures)
gtest_discover_tests(rec_bar_test)
