# The syntax check of one reading with the shipped generic module.
add_executable(syntax_bench ${CMAKE_CURRENT_LIST_DIR}/syntax_bench.cpp)
target_link_libraries(syntax_bench PRIVATE korvane_core benchmark::benchmark)
target_compile_definitions(syntax_bench PRIVATE KORVANE_SYNTAX_MODULE_DIR="$<TARGET_FILE_DIR:korvane_cm_X_XX>")
add_dependencies(syntax_bench korvane_cm_X_XX)
