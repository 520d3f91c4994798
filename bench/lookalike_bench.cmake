# The look-alike groups of one reading: grouping and settling, as the generic modules run
# them on every hit.
add_executable(lookalike_bench ${CMAKE_CURRENT_LIST_DIR}/lookalike_bench.cpp)
target_include_directories(lookalike_bench PRIVATE ${PROJECT_SOURCE_DIR}/modules/tests)
target_link_libraries(lookalike_bench PRIVATE korvane_cm_framework benchmark::benchmark)
