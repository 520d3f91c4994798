// Reading a character: the shape test, then the module's readchar procedure step by step.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../env/du.h"
#include "rc_internal.h"

namespace {

constexpr int32_t kMaxSymbols = 15;
// A procedure takes a handful of steps (at most four in the shipped modules); one that keeps
// asking beyond this is treated as failed rather than holding the reader forever.
constexpr int32_t kMaxSteps = 64;

struct ReadSettings {
  int32_t small_symbol_width;
  bool recognize_first;
  char symbols[kMaxSymbols + 1];  // symbols whose reading stands even when the shape test fails
};

ReadSettings ReadEnvironment() {
  ReadSettings s{};
  s.small_symbol_width = DuEnvIntOr("ENV_READCHAR_SMALL_SYMBOL_WIDTH", 4);
  s.recognize_first = DuEnvIntOr("ENV_READCHAR_RECOGNIZE_FIRST", 0) == 1;
  const char* list = nullptr;
  // The list holds at most 15 symbols; further characters are ignored.
  if (DuEnvGetString("ENV_READCHAR_RECOGNIZE_ONLY_SYMBOLS", &list) == 0 && list)
    std::strncpy(s.symbols, list, kMaxSymbols);
  return s;
}

// Copies a name field of the module's record, which might lack its terminator.
template <size_t N>
void CopyName(char (&to)[N], const char (&from)[N]) {
  const size_t n = strnlen(from, N - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

void SetSpecial(RcCharacterOutput* outputs, RcReadResult* holder, char symbol, int32_t score) {
  RcSetOutput(&outputs[0], symbol, 0, score);
  outputs[0].holder = holder;
  holder->output_count = 1;
}

bool RowHasInk(const ImageArray& image, int32_t y, int32_t from, int32_t to) {
  // memchr scans wide words; the first zero is all that matters.
  return to >= from && std::memchr(image.grey8[y] + from, 0, static_cast<size_t>(to - from + 1)) != nullptr;
}

struct RowCounts {
  int64_t zeros;
  bool ink;  // a sample below 255
};

// The zero samples of a row and whether it has ink, sixteen at a time where the row allows.
RowCounts CountRow(const uint8_t* row, int32_t w) {
  RowCounts c{0, false};
  int32_t x = 0;
#if defined(__SSE2__)
  if (w >= 16) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i least = _mm_set1_epi8(-1), sums = zero;
    auto add = [&](__m128i v, __m128i fresh) {
      least = _mm_min_epu8(least, v);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, zero), one), fresh), zero));
    };
    const __m128i all = _mm_set1_epi8(-1);
    for (; x + 16 <= w; x += 16) add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), all);
    if (x < w) {
      // The row's last sixteen samples, only those not yet counted adding zeros.
      alignas(16) static const uint8_t kFresh[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                     0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + w - 16)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFresh + (w - x))));
      x = w;
    }
    c.zeros = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    c.ink = _mm_movemask_epi8(_mm_cmpeq_epi8(least, all)) != 0xFFFF;
  }
#endif
  for (; x < w; ++x) {
    c.zeros += row[x] == 0;
    c.ink = c.ink || row[x] != 255;
  }
  return c;
}

void MatchOperation(RcCharacter* character, const RcReadRequest* request, const CmReadcharOperation& op,
                    CmReadcharResult* result) {
  char code[CM_FONT_MODEL_CODE_SIZE], range_set[CM_RANGE_SET_SIZE], set[CM_CHARACTER_SET_SIZE],
      fonts[CM_FONT_LIST_SIZE];
  CopyName(code, op.font_model_code);
  CopyName(range_set, op.range_set);
  CopyName(set, op.character_set);
  CopyName(fonts, op.font_list);
  result->candidate_count = 0;
  FontMatchData* data = nullptr;
  if (!RcGetMatchData(character, code, &result->font_model_index, &result->template_height, &data)) return;
  int32_t low = request->min_width_factor, high = request->max_width_factor;
  int32_t forced = -1;
  if (DuEnvGetLong("readchar.wh_factor", &forced) == 0 && forced != -1) low = high = forced;
  // The result has room for six candidates whatever the module asks.
  if (!FontMatchTemplates(data, range_set, set, fonts, low, high, op.count, CM_READCHAR_MAX_CANDIDATES,
                          &result->candidate_count, result->candidates))
    result->candidate_count = 0;
}

void OutputOperation(RcCharacter* character, const RcReadRequest* request, const CmReadcharState& state,
                     bool verified, RcReadResult* holder, RcCharacterOutput* outputs) {
  // A later output operation replaces the outputs of an earlier one.
  RcFreeOutputImages(outputs, holder);
  const int32_t n = std::clamp(std::min(state.alternative_count, request->max_outputs), 0,
                               static_cast<int32_t>(CM_READCHAR_MAX_ALTERNATIVES));
  for (int32_t i = 0; i < n; ++i) {
    const CmReadcharAlternative& a = state.alternatives[i];
    if (verified)
      RcSetVerifiedOutput(&outputs[i], a, *character);
    else
      RcSetOutput(&outputs[i], a.output_symbol, a.font_index, a.output_score);
  }
  holder->output_count = n;
}

}  // namespace

void RcInitReadRequest(RcReadRequest* request) {
  request->model_id = RcFindModelByFont("NL_B1");
  request->max_outputs = 1;
  request->min_width_factor = -1;
  request->max_width_factor = -1;
  request->holder = nullptr;
}

