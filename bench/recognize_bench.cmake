# KorvaneRecognize on rendered scenes with the shipped BG module.
add_executable(recognize_bench ${CMAKE_CURRENT_LIST_DIR}/recognize_bench.cpp)
target_link_libraries(recognize_bench PRIVATE korvane_core korvane_plate_scene benchmark::benchmark)
target_compile_definitions(recognize_bench PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(recognize_bench korvane_cm_BG korvane_cm_UAE_DU)
