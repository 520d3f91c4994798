# The cleaning passes of one character-finding level: the component filter and its second pass.
add_executable(fc_levels_bench ${CMAKE_CURRENT_LIST_DIR}/fc_levels_bench.cpp)
target_include_directories(fc_levels_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/fc ${PROJECT_SOURCE_DIR}/engine/fc/tests)
target_link_libraries(fc_levels_bench PRIVATE korvane_core korvane_glyphs benchmark::benchmark)
