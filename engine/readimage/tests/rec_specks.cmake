# Two-row regions whose plate's noisy ground breaks into specks at the finest scale levels,
# on regions cut from korvane-synth scenes: they are read once more with the levels smoothed.
add_executable(rec_specks_test ${CMAKE_CURRENT_LIST_DIR}/rec_specks_test.cpp)
target_link_libraries(rec_specks_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_specks_test PRIVATE KORVANE_SPECKS_MODULE_DIR="$<TARGET_FILE_DIR:korvane_cm_D>"
                                                   KORVANE_SPECKS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(rec_specks_test korvane_cm_D korvane_cm_H)
gtest_discover_tests(rec_specks_test)
