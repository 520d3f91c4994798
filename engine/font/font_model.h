// The font model library: per country module, its compiled template-match networks,
// templates, character sets and range sets, and the matching of a character against them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../image/image_array.h"
#include "../modload/cm_abi.h"
#include "../os/os.h"
#include "font_library.h"

// Search margins of a template (or, for a network, the maxima over its templates) in one range set.
struct FontRange {
  int32_t set = -1;  // range-set index, -1 = unset
  int32_t left = 0;  // columns left, the template's left margin included
  int32_t right = 0;
  int32_t above = 0;
  int32_t below = 0;
};

struct FontNetworkRow {
  std::string name;
  CmMatchFunction entry = nullptr;
  CmMatchDescriptor descriptor{};  // as the module's describe filled it
  int32_t first_template = 0;
  int32_t max_width = 0, max_height = 0;  // the network's minimum window
  std::vector<FontRange> ranges;          // per range set
  mutable OsMutex lock = nullptr;         // the module's run keeps its window in static memory
};

struct FontTemplateLink {
  std::string name;
  int32_t template_index;
  int32_t value0, value1;
};

struct FontTemplate {
  const uint8_t* pixels = nullptr;  // the module's decoded template
  int32_t width = 0, height = 0;
  int32_t network = 0, index = 0;
  const CmTemplateInfo* info = nullptr;
  std::vector<FontTemplateLink> links;
  std::vector<FontRange> ranges;  // per range set
};

struct FontCharacterSet {
  std::string name;
  std::vector<int32_t> templates;
  std::vector<int32_t> networks;
};

struct FontModelRow {
  std::string code, description;
  std::vector<FontNetworkRow> networks;
  std::vector<FontTemplate> templates;
  std::vector<FontCharacterSet> sets;
  std::vector<std::string> range_sets;
  int32_t normal_height = -1;
  bool from_registry = false;  // its networks live in a module the registry loaded
};

// One per character and font model: the scaled character, a window per network and the maps.
struct FontMatchData {
  int32_t model = -1;
  std::vector<int32_t> ready;                  // per network: maps made for this character
  std::vector<CmMatchDescriptor> descriptors;  // per network, window set for this character
  ImageArray image = kImInvalidArray;          // the scaled character
  std::vector<uint8_t> pixels;                 // its rows one after the other, for the networks
  float scale = 1.0f;                          // character height / normalised height
};

// Template facts as the recognizer needs them.
struct FontTemplateFacts {
  char character;
  const char* font_name;
  int32_t width_factor;
  int32_t left_margin, right_margin;
  int32_t width, height;
  const uint8_t* pixels;
};

void FontLoadCountryTemplates(const char* list);
// 1, or 0 on a refusal (what was added before it stays).
int FontAddTemplates(const CmFontModel* model);

const FontModelRow* FontGetModel(int32_t index);
int32_t FontGetModelCount();
int32_t FontFindModel(const char* code);  // -1 when none
int32_t FontFindCharacterSet(int32_t model, const char* name);
int32_t FontFindRangeSet(int32_t model, const char* name);
int32_t FontGetNormalHeight(int32_t model);  // -1 when unknown or unset
int FontGetTemplateInfo(int32_t model, int32_t number, FontTemplateFacts* out);  // 1 or 0

// 1, or 0 for an unknown model index or an unusable image.
int FontCreateMatchData(const ImageArray& scaled, float scale, int32_t model, FontMatchData** out);
void FontFreeMatchData(FontMatchData* data);

// The best placement per symbol, best first; at most min(wanted, capacity) candidates.
// 1, or 0 for an unknown model, character set or range set (count 0).
int FontMatchTemplates(FontMatchData* data, const char* range_set, const char* character_set, const char* font_list,
                       int32_t min_factor, int32_t max_factor, int32_t wanted, int32_t capacity, int32_t* out_count,
                       CmMatchCandidate* out);

constexpr int32_t kFontSplitWanted = 20;
// Placements above the threshold, greedily selected; at most min(wanted, capacity).
int FontCollectMatches(FontMatchData* data, const char* range_set, const char* character_set, float threshold,
                       int32_t min_distance, int32_t wanted, int32_t capacity, int32_t* out_count,
                       CmMatchCandidate* out);
// Columns of the scaled image where two characters meet; 1, or 0 when the search is refused.
int FontFindSplitColumns(FontMatchData* data, int32_t* out_count, int32_t* out_column);
