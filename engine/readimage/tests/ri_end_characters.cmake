# The duel over characters a reading leaves out at the ends of a line.
add_executable(ri_end_characters_test ${CMAKE_CURRENT_LIST_DIR}/ri_end_characters_test.cpp)
target_link_libraries(ri_end_characters_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(ri_end_characters_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(ri_end_characters_test korvane_syntax_fixtures)
gtest_discover_tests(ri_end_characters_test)
