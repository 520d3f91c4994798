# A plate seen turned about its upright axis, read end to end. The scene is korvane-synth's
# (--countries USA_TX --count 80 --seed 515151 --min-width 60 --max-width 400, scene 30: yaw
# 35 degrees, at night): its characters, narrowed by the view, give no sure reading until the
# region is read once more in a frame widened against the view.
add_test(NAME KorvaneReadPlateSeenFromTheSide
         COMMAND korvane-read --countries USA_TX[ALL_SERIES] --json
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures/turned_plate_scene.jpg)
set_tests_properties(KorvaneReadPlateSeenFromTheSide PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"1E7840\",\"country\":\"USA_TX\"")
