# The German reading with template verification: the steps of one character, through the
# framework and through the built korvane_cm_D with its networks.
add_executable(tmods_bench tmods_bench.cpp)
target_link_libraries(tmods_bench PRIVATE korvane_cm_framework benchmark::benchmark ${CMAKE_DL_LIBS})
target_include_directories(tmods_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/modload)
target_compile_definitions(tmods_bench PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(tmods_bench korvane_cm_D)
