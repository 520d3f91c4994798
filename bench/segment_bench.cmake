# Segment library: the candidate search on rendered scenes of three sizes, and its stages.
add_executable(segment_bench ${CMAKE_CURRENT_LIST_DIR}/segment_bench.cpp)
target_link_libraries(segment_bench PRIVATE korvane_scene_render benchmark::benchmark)
