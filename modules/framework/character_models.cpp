// Character-model spacing check: every symbol has a nominal width and spaces; the
// reading's unit width W comes from its own boxes, and every width, every gap of
// neighbouring boxed items and every gap across unboxed items must lie within a
// tolerance of what the models predict.
#include <cstdint>

#include "syntax_check.h"

namespace {

const CmSpacingEntry& ModelOf(const CmSpacingEntry* table, char symbol) {
  const int32_t code = static_cast<unsigned char>(symbol);
  while (table->symbol != 0 && (table->symbol & 0xFF) != code) ++table;
  return *table;
}

}  // namespace

int CmCheckReadingSpacing(const CmCharacterModels& models, const CmSyntaxCandidate& c) {
  const int32_t n = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  const int64_t unit = models.unit > 0 ? models.unit : 100;
  // Nominal values in per cent of a standard character.
  auto nominal = [&](int64_t value) { return value * 100 / unit; };
  int64_t widths = 0, nominal_widths = 0;
  for (int32_t i = 0; i < n; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      widths += static_cast<int64_t>(b->right) - b->left;
      nominal_widths += nominal(ModelOf(models.table, CmItemSymbol(c, i)).width);
    }
  // No boxes, or models of no width: nothing to measure W by, and no division by it.
  if (nominal_widths <= 0) return 0;
  const int64_t w = widths * 100 / nominal_widths;
  if (w <= 0) return 0;
  const int64_t error = CmBoxError(c);
  auto within = [&](int64_t measured, int64_t nominal_value, int64_t tolerance) {
    return CmWithinBoxError(measured, error, -tolerance, tolerance,
                            [&](int64_t m) { return (m - nominal_value * w / 100) * 100 / w; });
  };
  int32_t previous = -1, first_unboxed = -1;
  for (int32_t i = 0; i < n; ++i) {
    const CmCharBox* b = CmItemBox(c, i);
    if (!b) {
      if (previous >= 0 && first_unboxed < 0) first_unboxed = i;
      continue;
    }
    const CmSpacingEntry& m = ModelOf(models.table, CmItemSymbol(c, i));
    if (!within(static_cast<int64_t>(b->right) - b->left, nominal(m.width), models.width_tolerance)) return 0;
    // Across a line break of a two-line plate there is no gap to measure.
    if (previous >= 0 && !CmStartsLowerLine(*CmItemBox(c, previous), *b)) {
      const CmSpacingEntry& a = ModelOf(models.table, CmItemSymbol(c, previous));
      const int64_t gap = static_cast<int64_t>(b->left) - CmItemBox(c, previous)->right;
      // Each model value converted on its own, then the nominal gap is their sum; or
      // the sum converted once.
      if (first_unboxed < 0) {
        const int64_t close = models.sum_first ? nominal(a.after + m.before) : nominal(a.after) + nominal(m.before);
        if (!within(gap, close, models.close_tolerance)) return 0;
      } else {
        const CmSpacingEntry& u = ModelOf(models.table, CmItemSymbol(c, first_unboxed));
        const int64_t across =
            models.sum_first ? nominal(a.after + u.before + u.width + u.after + m.before)
                             : nominal(a.after) + nominal(u.before) + nominal(u.width) + nominal(u.after) + nominal(m.before);
        if (!within(gap, across, models.spaced_tolerance)) return 0;
      }
    }
    previous = i;
    first_unboxed = -1;
  }
  return 1;
}

namespace {

// The fixed format measured with the table's models; with `one_as_digit` every '1' takes the
// model of '0'.
int CheckFixed(const CmCharacterModels& models, const CmSyntaxCandidate& c, bool one_as_digit) {
  const CmFixedLayout* f = models.fixed;
  const int32_t n = c.list_count;  // the pattern's length, at most the list limit
  auto model = [&](char symbol) -> const CmSpacingEntry& {
    return ModelOf(models.table, one_as_digit && symbol == '1' ? '0' : symbol);
  };
  const int64_t unit = models.unit > 0 ? models.unit : 100;
  auto nominal = [&](int64_t value) { return value * 100 / unit; };
  int64_t widths = 0, nominal_widths = 0;
  for (int32_t i = 0; i < n; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      widths += static_cast<int64_t>(b->right) - b->left;
      nominal_widths += nominal(model(CmItemSymbol(c, i)).width);
    }
  if (nominal_widths <= 0) return 0;
  const int64_t w = widths * 100 / nominal_widths;
  if (w <= 0) return 0;
  const int64_t low = (-static_cast<int64_t>(f->percent) * w) / 100, high = (f->percent * w) / 100;
  const int64_t error = CmBoxError(c);
  auto fits = [&](int64_t measured, int64_t nominal_value) {
    return CmWithinBoxError(measured, error, low, high, [&](int64_t m) { return m - nominal_value * w / 100; });
  };
  for (int32_t i = 0; i < n; ++i)
    if (const CmCharBox* b = CmItemBox(c, i))
      if (!fits(static_cast<int64_t>(b->right) - b->left, nominal(model(CmItemSymbol(c, i)).width)))
        return 0;
  // A pair whose character has no box cannot be measured: the reading is dropped.
  auto pair = [&](int32_t i, int32_t j, const CmSpacingEntry* mark) {
    if (i < 0 || j < 0 || i >= n || j >= n) return false;
    const CmCharBox* a = CmItemBox(c, i);
    const CmCharBox* b = CmItemBox(c, j);
    if (!a || !b) return false;
    int64_t value = model(CmItemSymbol(c, i)).after + model(CmItemSymbol(c, j)).before;
    if (mark) value += mark->before + mark->width + mark->after;
    return fits(static_cast<int64_t>(b->left) - a->right, nominal(value));
  };
  for (int32_t k = 0; k < f->close_count && k < 8; ++k)
    if (!pair(f->close[k][0], f->close[k][1], nullptr)) return 0;
  for (int32_t k = 0; k < f->spaced_count && k < 4; ++k) {
    const int32_t m = f->spaced[k][1];
    if (m < 0 || m >= n) return 0;
    if (!pair(f->spaced[k][0], f->spaced[k][2], &model(CmItemSymbol(c, m)))) return 0;
  }
  return 1;
}

}  // namespace

// A '1' drawn as a bare stroke stands in a cell of its own (wide spaces about a narrow
// width); a '1' spaced like the other digits is measured once more with the digits' model.
int CmCheckFixedLayout(const CmCharacterModels& models, const CmSyntaxCandidate& c) {
  const CmFixedLayout* f = models.fixed;
  if (!f || !CmMatchMarkedPattern(c, f->pattern)) return 0;
  if (CheckFixed(models, c, false)) return 1;
  bool one = false;
  for (int32_t i = 0; i < c.list_count && !one; ++i) one = CmItemSymbol(c, i) == '1' && CmItemBox(c, i);
  return one && CheckFixed(models, c, true) ? 1 : 0;
}

int CmCheckSyntaxCharacterModels(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  if (!desc.syntax.character_models) return 0;
  const CmCharacterModels& models = *desc.syntax.character_models;
  if (!(models.fixed ? CmCheckFixedLayout(models, *c) : CmCheckReadingSpacing(models, *c))) return 0;
  CmWriteReadingBox(c);
  return 1;
}
