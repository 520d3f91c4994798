// A shape test of the US plate readings: tells a 'Q' from the round 'O' and '0' by its tail.
#pragma once

#include <cstdint>

#include "cm_module.h"

// Where the ink of the lowest rows (a tenth of the ink's height, at least two) lies against
// the character's centre line, fitted through the middle half of its rows, in per cent of the
// ink's width: about 0 for a round 'O' or '0' (slanted or not), clearly right of it for a 'Q'
// whose tail leaves the bowl. kQTailNoMeasure when the image is too small or blank.
constexpr int32_t kQTailNoMeasure = -1000;
int32_t UsaQTailOffset(const CmImageArray* image);

// 1 a tail, 0 none, -1 undecided (between the limits, or no measure).
int32_t UsaQTailVerdict(const CmImageArray* image);
