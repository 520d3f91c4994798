// Pattern spacing check: the reading's symbols pick a fixed pattern, and its boxes are
// measured against the reading's own unit width W: character widths, the gaps inside a
// group and the wider gaps across marks and between groups.
#include <cstdint>
#include <cstring>

#include "syntax_check.h"

namespace {

int32_t PercentOf(const CmSymbolPercent* table, char symbol) {
  const int32_t code = static_cast<unsigned char>(symbol);
  while (table->symbol != 0 && (table->symbol & 0xFF) != code) ++table;
  return table->percent;
}

struct Measure {
  const CmPatternSpacing& p;
  const CmSyntaxCandidate& c;
  const CmSymbolPercent* units;
  bool wide;  // the wide pass: no narrow allowances in the gaps
  int64_t w = 0;

  int64_t Gap(int32_t a, int32_t b) const {
    return static_cast<int64_t>(CmItemBox(c, b)->left) - CmItemBox(c, a)->right;
  }
  int64_t Narrow(int32_t i) const { return PercentOf(p.narrow, CmItemSymbol(c, i)); }

  // W over the boxed items, marks included; 0 when nothing can be measured.
  bool UnitWidth() {
    int64_t widths = 0, units = 0;
    for (int32_t i = 0; i < c.list_count && i < CM_SYNTAX_MAX_LIST; ++i)
      if (const CmCharBox* b = CmItemBox(c, i)) {
        widths += static_cast<int64_t>(b->right) - b->left;
        units += PercentOf(this->units, CmItemSymbol(c, i));
      }
    if (units <= 0) return false;
    w = widths * 100 / units;
    return w > 0;
  }

  bool Widths() const {
    for (int32_t i = 0; i < c.list_count && i < CM_SYNTAX_MAX_LIST; ++i)
      if (const CmCharBox* b = CmItemBox(c, i)) {
        const int64_t d = (static_cast<int64_t>(b->right) - b->left) - PercentOf(units, CmItemSymbol(c, i)) * w / 100;
        if (d < p.width_low * w / 100 || d > p.width_high * w / 100) return false;
      }
    return true;
  }

  // The close gaps and boundaries, at the nominal scale or at 26/40 of it.
  bool Gaps(const CmPatternLayout& l, bool scaled) const {
    for (int32_t k = 0; k < l.close_count; ++k) {
      const int32_t a = l.close[k][0], b = l.close[k][1];
      const int64_t allowance = wide ? 0 : Narrow(a) + Narrow(b);
      const int64_t e = scaled ? allowance * w * 26 / 4000 : allowance * w / 100;
      const int64_t g = Gap(a, b);
      if (g < e + p.close_low * w / 100 || g > e + p.close_high * w / 100) return false;
    }
    for (int32_t k = 0; k < l.boundary_count; ++k) {
      const CmSpacingBoundary& s = l.boundaries[k];
      const int64_t allowance = wide ? 0 : Narrow(s.a) + Narrow(s.b);
      const int64_t g = Gap(s.a, s.b);
      const int64_t low = scaled ? (65 + allowance) * w * 26 / 4000 : (s.low + allowance) * w / 100;
      const int64_t high = scaled ? (149 + allowance) * w * 26 / 4000 : (s.high + allowance) * w / 100;
      if (g < low || g > high) return false;
    }
    return Symmetric(l);
  }

  // The two boundaries of a layout alike within the symmetry limit.
  bool Symmetric(const CmPatternLayout& l) const {
    if (p.symmetry <= 0 || l.boundary_count < 2) return true;
    const CmSpacingBoundary& a = l.boundaries[0];
    const CmSpacingBoundary& b = l.boundaries[1];
    int64_t allowance = Narrow(a.a) + Narrow(a.b);
    if (!wide) allowance += Narrow(b.a) + Narrow(b.b);
    const int64_t d = Gap(a.a, a.b) - Gap(b.a, b.b);
    return (d < 0 ? -d : d) <= (p.symmetry + allowance) * w / 100;
  }
};

// Every item the layout measures a gap at must carry its own box.
bool Boxed(const CmSyntaxCandidate& c, const CmPatternLayout& l) {
  for (int32_t k = 0; k < l.close_count; ++k)
    if (!CmItemBox(c, l.close[k][0]) || !CmItemBox(c, l.close[k][1])) return false;
  for (int32_t k = 0; k < l.boundary_count; ++k)
    if (!CmItemBox(c, l.boundaries[k].a) || !CmItemBox(c, l.boundaries[k].b)) return false;
  return true;
}

int CheckLayout(const CmPatternSpacing& p, const CmSyntaxCandidate& c, const CmPatternLayout& l) {
  const bool fits = CmForEachAlternative(l.patterns, [&](const char* alternative, int32_t length) {
    char pattern[CM_SYNTAX_MAX_LIST + 1];
    if (length > CM_SYNTAX_MAX_LIST) return false;
    std::memcpy(pattern, alternative, static_cast<size_t>(length));
    pattern[length] = '\0';
    return CmMatchMarkedPattern(c, pattern) == 1;
  });
  if (!fits || !Boxed(c, l)) return 0;
  Measure m{p, c, p.units, false};
  if (l.second_try == 2) {
    // Any misfit of the first pass hands the reading to the wide pass.
    if (m.UnitWidth() && m.Widths() && m.Gaps(l, false)) return 1;
    if (!p.wide_units) return 0;
    Measure wide{p, c, p.wide_units, true};
    return wide.UnitWidth() && wide.Widths() && wide.Gaps(l, false) ? 1 : 0;
  }
  if (!m.UnitWidth() || !m.Widths()) return 0;
  if (m.Gaps(l, false)) return 1;
  return l.second_try == 1 && m.Gaps(l, true) ? 1 : 0;
}

}  // namespace

int CmCheckSyntaxPatternSpacing(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  const CmPatternSpacing* p = desc.syntax.pattern_spacing;
  const CmPlateArea* area = CmCandidateArea(*c);
  if (!p || !area) return 0;
  const bool checked = p->one_line_areas_only ? area->two_lines == 2 : !(p->one_line_only && area->two_lines == 1);
  if (checked) {
    bool passed = false;
    for (int32_t k = 0; k < p->layout_count && !passed; ++k) passed = CheckLayout(*p, *c, p->layouts[k]) == 1;
    if (!passed) return 0;
  }
  CmWriteReadingBox(c);
  return 1;
}
