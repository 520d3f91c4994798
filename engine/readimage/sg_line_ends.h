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

// Ink reaching past each edge of its line by more than a third of the line's height: a
// character of the line, even one touching the plate's frame, does not; the dark beyond a
// plate's end (a bumper, a lamp, a car's body) does.
bool SgFarPastBothLineEdges(const SgHypothesis* h);

// Each hypothesis far past both line edges at either end of the line (every hypothesis lying
// wholly beyond it is such too) becomes a gap, so that no reading takes the dark beyond the
// plate for characters of the line. 0, or 3 when memory runs out.
int SgGapEndStrays(SgLine* line);
