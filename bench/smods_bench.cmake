# The Swedish, Chilean and Virginian modules: a template network run of each, the score of
# one character and the spacing check of one reading.
add_executable(smods_bench ${CMAKE_CURRENT_LIST_DIR}/smods_bench.cpp)
target_include_directories(smods_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/modload)
target_link_libraries(smods_bench PRIVATE benchmark::benchmark ${CMAKE_DL_LIBS})
target_compile_definitions(smods_bench PRIVATE KORVANE_SMODS_DIR="$<TARGET_FILE_DIR:korvane_cm_S>")
add_dependencies(smods_bench korvane_cm_S korvane_cm_RCH korvane_cm_USA_VA)
