# Engine start-up and shut-down with every built country module beside the library.
add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE benchmark::benchmark ${CMAKE_DL_LIBS})
target_include_directories(startup_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/api ${PROJECT_SOURCE_DIR}/engine/api/tests)
target_compile_definitions(startup_bench PRIVATE KORVANE_LIBRARY_FILE="$<TARGET_FILE:korvane>"
                                                 KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
get_property(_startup_modules GLOBAL PROPERTY KORVANE_COUNTRY_MODULES)
add_dependencies(startup_bench korvane ${_startup_modules})
