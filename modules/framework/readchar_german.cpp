/*
 * Classifies a character, matches templates for the best symbol and decides whether a U, A or O
 * shape carries umlaut dots. Step 1 copies the best class into the alternatives and step 2 lays
 * match data over them, so each entry combines neural and template values. The dots are judged
 * from the image height relative to the reference height or, outside the accepted band, from blank
 * rows in the upper part of the image. If dots are found, a single umlaut is output; otherwise the
 * candidates go out, possibly with one umlaut variant added.
 */
#include "readchar_german.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "readchar.h"
#include "readchar_partner.h"

namespace {

constexpr int32_t kMatchCount = 4;
constexpr int32_t kFilled = 4;  // alternatives step 1 fills with the best class

// The test's constants are single-precision values used in double arithmetic.
constexpr double kLow = 0.7f;
constexpr double kCentre = 0.8f;
constexpr double kHigh = 0.85f;
constexpr double kTop = 0.9f;

int32_t CandidateCount(const CmReadcharResult& r) {
  const int32_t n = r.candidate_count < 0 ? 0 : r.candidate_count;
  return n > kMatchCount ? kMatchCount : n > CM_READCHAR_MAX_CANDIDATES ? CM_READCHAR_MAX_CANDIDATES : n;
}

// The engine's index of the font named CODE ":" id, or 0 when the module has no such font.
int32_t FontSlot(const CmModuleDesc& desc, const CmModuleState& state, const char* id) {
  const size_t code = std::strlen(desc.readchar.code ? desc.readchar.code : "");
  for (int32_t i = 0; i < desc.readchar.font_count && i < state.readchar.font_count; ++i) {
    const char* name = desc.readchar.font_names[i];
    // The length test comes first so that name[code] lies inside the name. With a code of two
    // characters, "AB:FE_E" has its colon at index 2, and "FE_E" is compared with id.
    if (name && std::strlen(name) > code && name[code] == ':' && std::strcmp(name + code + 1, id) == 0)
      return state.font_slots[i];
  }
  return 0;
}

bool Pixel(const CmImageArray& image, int x, int y) {
  // Outside the image the nearest edge pixel stands.
  x = x < 0 ? 0 : x >= image.width ? image.width - 1 : x;
  y = y < 0 ? 0 : y >= image.height ? image.height - 1 : y;
  return image.grey8[y][x] == 0;
}

}  // namespace

// The 0 doubles as the answer that a symbol cannot carry dots, and step 2 filters candidates by
// it. '0' and 'Q' count as O shapes.
char CmUmlautOf(char symbol) {
  switch (symbol) {
    case 'U': return static_cast<char>(0xDC);
    case 'A': return static_cast<char>(0xC4);
    case 'O':
    case '0':
    case 'Q': return static_cast<char>(0xD6);
    default: return 0;
  }
}

// *t is written only when a blank row is found, so the caller must set it beforehand.
int CmUmlautGapRows(const CmImageArray& image, int32_t reference_height, double* t) {
  const int w = image.width, h = image.height;
  if (!image.grey8 || w <= 0 || h <= 0 || reference_height == 0) return 0;
  const int hi = static_cast<int>(std::floor(h - kLow * h));
  // For h = 40 the scan runs from row 12 to row 5: 0.85f lies slightly above 0.85, so 40 -
  // 34.000001 floors to 5, not 6.
  const int lo = static_cast<int>(std::floor(h - kHigh * h));
  // Opening of the ink: a pixel stays ink where a whole 3 x 3 square of ink covers it.
  // Only the scanned rows and their neighbours are needed.
  const int from = lo - 1 < 0 ? 0 : lo - 1, to = hi + 1 >= h ? h - 1 : hi + 1;
  std::vector<uint8_t> eroded(static_cast<size_t>(w) * h, 0);
  for (int y = from; y <= to; ++y)
    for (int x = 0; x < w; ++x) {
      bool all = true;
      for (int dy = -1; dy <= 1 && all; ++dy)
        for (int dx = -1; dx <= 1 && all; ++dx) all = Pixel(image, x + dx, y + dy);
      eroded[static_cast<size_t>(y) * w + x] = all;
    }
  // Dilation of the eroded ink, the second half of the opening. A lone dark pixel has vanished by
  // now, so it does not stop a row from counting as blank.
  auto opened_ink = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int yy = y + dy, xx = x + dx;
        if (yy >= 0 && yy < h && xx >= 0 && xx < w && eroded[static_cast<size_t>(yy) * w + xx]) return true;
      }
    return false;
  };
  int blank_rows = 0;
  for (int j = hi; j >= lo; --j) {
    if (j < 0 || j >= h) continue;
    bool blank = true;
    for (int x = 0; x < w && blank; ++x) blank = !opened_ink(x, j);
    if (!blank) continue;
    ++blank_rows;
    // Later rows overwrite *t. With h = 50, a reference height of 40 and blank rows 15 and 14, row
    // 14 decides: q = 36 / 40 = 0.9, and *t is about 0.9 - 0.1 = 0.8.
    const float q = static_cast<float>(h - j) / static_cast<float>(reference_height);
    *t = kTop - std::fabs(q - kCentre);
  }
  return blank_rows;
}

