// The columns a read character's box spans: the verifying template's place, reaching over
// the ink of the piece that joins it.
#pragma once

#include <cstdint>

#include "../image/image_array.h"

// A template drawn without a stroke of the plate's typeface (the foot serif of a '1', the
// hook of a 'J') leaves that stroke outside its place, and the box's centre drifts off the
// character. The box given (hundredths of a pixel of the piece image, right exclusive) is
// widened to every ink pixel (below 128) 8-connected, within the box's rows, to ink inside it;
// ink further than a quarter of the box's height beyond either side is not the character's,
// and a side moves only when the ink passes it by more than a fortieth of that height (at
// least a pixel): blur and the template's placement give that much on any stroke.
// Never narrows the box; leaves it as it is on an image it cannot read.
void SgWidenBoxToInk(const ImageArray& piece, int32_t box_top, int32_t box_bottom, int32_t* box_left,
                     int32_t* box_right);

// Blur spreads every stroke into its background by half the blur's length, and character
// finding's thresholds keep much of that spread, so the boxes of a blurred line reach into the
// gaps between characters and touch. The box given (hundredths of a pixel of `grey`, right
// exclusive; rows `row_top`..`row_bottom` inclusive) loses on each side the run of smear
// columns: columns whose darkest pixel lies above half way from the box's ink level to its
// background (its 5th and 95th percentiles) yet below the last eighth before the background.
// A side standing on paper is no smear and stays. A side moves only when it loses more than a
// fortieth of the rows (at least a pixel), and by at most an eighth of the rows. Left as it is
// on an image it cannot read, a box under three columns or of levels closer than 24.
void SgTrimBoxToCore(const ImageArray& grey, int32_t row_top, int32_t row_bottom, int32_t* box_left,
                     int32_t* box_right);
