# Intermediate XML and display images of the sample picture's recognition (BG module).
add_executable(xres_bench ${CMAKE_CURRENT_LIST_DIR}/xres_bench.cpp)
target_link_libraries(xres_bench PRIVATE korvane_core benchmark::benchmark)
target_compile_definitions(xres_bench PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib"
                           KORVANE_SAMPLE_PICTURE="${PROJECT_SOURCE_DIR}/samples/plate_bg.jpg")
add_dependencies(xres_bench korvane_cm_BG)
