# Intermediate results and display images over hand-built results; a fixture country
# module NL of its own folder.
set(XRES_FIXTURE_DIR ${CMAKE_BINARY_DIR}/xres_fixtures)
add_library(xres_fixture_cm_NL MODULE ${PROJECT_SOURCE_DIR}/engine/syntax/tests/syntax_fixture_module.c)
target_include_directories(xres_fixture_cm_NL PRIVATE ${PROJECT_SOURCE_DIR}/engine/modload)
target_compile_definitions(xres_fixture_cm_NL PRIVATE FIXTURE_SUFFIX=_NL FIXTURE_CODE_TEXT="NL" FIXTURE_PLATES)
set_target_properties(xres_fixture_cm_NL PROPERTIES PREFIX "" OUTPUT_NAME korvane_cm_NL
                      LIBRARY_OUTPUT_DIRECTORY ${XRES_FIXTURE_DIR} C_VISIBILITY_PRESET hidden)

add_executable(xres_results_test ${CMAKE_CURRENT_LIST_DIR}/xres_xml_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/xres_image_test.cpp)
target_link_libraries(xres_results_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(xres_results_test PRIVATE XRES_FIXTURE_DIR="${XRES_FIXTURE_DIR}")
add_dependencies(xres_results_test xres_fixture_cm_NL)
gtest_discover_tests(xres_results_test)

# The same over a real recognition of the sample picture with the shipped module.
add_executable(xres_read_test ${CMAKE_CURRENT_LIST_DIR}/xres_read_test.cpp)
target_link_libraries(xres_read_test PRIVATE korvane_core GTest::gtest_main)
target_compile_definitions(xres_read_test PRIVATE KORVANE_MODULE_DIR="${CMAKE_BINARY_DIR}/lib"
                           KORVANE_SAMPLE_PICTURE="${PROJECT_SOURCE_DIR}/samples/plate_bg.jpg")
add_dependencies(xres_read_test korvane_cm_BG)
gtest_discover_tests(xres_read_test)

# korvane-read's intermediate results (well-formed, with the plate) and its drawn picture.
add_test(NAME KorvaneReadPrintsTheIntermediateResults
         COMMAND sh -c "$<TARGET_FILE:korvane-read> --countries BG --xml ${PROJECT_SOURCE_DIR}/samples/plate_bg.jpg > xml_out.txt && grep -q '<regnum>\"PB5678TX\"</regnum>' xml_out.txt && sed -n '/^<recognition_results>/,/^<\\/recognition_results>/p' xml_out.txt | xmllint --noout -"
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME KorvaneReadDrawsAreasAndPlates
         COMMAND sh -c "rm -f drawn.jpg && $<TARGET_FILE:korvane-read> --countries BG --draw drawn.jpg ${PROJECT_SOURCE_DIR}/samples/plate_bg.jpg > /dev/null && djpeg -pnm drawn.jpg | head -c 15 | grep -q '640 480'"
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
