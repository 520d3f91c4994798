# The recognise call, its main loop and its results.
add_executable(rec_frame_test ${CMAKE_CURRENT_LIST_DIR}/rec_frame_test.cpp)
target_link_libraries(rec_frame_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_frame_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_frame_test korvane_syntax_fixtures)
gtest_discover_tests(rec_frame_test)
