// The character image of one area: the candidate region rectified above, and below it the
// candidate crop with the characters of one reading painted in, separators red, and the
// plate cuts of character finding drawn as red lines.
#pragma once

#include <cstdint>

#include "../image/image_array.h"

struct RecognitionResult;

// Makes a colour array of height x width filled with the background (colours 0xRRGGBB) and
// draws into it; 0, or 3 when an image cannot be made (out is then the invalid array).
// Draws only when height - gap > 9, width > 9, the area exists and the reading index is not
// negative; a reading index at or above the reading count draws the candidate's most
// confident path. The gap is taken within 0..height.
int RiCreateCharacterImage2(const RecognitionResult* result, int32_t area, int32_t reading, int32_t height,
                            int32_t width, uint32_t colour1, uint32_t colour2, uint32_t background, int32_t gap,
                            ImageArray* out);

// The character image of the first area's best reading (the best plate when there is one).
int RiCreateCharacterImage(const RecognitionResult* result, int32_t height, int32_t width, uint32_t colour1,
                           uint32_t colour2, uint32_t background, int32_t gap, ImageArray* out);
