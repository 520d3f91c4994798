# The recognise call, its main loop and its results.
add_executable(rec_frame_test ${CMAKE_CURRENT_LIST_DIR}/rec_frame_test.cpp)
target_link_libraries(rec_frame_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_frame_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_frame_test korvane_syntax_fixtures)
gtest_discover_tests(rec_frame_test)

# End to end with the shipped country modules, on rendered plate scenes.
add_executable(rec_e2e_test ${CMAKE_CURRENT_LIST_DIR}/rec_e2e_test.cpp)
target_link_libraries(rec_e2e_test PRIVATE korvane_core korvane_plate_scene korvane_scene_render GTest::gtest_main)
target_compile_definitions(rec_e2e_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib")
add_dependencies(rec_e2e_test korvane_cm_BG korvane_cm_UAE_DU)
gtest_discover_tests(rec_e2e_test)

add_executable(rec_separator_test ${CMAKE_CURRENT_LIST_DIR}/rec_separator_test.cpp)
target_link_libraries(rec_separator_test PRIVATE korvane_core GTest::gtest_main)
gtest_discover_tests(rec_separator_test)

add_executable(rec_area_test ${CMAKE_CURRENT_LIST_DIR}/rec_area_test.cpp)
target_link_libraries(rec_area_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(rec_area_test PRIVATE KORVANE_SYNTAX_FIXTURE_DIR="${KORVANE_SYNTAX_FIXTURE_DIR}")
add_dependencies(rec_area_test korvane_syntax_fixtures)
gtest_discover_tests(rec_area_test)

# The plate-reading program on the sample picture, and on a file it cannot read.
add_test(NAME KorvaneReadSamplePicture
         COMMAND korvane-read --countries BG --json ${PROJECT_SOURCE_DIR}/samples/plate_bg.jpg)
set_tests_properties(KorvaneReadSamplePicture PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"PB5678TX\",\"country\":\"BG\",\"confidence\":[0-9]+,\"box\":\\[3[0-9][0-9],2[0-9][0-9],1[0-9][0-9],[0-9]+\\]")
add_test(NAME KorvaneReadGoesOnAfterAFileItCannotRead
         COMMAND sh -c "! $<TARGET_FILE:korvane-read> --countries BG /nonexistent/plate.jpg ${PROJECT_SOURCE_DIR}/samples/plate_bg.jpg > out.txt 2> err.txt && grep -q 'PB5678TX' out.txt && grep -q 'plate.jpg: cannot read the image' err.txt"
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
