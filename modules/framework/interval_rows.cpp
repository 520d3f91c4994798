// Interval layout rows: the first row whose patterns fit the reading's symbols; W from the
// box widths over the model widths; every centre distance of consecutive boxed items must
// lie in the interval its two characters (and a mark between them) give. Row 0 is for
// one-line plate areas, the others for two-line ones.
#include <cstdint>

#include "syntax_check.h"

namespace {

const CmIntervalEntry& EntryOf(const CmIntervalEntry* table, char symbol) {
  const int32_t code = static_cast<unsigned char>(symbol);
  while (table->symbol != 0 && (table->symbol & 0xFF) != code) ++table;
  return *table;
}

int64_t Centre(const CmCharBox& b) { return (static_cast<int64_t>(b.left) + b.right) / 2; }

int32_t FindIntervalRow(const CmModuleDesc& desc, const CmSyntaxCandidate& c) {
  const int32_t n = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  char text[CM_SYNTAX_MAX_LIST + 1];
  int32_t has_box[CM_SYNTAX_MAX_LIST];
  for (int32_t i = 0; i < n; ++i) {
    text[i] = CmItemSymbol(c, i);
    has_box[i] = CmItemBox(c, i) != nullptr;
  }
  text[n] = '\0';
  for (int32_t r = 0; desc.syntax.interval_rows[r].patterns; ++r)
    if (CmForEachAlternative(desc.syntax.interval_rows[r].patterns, [&](const char* alternative, int32_t length) {
          return CmMatchSyntaxPattern(text, has_box, alternative, length) == 1;
        }))
      return r;
  return -1;
}

}  // namespace

int CmCheckIntervalRow(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t row) {
  const CmPlateArea* area = CmCandidateArea(c);
  if (!area) return 0;
  // One-line areas take row 0 only, two-line areas every row but 0.
  if ((area->two_lines == 2 && row != 0) || (area->two_lines == 1 && row == 0)) return 0;
  const CmIntervalEntry* table = desc.syntax.interval_rows[row].table;
  const int32_t n = c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  int64_t widths = 0, model_widths = 0;
  for (int32_t i = 0; i < n; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      widths += static_cast<int64_t>(b->right) - b->left;
      model_widths += EntryOf(table, CmItemSymbol(c, i)).width;
    }
  if (model_widths <= 0) return 0;  // nothing to measure W by
  // W = widths x 100 / model widths, kept as that fraction: with model widths of 4400 a
  // whole-number W of 30 to 40 is off by up to 3 % of every bound.
  const int64_t error = CmBoxError(c);
  int32_t a = -1, unboxed = -1;
  for (int32_t i = 0; i < n; ++i) {
    const CmCharBox* box = CmItemBox(c, i);
    if (!box) {
      if (a >= 0) unboxed = i;
      continue;
    }
    if (a >= 0) {
      const CmIntervalEntry& ea = EntryOf(table, CmItemSymbol(c, a));
      const CmIntervalEntry& eb = EntryOf(table, CmItemSymbol(c, i));
      int64_t d = ea.after + (static_cast<int64_t>(ea.width) + eb.width) / 2 + eb.before;
      int64_t low = ea.low / 2 + eb.low / 2, high = ea.high / 2 + eb.high / 2;
      if (unboxed >= 0) {
        const CmIntervalEntry& eu = EntryOf(table, CmItemSymbol(c, unboxed));
        d += static_cast<int64_t>(eu.before) + eu.width + eu.after;
        low += eu.low;
        high += eu.high;
      }
      // W x (D + H) leaves 32 bits on wide plates and across a row break: 64-bit products.
      const int64_t lower = widths * (d + low) / model_widths, upper = widths * (d + high) / model_widths;
      const int64_t measured = Centre(*box) - Centre(*CmItemBox(c, a));
      if (!CmWithinBoxError(measured, error, lower, upper, [](int64_t x) { return x; })) return 0;
    }
    a = i;
    unboxed = -1;
  }
  return 1;
}

int CmCheckSyntaxIntervalRows(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  if (!desc.syntax.interval_rows) return 0;
  const int32_t row = FindIntervalRow(desc, *c);
  if (row < 0 || !CmCheckIntervalRow(desc, *c, row)) return 0;
  CmWriteReadingBox(c);
  return 1;
}
