# Character finding on one drawn plate region, whole runs and their stages.
add_executable(fc_bench ${CMAKE_CURRENT_LIST_DIR}/fc_bench.cpp)
target_include_directories(fc_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/fc ${PROJECT_SOURCE_DIR}/engine/fc/tests)
target_link_libraries(fc_bench PRIVATE korvane_core korvane_glyphs benchmark::benchmark)
