// Two characters that smear into one another (motion blur, soft focus) leave no ink-free
// column between them, so character finding hands on one hypothesis for the pair. The grey
// profile of the line still rises between them: a hypothesis about two characters wide is
// cut at the brightest such rise and both sides are read.
#pragma once

#include <cstdint>
#include <vector>

#include "../image/image_array.h"
#include "sg_graph.h"

struct RecognitionContext;

// 0, or 3 when memory runs out.
int SgCutAtBrightColumns(const RecognitionContext* context, SgExpertRun* run);

// The mean grey of rows top..bottom (clipped to the image) per column start..end; empty when
// no such column or row lies inside the image.
std::vector<int32_t> SgColumnProfile(const ImageArray& grey, int32_t start, int32_t end, int32_t top,
                                     int32_t bottom);

// Within columns from..to of a profile of `count` values: the column whose value rises most
// above the darker of the darkest values within `reach` columns on either side (both sides
// must have a darker value), when that rise is at least min_rise; -1 when none. Among equal
// rises the leftmost wins.
int32_t SgBrightestRise(const int32_t* profile, int32_t count, int32_t from, int32_t to, int32_t reach,
                        int32_t min_rise);

// Whether a cut stands: both sides (-1 for a side not read as a character) read better than
// the whole, and one of them well.
bool SgBrightCutStands(int32_t whole, int32_t left, int32_t right);
