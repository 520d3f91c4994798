# KorvaneRecognize over a folder of photographs: thread CPU time per image and a digest of every result.
add_executable(devset_bench ${CMAKE_CURRENT_LIST_DIR}/devset_bench.cpp)
target_link_libraries(devset_bench PRIVATE korvane_core)
target_compile_definitions(devset_bench PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(devset_bench korvane_cm_X_XX)
