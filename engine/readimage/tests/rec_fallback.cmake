# A small plate (about 80 pixels wide, an Alabama county plate "02G5P4V", drawn by
# korvane-synth: --countries USA_AL --seed 5151 --min-width 60 --max-width 120, scene 5)
# whose region misses the plate's frame: the widened region reads it at a coarser scale
# and finds no characters, so the region itself is read once more without the frame.
add_test(NAME KorvaneReadSmallPlateAfterAFailedWidening
         COMMAND korvane-read --countries USA_AL --json
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures/small_plate_widened_scene.jpg)
set_tests_properties(KorvaneReadSmallPlateAfterAFailedWidening PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"02G5P4V\",\"country\":\"USA_AL\"")
