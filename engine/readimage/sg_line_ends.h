// The two ends of a text line: strokes beside the text (a plate border, a frame corner, a
// screw) that the lattice put first or last on the line.
#pragma once

#include <cstdint>

struct SgHypothesis;
struct SgLine;

// The hypothesis's ink reaches past both edges of its line by more than a tenth of the
// line's height: no character of that line stands so.
bool SgPastBothLineEdges(const SgHypothesis* h);

// Every path of a line must start at its first node and end at its last one. A narrow stroke
// past both line edges at either end would be in every reading, so a gap edge is added around
// it, from the line's first node to the next hypothesis start or from the previous hypothesis
// end to the line's last node. 0, or 3 when memory runs out.
int SgSkipEndStrokes(SgLine* line);
