// Spacing check by character models: every symbol keeps a nominal width and free space
// before and after itself; a reading passes when its widths, its close gaps and its gaps
// across unboxed marks lie within tolerances of what the models predict.
#pragma once

#include <cstdint>

#include "cm_module.h"

// One symbol's model in 1/10 mm; a table ends with symbol 0.
struct CmCharModelRow {
  int32_t symbol;
  int32_t width;
  int32_t before;
  int32_t after;
};

// Model values in per cent of a regular character's 45 mm.
struct CmCharModel {
  int32_t width;
  int32_t before;
  int32_t after;
};

struct CmCharModelSpacing {
  const CmCharModelRow* rows;
  CmCharModel missing;  // the model of a symbol without a row (per cent)
  int32_t width_low, width_high;
  int32_t close_low, close_high;
  int32_t spaced_low, spaced_high;
};

// The model of a symbol in per cent of 450, rounded.
CmCharModel CmLookupCharacterModel(const CmCharModelSpacing& s, char symbol);

// 1 when the reading's spacing fits; 0 otherwise, also when it cannot be measured (no
// boxed item with a nominal width, or a unit width of 0).
int CmCheckSpacingByModels(const CmCharModelSpacing& s, const CmSyntaxCandidate& c);

// The check and the plate box of a passing reading (first and last boxed items, mean
// top and bottom).
int CmCheckCharacterModels(const CmCharModelSpacing& s, CmSyntaxCandidate* c);
