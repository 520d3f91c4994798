# What the recognition context keeps for the segment library.
add_executable(segment_context_test ${CMAKE_CURRENT_LIST_DIR}/segment_context_test.cpp)
target_link_libraries(segment_context_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(segment_context_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(segment_context_test korvane_syntax_fixtures)
gtest_discover_tests(segment_context_test)
