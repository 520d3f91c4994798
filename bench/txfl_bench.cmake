# One character read by the engine's recognizer with the USA_TX and USA_FL modules:
# features, the neural scores, the readchar steps and the template match they ask for.
add_executable(txfl_bench ${CMAKE_CURRENT_LIST_DIR}/txfl_bench.cpp)
target_link_libraries(txfl_bench PRIVATE korvane_core korvane_training benchmark::benchmark)
target_compile_definitions(txfl_bench PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib/")
add_dependencies(txfl_bench korvane_cm_USA_TX korvane_cm_USA_FL)
