#include "char_models.h"

#include "syntax_check.h"

CmCharModel CmLookupCharacterModel(const CmCharModelSpacing& s, char symbol) {
  for (const CmCharModelRow* r = s.rows; r && r->symbol; ++r)
    if (r->symbol == static_cast<unsigned char>(symbol))
      return {(r->width * 100 + 225) / 450, (r->before * 100 + 225) / 450, (r->after * 100 + 225) / 450};
  return s.missing;
}

namespace {

bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Deviation of a measure from its nominal value, in per cent of the unit width.
int64_t Deviation(int64_t measured, int64_t nominal, int64_t unit) {
  return ((measured - (nominal * unit) / 100) * 100) / unit;
}

}  // namespace

int CmCheckSpacingByModels(const CmCharModelSpacing& s, const CmSyntaxCandidate& c) {
  const int32_t items = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  int64_t width_sum = 0, nominal_sum = 0;
  for (int32_t i = 0; i < items; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      width_sum += b->right - b->left;
      nominal_sum += CmLookupCharacterModel(s, CmItemSymbol(c, i)).width;
    }
  if (nominal_sum <= 0) return 0;
  const int64_t unit = (width_sum * 100) / nominal_sum;
  if (unit <= 0) return 0;
  const CmCharBox* previous = nullptr;
  CmCharModel previous_model{};
  int32_t first_mark = -1;  // the first unboxed item since the previous boxed one
  for (int32_t i = 0; i < items; ++i) {
    const CmCharBox* b = CmItemBox(c, i);
    const CmCharModel m = CmLookupCharacterModel(s, CmItemSymbol(c, i));
    if (!b) {
      if (first_mark < 0) first_mark = i;
      continue;
    }
    if (!Within(Deviation(b->right - b->left, m.width, unit), s.width_low, s.width_high)) return 0;
    if (previous) {
      const int64_t gap = b->left - previous->right;
      if (first_mark < 0) {
        if (!Within(Deviation(gap, previous_model.after + m.before, unit), s.close_low, s.close_high)) return 0;
      } else {
        const CmCharModel u = CmLookupCharacterModel(s, CmItemSymbol(c, first_mark));
        const int64_t nominal = previous_model.after + u.before + u.width + u.after + m.before;
        if (!Within(Deviation(gap, nominal, unit), s.spaced_low, s.spaced_high)) return 0;
      }
    }
    previous = b;
    previous_model = m;
    first_mark = -1;
  }
  return 1;
}

int CmCheckCharacterModels(const CmCharModelSpacing& s, CmSyntaxCandidate* c) {
  if (!CmCheckSpacingByModels(s, *c)) return 0;
  CmWriteReadingBox(c);
  return 1;
}
