# Plate database: adds, look-ups (hits and misses) at several sizes, save and load of a million keys.
add_executable(db_bench ${CMAKE_CURRENT_LIST_DIR}/db_bench.cpp)
target_link_libraries(db_bench PRIVATE korvane_core benchmark::benchmark)
