# Combed frames of interlaced cameras read under the default capture type and under the
# interlaced one, on scenes of korvane-synth and rendered plate scenes.
add_executable(rec_combed_test ${CMAKE_CURRENT_LIST_DIR}/rec_combed_test.cpp)
target_link_libraries(rec_combed_test PRIVATE korvane_core korvane_plate_scene korvane_scene_render GTest::gtest_main)
target_compile_definitions(rec_combed_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib"
                                                   KORVANE_COMBED_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(rec_combed_test korvane_cm_BG korvane_cm_N korvane_cm_S korvane_cm_USA_CA korvane_cm_USA_ID korvane_cm_USA_KS
                 korvane_cm_USA_NJ)
gtest_discover_tests(rec_combed_test)
