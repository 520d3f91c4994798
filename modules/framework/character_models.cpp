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
  auto within = [&](int64_t measured, int64_t nominal_value, int64_t tolerance) {
    const int64_t d = (measured - nominal_value * w / 100) * 100 / w;
    return d >= -tolerance && d <= tolerance;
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
    if (previous >= 0) {
      const CmSpacingEntry& a = ModelOf(models.table, CmItemSymbol(c, previous));
      const int64_t gap = static_cast<int64_t>(b->left) - CmItemBox(c, previous)->right;
      // Each model value is converted on its own, then the nominal gap is their sum.
      if (first_unboxed < 0) {
        if (!within(gap, nominal(a.after) + nominal(m.before), models.close_tolerance)) return 0;
      } else {
        const CmSpacingEntry& u = ModelOf(models.table, CmItemSymbol(c, first_unboxed));
        const int64_t across = nominal(a.after) + nominal(u.before) + nominal(u.width) + nominal(u.after) + nominal(m.before);
        if (!within(gap, across, models.spaced_tolerance)) return 0;
      }
    }
    previous = i;
    first_unboxed = -1;
  }
  return 1;
}

int CmCheckSyntaxCharacterModels(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  if (!desc.syntax.character_models || !CmCheckReadingSpacing(*desc.syntax.character_models, *c)) return 0;
  CmWriteReadingBox(c);
  return 1;
}
