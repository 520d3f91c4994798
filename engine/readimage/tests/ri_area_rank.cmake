# Ranking areas whose readings come from a catch-all module (the shipped X_XX beside the
# syntax fixture modules).
add_executable(ri_area_rank_test ${CMAKE_CURRENT_LIST_DIR}/ri_area_rank_test.cpp)
target_link_libraries(ri_area_rank_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(ri_area_rank_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}"
                                                     KORVANE_MODULE_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
add_dependencies(ri_area_rank_test korvane_cm_X_XX)
gtest_discover_tests(ri_area_rank_test)
