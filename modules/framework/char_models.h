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

// Model values in per cent of a regular character's 45 mm (in 1/10 mm when the models
// are summed in millimetres, see CmCharModelSpacing::sum_in_tenths).
struct CmCharModel {
  int32_t width;
  int32_t before;
  int32_t after;
};

struct CmCharModelSpacing {
  const CmCharModelRow* rows;
  CmCharModel missing;  // the model of a symbol without a row (per cent, or 1/10 mm)
  int32_t width_low, width_high;
  int32_t close_low, close_high;
  int32_t spaced_low, spaced_high;
  // 1: model values stay in 1/10 mm and each nominal value is their sum, turned into per
  // cent of 450 once (truncating); 0: each value is rounded to per cent on its own.
  int32_t sum_in_tenths = 0;
  // A second chance for readings of this layout text ('d' a boxed digit, 'l' another
  // boxed symbol, an unboxed item itself): close gaps up to compressed_close_high, gaps
  // across marks within compressed_spaced_low .. compressed_spaced_high, widths free.
  const char* compressed_layout = nullptr;
  int32_t compressed_close_high = 0;
  int32_t compressed_spaced_low = 0, compressed_spaced_high = 0;
  // A reading whose symbols hold this text passes once it could be measured.
  const char* passing_text = nullptr;
};

// The model of a symbol: in per cent of 450, rounded, or its 1/10-mm row.
CmCharModel CmLookupCharacterModel(const CmCharModelSpacing& s, char symbol);

// 1 when the reading's spacing fits; 0 otherwise, also when it cannot be measured (no
// boxed item with a nominal width, or a unit width of 0).
int CmCheckSpacingByModels(const CmCharModelSpacing& s, const CmSyntaxCandidate& c);

// The check and the plate box of a passing reading (first and last boxed items, mean
// top and bottom).
int CmCheckCharacterModels(const CmCharModelSpacing& s, CmSyntaxCandidate* c);
