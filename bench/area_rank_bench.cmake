# The ranking of a frame's areas read by the complementary module, each weighed by its layout.
add_executable(area_rank_bench ${CMAKE_CURRENT_LIST_DIR}/area_rank_bench.cpp)
target_link_libraries(area_rank_bench PRIVATE korvane_core benchmark::benchmark)
target_compile_definitions(area_rank_bench PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib/")
add_dependencies(area_rank_bench korvane_cm_X_XX)
