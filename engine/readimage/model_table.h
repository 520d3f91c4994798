// The per-country model table of a recognition: syntax options and readchar models per country.
#pragma once

#include <cstdint>

struct SyntaxOptions;

struct RiModelTable {
  char* countries;  // copy of the comma-separated country list
  int32_t country_count;
  SyntaxOptions** syntax;       // per country
  int32_t* model_counts;        // per country: distinct readchar model ids of its styles
  int32_t** model_ids;          // per country, in order of first appearance
  int32_t distinct_count;       // distinct readchar model ids over all countries
  int32_t* distinct_ids;
  int32_t largest_model_id;
  int32_t* model_compact;       // by readchar model id: place in distinct_ids, or -1
  int32_t largest_font_index;
  int32_t* font_style;          // by font-name index: the plate style naming it, or -1
  int32_t largest_style_id;
  int32_t* style_compact;       // by plate style id: compact index of its model, or -1
  int32_t polarity_summary;
  int32_t* polarities;          // per country
  int32_t rows_summary;
  int32_t* row_classes;         // per country
  int32_t* registry_indexes;    // per country
  int32_t* special_symbol_tests;
};

typedef int (*RiCountryPredicate)(int32_t registry_index);

enum RiModelTableCode {
  kRiTableOk = 0,
  kRiTableCountryNotLoaded = 2,  // also: syntax library not started
  kRiTableBadText = 3,
  kRiTableNoMemory = 4,
  kRiTableUnknownReadcharModel = 5,  // a style names a typeface no readchar model provides
};

int RiCreateModelTable(const char* countries, int32_t visible_side, RiCountryPredicate predicate,
                       RiModelTable** out);
void RiDestroyModelTable(RiModelTable* table);
// Segment plate-colour and rows modes from the summaries.
int32_t RiPlatePolarity(const RiModelTable* table);
int32_t RiPlateRowsMode(const RiModelTable* table);
