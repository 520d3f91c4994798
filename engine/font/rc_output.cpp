// Output records of a reading: as the module gave them, or verified against the template that
// supports them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../image/im_resample.h"
#include "rc_internal.h"

namespace {

// Hundredths of a pixel of the character image, truncated towards zero.
int32_t Hundredths(int64_t scaled_hundredths, float s) {
  const double v = std::trunc(static_cast<double>(scaled_hundredths) * s);
  return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0));
}

uint8_t PixelOr255(const ImageArray& image, int64_t y, int64_t x) {
  if (y < 0 || x < 0 || y >= image.height || x >= image.width) return 255;
  return image.grey8[y][x];
}

void Verify(RcCharacterOutput* out, const CmMatchCandidate& m, const FontTemplateFacts& t, const ImageArray& image) {
  const int32_t w = image.width;
  // Ink beside the template's box: the columns left of it and right of it (the box's own
  // right column is inside the box, so a perfect placement scores 1000).
  int64_t n = 0;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < w; ++x)
      if ((x < m.left || x > m.right) && image.grey8[y][x] == 0) ++n;
  out->outside_ink = static_cast<int32_t>(std::max<int64_t>(0, 1000 - 100 * n / t.height));

  const int64_t column0 = int64_t{m.left} - t.left_margin;
  int64_t ink = 0, ink_agree = 0, background = 0, background_agree = 0;
  for (int32_t y = 0; y < t.height; ++y)
    for (int32_t x = 0; x < t.width; ++x) {
      const uint8_t tv = t.pixels[static_cast<size_t>(y) * t.width + x];
      if (tv != 0 && tv != 255) continue;  // don't care
      const uint8_t iv = PixelOr255(image, int64_t{m.top} + y, column0 + x);
      if (tv == 0) {
        ++ink;
        ink_agree += iv == 0;
      } else {
        ++background;
        background_agree += iv == 255;
      }
    }
  // Too few pixels of a kind to judge by: that side agrees fully.
  const int64_t area = int64_t{t.width} * t.height;
  const int64_t a = 10 * ink < area ? 1000 : 1000 * ink_agree / ink;
  const int64_t b = 10 * background < area ? 1000 : 1000 * background_agree / background;
  out->template_agreement = static_cast<int32_t>(std::min(a, b));

  const int64_t covered = int64_t{w} - std::max<int64_t>(0, int64_t{w} - m.right - 1) - std::max<int64_t>(0, m.left);
  out->column_coverage = static_cast<int32_t>(1000 * covered / w);
}

// The template without its margins, scaled to the character's line height.
void SetTemplateImage(RcCharacterOutput* out, const FontTemplateFacts& t, const RcCharacter& character) {
  const int32_t width = t.width - t.left_margin - t.right_margin;
  const int32_t height = character.line_bottom - character.line_top + 1;
  if (width <= 0 || height <= 0) return;
  ImageArray bare = ImCreateArray(t.height, width, 1);
  if (!ImArrayValid(bare)) return;
  for (int32_t y = 0; y < t.height; ++y)
    std::memcpy(bare.grey8[y], t.pixels + static_cast<size_t>(y) * t.width + t.left_margin, width);
  const int64_t target_width = std::max<int64_t>(1, int64_t{width} * height / t.height);
  if (height <= kImMaxSide && target_width <= kImMaxSide)
    out->template_image = ImResampleArray(bare, height, static_cast<int32_t>(target_width), kImBilinearInt);
  ImFreeArray(&bare);
}

// German plates report the typeface by the character's stroke family, not by the template's font.
void MapGermanTypeface(RcCharacterOutput* out, const FontTemplateFacts& t) {
  const bool medium = t.character != 0 && std::strchr("1369J", t.character) != nullptr;
  const char* name = nullptr;
  if (std::strcmp(t.font_name, "D_FE") == 0)
    name = medium ? "D:FE_M" : "D:FE_E";
  else if (std::strcmp(t.font_name, "D_DIN_1451M") == 0 || std::strcmp(t.font_name, "D_DIN_1451E") == 0)
    name = medium ? "D:DIN_1451_M" : "D:DIN_1451_E";
  if (!name) return;
  const int32_t index = RcGetFontIndex(name);
  if (index >= 0) out->font_index = index;
}

FontMatchData* CachedMatchData(const RcCharacter& character, int32_t model) {
  for (size_t i = 0; i < character.match_models.size(); ++i)
    if (character.match_models[i] == model) return character.match_data[i];
  return nullptr;
}

}  // namespace

void RcSetOutput(RcCharacterOutput* out, char symbol, int32_t font_index, int32_t score) {
  out->symbol = symbol;
  out->font_index = font_index;
  out->score = score;
  out->template_font = nullptr;
  out->box_top = out->box_left = out->box_bottom = out->box_right = -1;
  out->width_factor = -1;
  out->column_coverage = -1;
  out->template_agreement = -1;
  out->outside_ink = -1;
  out->inside_difference = out->outside_difference = -1;
  out->template_image = kImInvalidArray;
  out->holder = nullptr;
}

void RcSetVerifiedOutput(RcCharacterOutput* out, const CmReadcharAlternative& alternative,
                         const RcCharacter& character) {
  RcSetOutput(out, alternative.output_symbol, alternative.font_index, alternative.output_score);
  // The module names the template by numbers it copied from a match; a match of this font model
  // must have run for the character, and the template must exist, or the output stays unverified.
  FontTemplateFacts t;
  if (!FontGetTemplateInfo(alternative.font_model_index, alternative.match.template_number, &t)) return;
  const FontMatchData* data = CachedMatchData(character, alternative.font_model_index);
  if (!data) return;
  const CmMatchCandidate& m = alternative.match;
  const float s = data->scale;
  out->box_top = Hundredths(int64_t{m.top} * 100, s);
  out->box_left = Hundredths(int64_t{m.left} * 100, s);
  out->box_bottom = Hundredths(int64_t{m.bottom} * 100 + 100, s);
  out->box_right = Hundredths(int64_t{m.right} * 100 + 100, s);
  out->template_font = t.font_name;
  out->width_factor = t.width_factor;
  Verify(out, m, t, data->image);
  SetTemplateImage(out, t, character);
  if (out->score < 400 && out->template_agreement < 700) {
    out->symbol = '?';
    out->score = 0;
  }
  MapGermanTypeface(out, t);
}

void RcFreeOutputImages(RcCharacterOutput* outputs, RcReadResult* holder) {
  if (!holder) return;
  for (int32_t i = 0; i < holder->output_count; ++i) ImFreeArray(&outputs[i].template_image);
  holder->output_count = 0;
}
