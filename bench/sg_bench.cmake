# Reading one candidate region with the shipped BG module: a drawn plate and a clutter region.
add_executable(sg_bench ${CMAKE_CURRENT_LIST_DIR}/sg_bench.cpp)
target_include_directories(sg_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/fc/tests)
target_link_libraries(sg_bench PRIVATE korvane_core korvane_glyphs benchmark::benchmark)
target_compile_definitions(sg_bench PRIVATE KORVANE_SG_MODULE_DIR="$<TARGET_FILE_DIR:korvane_cm_BG>")
add_dependencies(sg_bench korvane_cm_BG)
