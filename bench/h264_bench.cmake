# H.264 parser: splitting and parsing every unit of a 1080p high-profile stream.
add_executable(h264_bench ${CMAKE_CURRENT_LIST_DIR}/h264_bench.cpp)
target_link_libraries(h264_bench PRIVATE korvane_h264_parser benchmark::benchmark)
target_compile_definitions(h264_bench PRIVATE KORVANE_H264_BENCH_STREAM="${CMAKE_CURRENT_BINARY_DIR}/h264_1080p_high.264")
