# Viewer common runtime: current time, time texts, text conversion, the finish-notice round trip.
add_executable(viewer_common_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_common_bench.cpp)
target_link_libraries(viewer_common_bench PRIVATE viewer_common_text benchmark::benchmark)

# Viewer sockets and XML: loop-back TCP through a connection, datagrams, XPath over a response.
add_executable(viewer_net_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_net_bench.cpp)
target_link_libraries(viewer_net_bench PRIVATE viewer_common_net viewer_common_xml benchmark::benchmark)
