# The network input of a character and a module picture's decoding.
add_executable(char_input_bench ${CMAKE_CURRENT_LIST_DIR}/char_input_bench.cpp)
target_link_libraries(char_input_bench PRIVATE korvane_core benchmark::benchmark)
