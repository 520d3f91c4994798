# The reading of one candidate region: graph, expert options, paths, pruning, dangerous goods,
# non-character measures and the multi-expert run.
add_executable(sg_test ${CMAKE_CURRENT_LIST_DIR}/sg_graph_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sg_steps_test.cpp)
target_link_libraries(sg_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(sg_test)

# Whole readings with the shipped BG module on drawn plates.
add_executable(sg_read_test ${CMAKE_CURRENT_LIST_DIR}/sg_read_test.cpp)
target_include_directories(sg_read_test PRIVATE ${PROJECT_SOURCE_DIR}/engine/fc/tests)
target_link_libraries(sg_read_test PRIVATE korvane_core korvane_glyphs GTest::gtest_main)
target_compile_definitions(sg_read_test PRIVATE KORVANE_SG_MODULE_DIR="$<TARGET_FILE_DIR:korvane_cm_BG>")
add_dependencies(sg_read_test korvane_cm_BG)
gtest_discover_tests(sg_read_test)