RcShape RcMeasureShape(const RcCharacter& character) {
  const ImageArray& image = *character.image;
  const int32_t w = image.width, h = image.height;
  RcShape s{};
  const int32_t from = w >= 6 ? 2 : 0, to = w >= 6 ? w - 3 : w - 1;
  for (int32_t y = 0; y <= h / 2 && !RowHasInk(image, y, from, to); ++y) ++s.top_blank;
  for (int32_t y = h - 1; y >= h / 2 && !RowHasInk(image, y, from, to); --y) ++s.bottom_blank;
  int32_t blank = 0;
  for (int32_t y = h / 3; y < 2 * h / 3; ++y) blank += !RowHasInk(image, y, from, to);
  s.middle_blank = 10 * blank > 7 * (2 * h / 3 - h / 3);
  int64_t zeros = 0;
  bool in_band = false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = image.grey8[y];
    const RowCounts c = CountRow(row, w);
    zeros += c.zeros;
    const bool ink = c.ink;
    if (ink && !in_band) ++s.ink_bands;
    in_band = ink;
  }
  const int64_t rows = h - s.top_blank - s.bottom_blank;
  s.density = rows > 0 ? static_cast<int32_t>(100 * zeros / (int64_t{w} * rows)) : 100;
  s.ink_row_percent = 100 * character.ink_rows / h;
  s.top_percent = 100 * s.top_blank / h;
  s.bottom_percent = 100 * s.bottom_blank / h;
  return s;
}

bool RcShapeTestPasses(const RcShape& s, int32_t width, int32_t small_symbol_width) {
  if (width <= small_symbol_width || s.ink_row_percent < 50 || s.top_percent >= 33 || s.bottom_percent >= 33)
    return false;
  if (s.top_percent >= 25 || s.bottom_percent >= 25) return s.ink_bands <= 1 && s.density <= 70;
  return true;
}

int RcRunReadcharModel(RcCharacter* character, const RcReadRequest* request, CmCharContext* context,
                       RcReadResult* holder, RcCharacterOutput* outputs) {
  const RcModelRow* row = RcGetModel(request->model_id);
  if (!row) return 5;
  // The protocol leaves these undefined for the module to fill; cleared, a careless module
  // reads zeros rather than another reading's leftovers.
  CmReadcharState state;
  CmReadcharRequest req;
  std::memset(&state, 0, sizeof state);
  std::memset(&req, 0, sizeof req);
  state.step = 0;
  if (row->step(&state, context, &req) != 0) return 5;
  for (int32_t calls = 1; req.operation_count >= 1; ++calls) {
    const int32_t count = std::min(req.operation_count, static_cast<int32_t>(CM_READCHAR_MAX_OPERATIONS));
    for (int32_t i = 0; i < count; ++i) {
      const CmReadcharOperation& op = req.operations[i];
      CmReadcharResult* result = &req.results[i];
      switch (op.kind) {
        case CM_READCHAR_NEURAL:
          // The result has room for two classes whatever the module asks.
          NeuralEvaluate(character->features, NeuralFindModel(op.model_code), context, op.count,
                         CM_READCHAR_MAX_CLASSES, &result->class_count, result->classes);
          break;
        case CM_READCHAR_MATCH:
          MatchOperation(character, request, op, result);
          break;
        case CM_READCHAR_OUTPUT_VERIFIED:
        case CM_READCHAR_OUTPUT:
          OutputOperation(character, request, state, op.kind == CM_READCHAR_OUTPUT_VERIFIED, holder, outputs);
          break;
        default:
          return 5;
      }
    }
    if (calls >= kMaxSteps) return 5;
    if (row->step(&state, context, &req) != 0) return 5;
  }
  return 0;
}

void RcReadCharacter(RcCharacter* character, const RcReadRequest* request, CmCharContext* context,
                     RcReadResult* holder, RcCharacterOutput* outputs) {
  const ReadSettings settings = ReadEnvironment();
  const ImageArray& image = *character->image;
  const RcShape shape = RcMeasureShape(*character);
  const bool passes = RcShapeTestPasses(shape, image.width, settings.small_symbol_width);
  holder->output_count = 0;
  if (!settings.recognize_first) {
    if (!passes) return SetSpecial(outputs, holder, '-', 1000);
    if (shape.middle_blank) return SetSpecial(outputs, holder, '#', 1000);
  }
  RcRunReadcharModel(character, request, context, holder, outputs);
  if (holder->output_count > 0) {
    if (!settings.recognize_first) return;
    for (int32_t i = 0; i < holder->output_count; ++i)
      if (outputs[i].symbol != 0 && std::strchr(settings.symbols, outputs[i].symbol)) return;
    if (!passes) {
      RcFreeOutputImages(outputs, holder);
      return SetSpecial(outputs, holder, '-', 1000);
    }
    if (shape.middle_blank) {
      RcFreeOutputImages(outputs, holder);
      return SetSpecial(outputs, holder, '#', 1000);
    }
    return;
  }
  // The procedure gave nothing: a placeholder by the image's proportions.
  if (image.height > 7 * image.width)
    SetSpecial(outputs, holder, '-', 1000);
  else if (shape.ink_row_percent > 90)
    SetSpecial(outputs, holder, '?', 0);
  else
    SetSpecial(outputs, holder, '#', 1000);
}
