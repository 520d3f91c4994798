# A reading cut out of a longer row of lettering, found beside its line's other characters and
# ranked after whole readings; a region that cuts off a plate's last stroke yields to the whole.
add_executable(rec_cut_text_test ${CMAKE_CURRENT_LIST_DIR}/rec_cut_text_test.cpp)
target_link_libraries(rec_cut_text_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_cut_text_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_cut_text_test korvane_syntax_fixtures)
gtest_discover_tests(rec_cut_text_test)
