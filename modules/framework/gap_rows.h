// Layout rows judged by widths and gaps: the reading's layout text picks every row that
// holds it, in table order; a row passes when each width, each gap of neighbouring
// characters and each gap across a mark lies within the row's ranges, in per cent of
// what its character models predict at the reading's own unit width.
#pragma once

#include <cstdint>

#include "cm_module.h"

struct CmGapRow {
  const char* description;
  const char* patterns;  // alternatives separated by '|', blanks around them ignored
  int32_t side;          // 1 front, 2 rear, 3 both
  int32_t width_low, width_high;
  int32_t close_low, close_high;
  int32_t spaced_low, spaced_high;
  int32_t close_extra;   // model space between two neighbouring characters
  int32_t spaced_extra;  // model space across a mark
  const CmSpacingEntry* table;
};

// 1 when the row's measures fit; 0 otherwise, also when a nominal value or W is 0. A
// reading with a '1' that fails is measured once more with each '1' as wide as a digit:
// the flagged '1' of some cuts fills a digit's width, others are a bare stroke.
// `second_gap_symbol`: when the third list item is this symbol, the second close gap may
// not exceed 1.5 times the first (0: no such rule).
int CmCheckGapRow(const CmGapRow& row, const CmSyntaxCandidate& c, char second_gap_symbol);

// The rows holding the reading's layout text, tried in order until one passes; the plate
// box of a passing reading is written.
int CmCheckGapRows(const CmGapRow* rows, const CmSyntaxCandidate& c, char second_gap_symbol);
int CmCheckSyntaxGapRows(const CmGapRow* rows, CmSyntaxCandidate* c, char second_gap_symbol);
