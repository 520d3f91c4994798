// A character whose join fades (an H's crossbar, an N's diagonal, the bowl of a U) under motion
// blur, wear or dirt is cut by character finding into two narrow strokes, and no hypothesis
// holds it whole: each stroke alone reads poorly or as a bar, and no path can spell the letter.
// Two such neighbours gain a hypothesis spanning both, read like any other.
#pragma once

#include <cstdint>

#include "../image/image_array.h"
#include "sg_graph.h"

struct RecognitionContext;

// Whether two neighbouring hypotheses of widths `left` and `right` columns, `gap` columns apart
// (the distance between the left one's end and the right one's start), may be the two strokes
// of one character of a line `height` rows high: each at most 40 % of the height wide (a stroke,
// not a character of its own), at most 40 % of the height apart, together at most as wide as the
// height, and at least one read below 800 (`left_score`, `right_score`: the best reading as a
// character, -1 for none).
bool SgStrokesMayJoin(int32_t left, int32_t right, int32_t gap, int32_t height, int32_t left_score,
                      int32_t right_score);

// Whether the joined hypothesis's reading (symbol, score) stands beside the best readings of its
// two sides (-1 for none): a letter or digit, no bar or mark, read at 500 or more and better
// than either side. Else it is rejected, so no path passes through it.
bool SgJoinedReadingStands(char symbol, int32_t score, int32_t left_score, int32_t right_score);

// The ink of two pieces (line frame, ink 0) on one canvas from `a`'s first column to `b`'s last;
// *top and *left give its place. Invalid when either piece is invalid or `b` does not lie right
// of `a`'s first column.
ImageArray SgJoinedPiece(const SgPiece& a, const SgPiece& b, int32_t* top, int32_t* left);

// Every qualifying pair of each line gains the spanning hypothesis (character finding's when both
// sides are, so every expert takes it; else the expert's whose cut made a side) with the two sides' pieces joined level by level and the grey box cut at its
// mid level, and is read by every expert. Both sides' first pieces must hold ink over at least
// 70 % of the line's height, as strokes do. A span some hypothesis holds already is left to it.
// 0 (also when the time limit is reached), or 3 when memory runs out.
int SgJoinBrokenStrokes(const RecognitionContext* context, SgExpertRun* run, int64_t start);
