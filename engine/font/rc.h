// The character recognizer: reads one character image with a country module's readchar model,
// executing the operations the module asks for step by step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../image/image_array.h"
#include "../modload/cm_abi.h"
#include "../neural/neural_library.h"
#include "font_library.h"
#include "font_model.h"

struct RcModelRow {
  std::string code;
  std::string description;
  std::vector<std::string> font_names;
  CmReadcharStep step = nullptr;
};

// One per character image; the image stays the caller's.
struct RcCharacter {
  const ImageArray* image;
  int32_t line_top, line_bottom;  // the text line's rows relative to the image
  CharacterFeatures* features;
  std::vector<int32_t> match_models;     // font model index per cached match data
  std::vector<FontMatchData*> match_data;
  int32_t first_ink_row, last_ink_row, ink_rows;
};

struct RcReadResult;

struct RcReadRequest {
  int32_t model_id;
  int32_t max_outputs;  // the caller's room for outputs
  int32_t min_width_factor, max_width_factor;  // percent, -1 = no bound
  RcReadResult* holder;
};

struct RcCharacterOutput {
  char symbol;
  int32_t font_index;
  int32_t score;
  const char* template_font;  // the verifying template's font name, null when not verified
  int32_t box_top, box_left, box_bottom, box_right;  // 1/100 pixel of the character image
  int32_t width_factor;
  int32_t column_coverage;     // per mille
  int32_t template_agreement;  // per mille
  int32_t outside_ink;         // per mille
  int32_t inside_difference, outside_difference;  // percent, filled by the expert runs
  ImageArray template_image;   // owned; the invalid array when none
  RcReadResult* holder;
};

struct RcReadResult {
  int32_t output_count;
  RcCharacterOutput* outputs;
};

// Model table and global font index.
int RcAddModel(const CmReadcharModel* model);  // the new row's id, or -1
void RcLoadCountryModels(const char* list);
int32_t RcFindModelByFont(const char* name);
int32_t RcGetFontIndex(const char* name);
const char* RcGetModelCode(int32_t id);  // null for an id outside the table
int32_t RcGetModelCount();
const RcModelRow* RcGetModel(int32_t id);  // null for an id outside the table

// The context the recognizer hands to the module: zeros, the image twice, two invalid arrays.
void RcInitCharContext(CmCharContext* context, const ImageArray* image);

// 0, or 6 when memory runs out or the image cannot be read (nothing kept).
int RcCreateCharacter(const ImageArray* image, int32_t line_top, int32_t line_bottom, RcCharacter** out);
void RcClearMatchCache(RcCharacter* character);
void RcDestroyCharacter(RcCharacter* character);
// 1 with the character's match data for the font model (built on first need), 0 when none.
int RcGetMatchData(RcCharacter* character, const char* font_model_code, int32_t* out_index,
                   int32_t* out_normal_height, FontMatchData** out_data);

void RcInitReadRequest(RcReadRequest* request);
// Fills outputs 0..count-1 (at least one) and the holder's count.
void RcReadCharacter(RcCharacter* character, const RcReadRequest* request, CmCharContext* context,
                     RcReadResult* holder, RcCharacterOutput* outputs);
void RcFreeOutputImages(RcCharacterOutput* outputs, RcReadResult* holder);
// Split columns of the character image where the font model's templates say two characters meet;
// 1, or 0 when there is no font model or the search was refused.
int RcSplitByTemplates(RcCharacter* character, const char* font_model_code, int32_t* out_count,
                       int32_t* out_column);

// Parts of a reading, exposed for the recognizer's own tests.
struct RcShape {
  int32_t top_blank, bottom_blank;
  bool middle_blank;
  int32_t ink_bands;
  int32_t density;
  int32_t ink_row_percent, top_percent, bottom_percent;
};
RcShape RcMeasureShape(const RcCharacter& character);
bool RcShapeTestPasses(const RcShape& shape, int32_t width, int32_t small_symbol_width);
// 0 done, 5 when the module's procedure failed.
int RcRunReadcharModel(RcCharacter* character, const RcReadRequest* request, CmCharContext* context,
                       RcReadResult* holder, RcCharacterOutput* outputs);
