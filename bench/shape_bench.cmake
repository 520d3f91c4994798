# The shape measures the reader takes of every character image before its procedure runs.
add_executable(shape_bench ${CMAKE_CURRENT_LIST_DIR}/shape_bench.cpp)
target_link_libraries(shape_bench PRIVATE korvane_core benchmark::benchmark)
