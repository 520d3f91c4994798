#include "char_models.h"

#include <cstring>

#include "syntax_check.h"

CmCharModel CmLookupCharacterModel(const CmCharModelSpacing& s, char symbol) {
  for (const CmCharModelRow* r = s.rows; r && r->symbol; ++r)
    if (r->symbol == static_cast<unsigned char>(symbol)) {
      if (s.sum_in_tenths) return {r->width, r->before, r->after};
      return {(r->width * 100 + 225) / 450, (r->before * 100 + 225) / 450, (r->after * 100 + 225) / 450};
    }
  return s.missing;
}

namespace {

// Deviation of a measure from its nominal value, in per cent of the unit width.
int64_t Deviation(int64_t measured, int64_t nominal, int64_t unit) {
  return ((measured - (nominal * unit) / 100) * 100) / unit;
}

// The deviations of a measure one box error below and one above what was measured.
struct Spread {
  int64_t down, up;
};

Spread DeviationSpread(int64_t measured, int64_t nominal, int64_t unit, int64_t error) {
  return {Deviation(measured - error, nominal, unit), Deviation(measured + error, nominal, unit)};
}

// Some value within the box error of the measure lies in the range.
bool Within(const Spread& v, int64_t low, int64_t high) { return low <= high && v.down <= high && v.up >= low; }

// The deviations of one reading, in list order.
struct Measures {
  Spread widths[CM_SYNTAX_MAX_LIST];
  Spread close[CM_SYNTAX_MAX_LIST];
  Spread spaced[CM_SYNTAX_MAX_LIST];
  int32_t width_count = 0, close_count = 0, spaced_count = 0;
  char layout[CM_SYNTAX_MAX_LIST + 1] = {};
  char symbols[CM_SYNTAX_MAX_LIST + 1] = {};
};

// False when the reading cannot be measured.
bool Measure(const CmCharModelSpacing& s, const CmSyntaxCandidate& c, Measures* m) {
  const int32_t items = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  // A nominal value in per cent of 450: a sum of 1/10-mm values converted once, or a
  // sum of per-cent values.
  auto percent = [&](int64_t v) { return s.sum_in_tenths ? (v * 100) / 450 : v; };
  int64_t width_sum = 0, nominal_sum = 0;
  for (int32_t i = 0; i < items; ++i) {
    const char symbol = CmItemSymbol(c, i);
    const CmCharBox* b = CmItemBox(c, i);
    m->symbols[i] = symbol;
    m->layout[i] = !b ? symbol : (symbol >= '0' && symbol <= '9') ? 'd' : 'l';
    if (b) {
      width_sum += static_cast<int64_t>(b->right) - b->left;
      nominal_sum += percent(CmLookupCharacterModel(s, symbol).width);
    }
  }
  if (nominal_sum <= 0) return false;
  const int64_t unit = (width_sum * 100) / nominal_sum;
  if (unit <= 0) return false;
  const int64_t error = CmBoxError(c);
  const CmCharBox* previous = nullptr;
  CmCharModel previous_model{};
  int32_t first_mark = -1;  // the first unboxed item since the previous boxed one
  for (int32_t i = 0; i < items; ++i) {
    const CmCharBox* b = CmItemBox(c, i);
    const CmCharModel model = CmLookupCharacterModel(s, CmItemSymbol(c, i));
    if (!b) {
      if (first_mark < 0) first_mark = i;
      continue;
    }
    m->widths[m->width_count++] = DeviationSpread(static_cast<int64_t>(b->right) - b->left, percent(model.width), unit, error);
    // Across a line break of a two-line plate there is no gap to measure.
    if (previous && !CmStartsLowerLine(*previous, *b)) {
      const int64_t gap = static_cast<int64_t>(b->left) - previous->right;
      if (first_mark < 0) {
        m->close[m->close_count++] = DeviationSpread(gap, percent(previous_model.after + model.before), unit, error);
      } else {
        const CmCharModel u = CmLookupCharacterModel(s, CmItemSymbol(c, first_mark));
        m->spaced[m->spaced_count++] =
            DeviationSpread(gap, percent(previous_model.after + u.before + u.width + u.after + model.before), unit, error);
      }
    }
    previous = b;
    previous_model = model;
    first_mark = -1;
  }
  return true;
}

bool AllWithin(const Spread* v, int32_t n, int64_t low, int64_t high) {
  for (int32_t i = 0; i < n; ++i)
    if (!Within(v[i], low, high)) return false;
  return true;
}

}  // namespace

int CmCheckSpacingByModels(const CmCharModelSpacing& s, const CmSyntaxCandidate& c) {
  Measures m;
  if (!Measure(s, c, &m)) return 0;
  if (AllWithin(m.widths, m.width_count, s.width_low, s.width_high) &&
      AllWithin(m.close, m.close_count, s.close_low, s.close_high) &&
      AllWithin(m.spaced, m.spaced_count, s.spaced_low, s.spaced_high))
    return 1;
  if (s.compressed_layout && std::strcmp(m.layout, s.compressed_layout) == 0 &&
      AllWithin(m.close, m.close_count, INT32_MIN, s.compressed_close_high) &&
      AllWithin(m.spaced, m.spaced_count, s.compressed_spaced_low, s.compressed_spaced_high))
    return 1;
  if (s.passing_text && *s.passing_text && std::strstr(m.symbols, s.passing_text)) return 1;
  return 0;
}

int CmCheckCharacterModels(const CmCharModelSpacing& s, CmSyntaxCandidate* c) {
  if (!CmCheckSpacingByModels(s, *c)) return 0;
  CmWriteReadingBox(c);
  return 1;
}
