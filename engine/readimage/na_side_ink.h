// Characters cut by a region's left or right side. Character finding may find a cut between
// the last whole character and the cut one, and then reads the text as complete; the ink
// left at the region's side tells that the plate goes on beyond it.
#pragma once

#include <cstdint>

#include "../image/image_array.h"

constexpr int32_t kNaInkAtLeft = 1;
constexpr int32_t kNaInkAtRight = 2;

// Which sides of an 8-bit region with dark text hold ink of a character cut by the side
// (kNaInkAtLeft | kNaInkAtRight, 0 for none). band_top..band_bottom are the text rows. A
// side counts when much of the band's rows hold ink in a strip at the side while a row near
// the band's top and one near its bottom are light there: a plate frame, a dark car body or
// a shadow at the side runs on through those rows and does not count. Flat regions (too
// little contrast in the band) and bands under 8 rows give 0.
int NaInkAtSides(const ImageArray& region, int32_t band_top, int32_t band_bottom);

struct RecognitionCandidate;

// The region of a candidate widened toward the given sides only (kNaInkAtLeft,
// kNaInkAtRight) by columns each, at most 30 % of its width, clipped to an image of
// image_width columns; its rows stay. 1 when a given side gains at least one column, else 0.
int NaWidenTowardInk(const RecognitionCandidate* candidate, int32_t image_width, int sides, int32_t columns,
                     int32_t* left, int32_t* right);
