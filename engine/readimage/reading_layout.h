// Whether a reading is laid out like a registration rather than like free text.
#pragma once

#include <cstdint>

struct PlateReading;

// Percent of the characters' height by which a gap beyond the usual one parts two groups.
constexpr int64_t kRiGroupGapPercent = 20;
// A character narrower than this percent of the usual width is a bar in a wider cell.
constexpr int64_t kRiNarrowPercent = 60;

// 1 when the reading holds letters and digits and changes between them only where its
// characters part: at a gap clearly wider than the usual one, or where a lower line starts.
// A registration groups its letters and digits ("ABC 1234", "AB 123 CD", "MO/1962");
// lettering beside it runs them together or holds only one kind. 0 otherwise.
int RiLaidOutLikeAPlate(const PlateReading* r);

// 1 for the modules whose syntax takes any string of letters and digits (X_XX, X_EU,
// X_USA): their readings are weighed by their layout before their confidence.
int RiIsComplementaryCountry(int32_t country);
