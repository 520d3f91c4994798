// A character that is one plain bar ('1' and 'I' of many typefaces) is as narrow as its
// stroke: at the sizes plates are read at, often no wider than the reader's width below which
// a piece counts as a dash or a speck. Such a piece is given background columns on both
// sides, so it is judged by its shape rather than by its width in pixels.
#pragma once

#include <cstdint>

#include "sg_graph.h"

// When the piece is at most `small_width` columns wide and its ink, within the line's rows
// (line_top..line_bottom, line frame, give or take a tenth), runs over nine tenths of them, its
// image gains as many blank columns on each side as make it wider than `small_width`; its left
// column and offset move with it. 0, or 3 when memory runs out (the piece is then unchanged).
int SgWidenBarPiece(SgPiece* piece, int32_t line_top, int32_t line_bottom, int32_t small_width);

struct RecognitionContext;
// On every line with at least three characters read well (600 or more, bars and marks aside),
// each hypothesis an expert read as a dash whose pieces are all such bars is widened and read
// again by that expert; lines without that evidence (a grille, a row of bolts) keep their dashes.
// 0, or 3 when memory runs out.
int SgRereadBars(const RecognitionContext* context, SgExpertRun* run);

// A letter or digit read in a box narrower than half the line's characters (the median box
// width of expert k's readings at 300 or more, bars and marks aside, at least three) can only
// be a bar with a speck beside it: no typeface prints a 'T' or a '3' so narrow. Where expert k
// also reads the hypothesis as a bar, that bar becomes its reading with the narrow reading's
// score, and the narrow reading follows with the bar's (below the other's when they were
// equal). After every step that cuts or joins hypotheses. 0.
int SgPreferNarrowBars(SgExpertRun* run);