int CmReadcharGerman(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s,
                     CmCharContext* context, CmReadcharRequest* request) {
  switch (s->step) {
    case 0:
      return CmReadcharAskNeural(desc, desc.readchar.neural_count, s, request);
    case 1: {
      const CmReadcharResult& result = request->results[0];
      if (CmReadcharClassCount(result) < 1)
        return CmReadcharNothing(s, request);
      const CmReadcharOperation neural = request->operations[0];
      const CmNeuralCandidate best = result.classes[0];
      for (int32_t k = 0; k < kFilled; ++k) CmReadcharClassCopy(&s->alternatives[k], neural, best);
      s->alternative_count = kFilled;
      CmReadcharOperation& op = request->operations[0];
      op.kind = CM_READCHAR_MATCH;
      op.count = kMatchCount;
      CmCopyName(op.font_model_code, sizeof op.font_model_code, desc.font_model ? desc.font_model->code : desc.code);
      CmCopyName(op.range_set, sizeof op.range_set, "DEFAULT_RANGES");
      char set[CM_CHARACTER_SET_SIZE];
      if (best.symbol == 'O' || best.symbol == '0')
        std::snprintf(set, sizeof set, "Set_O0");
      else
        std::snprintf(set, sizeof set, "Set_%c", best.symbol);
      CmCopyName(op.character_set, sizeof op.character_set, set);
      // A list too long for the field is sent empty: it names every typeface of the model anyway.
      const char* list = desc.readchar.font_list ? desc.readchar.font_list : "";
      CmCopyName(op.font_list, sizeof op.font_list, std::strlen(list) < sizeof op.font_list ? list : "");
      request->operation_count = 1;
      s->step = 2;
      return 0;
    }
    case 2: {
      CmReadcharOperation& op = request->operations[0];
      const CmReadcharResult& result = request->results[0];
      const int32_t candidates = CandidateCount(result);
      const int32_t r = context ? context->reference_height : 0;
      const CmImageArray* image = context ? context->image : nullptr;
      const int32_t h = image ? image->height : 0;
      bool taken = false;
      for (int32_t i = 0; i < candidates && r != 0; ++i) {
        const char symbol = result.candidates[i].symbol;
        if (!CmUmlautOf(symbol)) continue;
        const float ratio = static_cast<float>(h) / static_cast<float>(r);
        double t = 0;
        bool dots = false;
        // An image of 40 rows against a reference of 50 has ratio 0.8 and passes with t of about
        // 0.9, without a look at its pixels. At 60 rows the ratio is 1.2, and two blank rows are
        // required.
        if (ratio > kLow && ratio < kHigh) {
          t = kTop - std::fabs(ratio - kCentre);
          dots = true;
        } else if (image) {
          dots = CmUmlautGapRows(*image, r, &t) >= 2;
        }
        if (!dots) continue;
        const char u = CmUmlautOf(symbol);
        CmReadcharAlternative& a = s->alternatives[0];
        CmReadcharCandidateCopy(&a, op, result, 0);
        a.match.score = static_cast<float>((a.match.score + t) * 0.5);
        // The factor 1000 brings t to the scale of the neural score kept from step 1. The cast
        // truncates: t = 0.9f and a score of 700 give 799.99999, stored as 799.
        a.score = static_cast<int32_t>((t * 1000 + a.score) * 0.5);
        a.match.symbol = u;
        a.symbol = u;
        s->alternative_count = 1;
        taken = true;
        break;
      }
      if (!taken) {
        int32_t n = 0;
        bool added = false;
        const bool short_image = r != 0 && static_cast<float>(h) / static_cast<float>(r) < 0.9;
        for (int32_t i = 0; i < candidates && n < kFilled; ++i) {
          CmReadcharCandidateCopy(&s->alternatives[n], op, result, i);
          const char u = CmUmlautOf(result.candidates[i].symbol);
          // The variant takes an extra slot, so n must be below 3 to stay within kFilled. The
          // candidates O, 0, Q, U come out as O, O umlaut, 0, Q, and U is dropped.
          if (short_image && !added && n < 3 && u) {
            ++n;
            CmReadcharCandidateCopy(&s->alternatives[n], op, result, i);
            s->alternatives[n].match.symbol = u;
            added = true;
          }
          ++n;
        }
        s->alternative_count = n;
      }
      const int32_t fe_e = FontSlot(desc, state, "FE_E"), fe_m = FontSlot(desc, state, "FE_M");
      for (int32_t k = 0; k < s->alternative_count; ++k) {
        CmReadcharAlternative& a = s->alternatives[k];
        // An even template number selects the font FE_E, an odd one FE_M.
        a.font_index = a.match.template_number % 2 == 0 ? fe_e : fe_m;
        a.output_symbol = a.match.symbol;
        a.output_score = a.score;
      }
      return CmReadcharHandOut(CM_READCHAR_OUTPUT_VERIFIED, s, request);
    }
    default:
      return CmReadcharFinished(request);
  }
}
