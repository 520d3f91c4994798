// The character object: the image, its features and its match data per font model.
#include <cmath>
#include <new>

#include "../image/im_resample.h"
#include "rc.h"

namespace {

bool Readable(const ImageArray* image) {
  return image && ImArrayValid(*image) && image->kind == 1 && image->grey8 && image->width > 0 &&
         image->height > 0;
}

// Ink is any pixel other than 255. A blank image leaves ink_rows at 0 with first_ink_row at height
// - 1 and last_ink_row at 0, so test ink_rows before using the other two.
void CountInkRows(RcCharacter* c) {
  const ImageArray& image = *c->image;
  c->first_ink_row = image.height - 1;
  c->last_ink_row = 0;
  c->ink_rows = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.grey8[y];
    bool ink = false;
    for (int32_t x = 0; x < image.width && !ink; ++x) ink = row[x] != 255;
    if (!ink) continue;
    ++c->ink_rows;
    if (y < c->first_ink_row) c->first_ink_row = y;
    c->last_ink_row = y;
  }
}

}  // namespace

int RcCreateCharacter(const ImageArray* image, int32_t line_top, int32_t line_bottom, RcCharacter** out) {
  *out = nullptr;
  if (!Readable(image)) return 6;
  auto* c = new (std::nothrow) RcCharacter;
  if (!c) return 6;
  // Only the pointer is kept: RcGetMatchData resamples this image later, so it must outlive the
  // character.
  c->image = image;
  c->line_top = line_top;
  c->line_bottom = line_bottom;
  c->features = nullptr;
  CountInkRows(c);
  if (NeuralComputeFeatures(*image, &c->features) != 0) {
    delete c;
    return 6;
  }
  *out = c;
  return 0;
}

void RcClearMatchCache(RcCharacter* character) {
  if (!character) return;
  // Freeing calls back into the model's networks to release their maps, so the font model must
  // still be loaded here.
  for (FontMatchData* data : character->match_data) FontFreeMatchData(data);
  character->match_data.clear();
  character->match_models.clear();
}

void RcDestroyCharacter(RcCharacter* character) {
  if (!character) return;
  RcClearMatchCache(character);
  NeuralFreeFeatures(character->features);
  delete character;
}

int RcGetMatchData(RcCharacter* character, const char* font_model_code, int32_t* out_index,
                   int32_t* out_normal_height, FontMatchData** out_data) {
  *out_data = nullptr;
  const int32_t model = FontFindModel(font_model_code);
  const int32_t normal = FontGetNormalHeight(model);
  *out_index = model;
  *out_normal_height = normal;
  // Both outputs are already set when this refuses. An unset normal height is -1, and the height
  // is a divisor below.
  if (model < 0 || normal <= 0) return 0;
  // match_models and match_data are parallel: entry i of one belongs to entry i of the other.
  for (size_t i = 0; i < character->match_models.size(); ++i)
    if (character->match_models[i] == model) {
      *out_data = character->match_data[i];
      return 1;
    }
  // A text line of no height cannot be scaled to the templates.
  const int32_t h = character->line_bottom - character->line_top + 1;
  if (h <= 0) return 0;
  const ImageArray& image = *character->image;
  // The text line, not the image, sets the scale: a 48-row line with normal height 24 gives s = 2,
  // so an image 31 wide and 60 high becomes 16 by 30.
  const double s = static_cast<double>(h) / normal;
  const double height = std::floor(image.height / s + 0.5), width = std::floor(image.width / s + 0.5);
  // Checked while still double, before the casts to int32_t. A width rounding to 0 passes and is
  // raised to 2 below.
  if (height < 1 || height > kImMaxSide || width > kImMaxSide) return 0;
  ImageArray scaled =
      ImResampleArray(image, static_cast<int32_t>(height), std::max(2, static_cast<int32_t>(width)), kImBinarisedInt);
  if (!ImArrayValid(scaled)) return 0;
  FontMatchData* data = nullptr;
  const int made = FontCreateMatchData(scaled, static_cast<float>(s), model, &data);
  // The match data holds its own copy of the pixels, so the scaled image is released whether or
  // not creation succeeded.
  ImFreeArray(&scaled);
  if (!made) return 0;
  try {
    character->match_models.push_back(model);
    character->match_data.push_back(data);
  } catch (const std::bad_alloc&) {
    // If the second push_back threw, the model index is already in; removing it keeps the two
    // vectors paired.
    if (character->match_models.size() > character->match_data.size()) character->match_models.pop_back();
    FontFreeMatchData(data);
    return 0;
  }
  *out_data = data;
  return 1;
}

int RcSplitByTemplates(RcCharacter* character, const char* font_model_code, int32_t* out_count,
                       int32_t* out_column) {
  *out_count = 0;
  int32_t model = -1, normal = -1;
  FontMatchData* data = nullptr;
  if (!RcGetMatchData(character, font_model_code, &model, &normal, &data)) return 0;
  int32_t scaled_column = 0;
  // The count covers every split marked, while scaled_column holds just the last one. Column 15 of
  // a 30-wide scaled image maps to column 30 of a 60-wide original.
  if (!FontFindSplitColumns(data, out_count, &scaled_column)) return 0;
  // Back from the scaled image to the character image's columns.
  if (*out_count > 0)
    *out_column = static_cast<int32_t>(int64_t{scaled_column} * character->image->width / data->image.width);
  return 1;
}
