# Lining up the fields of a combed candidate region.
add_executable(ri_fields_bench ${CMAKE_CURRENT_LIST_DIR}/ri_fields_bench.cpp)
target_link_libraries(ri_fields_bench PRIVATE korvane_core benchmark::benchmark)
