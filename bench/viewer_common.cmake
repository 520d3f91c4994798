# Viewer common runtime: current time, time texts, text conversion, the finish-notice round trip.
add_executable(viewer_common_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_common_bench.cpp)
target_link_libraries(viewer_common_bench PRIVATE viewer_common_text benchmark::benchmark)
