# Square and motorcycle plates, read end to end. The scenes are korvane-synth's (good light:
# --seed 990101 --min-width 120 --max-width 400 --good-light; whole range: --seed 990202
# --min-width 60 --max-width 400), cut around the plate where the cut reads as the scene does.

# An Italian motorcycle plate "HG" over "84958" (--countries I, scene 6, cut to 754 x 603 at
# 212, 115): the two-row region's level expects lines smaller than the plate's, whose heavy
# strokes come out hollow; the lines are found at the taller height.
add_test(NAME KorvaneReadTwoRowPlateTallerThanItsLevel
         COMMAND korvane-read --countries I[ALL_SERIES] --json
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures/two_row_tall_lines_scene.jpg)
set_tests_properties(KorvaneReadTwoRowPlateTallerThanItsLevel PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"HG84958\",\"country\":\"I\"")

# An Icelandic square plate "KL" over "531" in a heavy face (--countries IS, scene 11, cut to
# 760 x 512 at 394, 448).
add_test(NAME KorvaneReadTwoRowPlateOfHeavyStrokes
         COMMAND korvane-read --countries IS[ALL_SERIES] --json
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures/two_row_heavy_lines_scene.jpg)
set_tests_properties(KorvaneReadTwoRowPlateOfHeavyStrokes PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"KL531\",\"country\":\"IS\"")

# A Luxembourg plate of 340 x 210 mm with the single line "KF 940" (--countries L, scene 14,
# cut to 794 x 538 at 726, 0): only a two-row region holds it, and its one line is read as a
# row of characters about twice the region's level.
add_test(NAME KorvaneReadSquarePlateOfOneLine
         COMMAND korvane-read --countries L[ALL_SERIES] --json
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures/square_plate_one_line_scene.jpg)
set_tests_properties(KorvaneReadSquarePlateOfOneLine PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"KF940\",\"country\":\"L\"")

# A Polish plate "O4TMWOK" (--countries PL, whole range, scene 4, uncut, 640 x 480), read with
# a low score: a two-row region over part of it reads its one line as "O4TMIOK", scoring
# higher but not sure; that doubtful reading must not stand in for the plate.
add_test(NAME KorvaneReadOneRowOfATwoRowRegionOnlyWhenSure
         COMMAND korvane-read --countries PL[ALL_SERIES] --json
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures/two_row_region_doubtful_scene.jpg)
set_tests_properties(KorvaneReadOneRowOfATwoRowRegionOnlyWhenSure PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"O4TMWOK\",\"country\":\"PL\"")

# A Spanish two-line plate "6121" over "TWG" (--countries E, scene 12, cut to 699 x 389 at
# 192, 0): the two-row region around it starts at the top line's characters; it asks for
# more room and the widened region reads both lines.
add_test(NAME KorvaneReadTwoRowPlateCutAboveItsFirstLine
         COMMAND korvane-read --countries E[ALL_SERIES] --json
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures/two_row_region_cut_above_scene.jpg)
set_tests_properties(KorvaneReadTwoRowPlateCutAboveItsFirstLine PROPERTIES PASS_REGULAR_EXPRESSION
                     "\"plates\":\\[\\{\"text\":\"6121TWG\",\"country\":\"E\"")
