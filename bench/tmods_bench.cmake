# The German reading with template verification: the steps of one character.
add_executable(tmods_bench tmods_bench.cpp)
target_link_libraries(tmods_bench PRIVATE korvane_cm_framework benchmark::benchmark)
