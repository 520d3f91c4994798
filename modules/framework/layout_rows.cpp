// Layout-row check: the reading's layout text picks the first row that holds it,
// the unit width W comes from the reading's span over its nominal span, and the
// centre distance of every pair of consecutive boxed items is compared with the
// row's character models.
#include <cstring>

#include "syntax_check.h"

namespace {

const CmSpacingEntry& EntryOf(const CmSpacingEntry* table, char symbol) {
  const int32_t code = static_cast<unsigned char>(symbol);
  while (table->symbol != 0 && (table->symbol & 0xFF) != code) ++table;
  return *table;
}

int32_t Centre(const CmCharBox& b) { return (b.left + b.right) / 2; }

// b starts another text line than a: its vertical centre lies outside a's rows.
bool LineBreak(const CmCharBox& a, const CmCharBox& b) {
  const int64_t middle = (static_cast<int64_t>(b.top) + b.bottom) / 2;
  return middle > a.bottom || middle < a.top;
}

}  // namespace

int64_t CmBoxError(const CmSyntaxCandidate& c) {
  const CmPlateArea* area = CmCandidateArea(c);
  return area && area->context0 > 0 ? area->context0 : 0;
}

int CmFindLayoutRow(const CmModuleDesc& desc, const CmSyntaxCandidate& c) {
  char layout[CM_SYNTAX_MAX_LIST + 1];
  const int32_t n = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  if (desc.syntax.rows_by_pattern) {
    // The symbols themselves against the patterns: 'd', 'l' and 'x' fit boxed items only.
    char text[CM_SYNTAX_MAX_LIST + 1];
    int32_t has_box[CM_SYNTAX_MAX_LIST];
    for (int32_t i = 0; i < n; ++i) {
      text[i] = CmItemSymbol(c, i);
      has_box[i] = CmItemBox(c, i) != nullptr;
    }
    text[n] = '\0';
    for (int32_t r = 0; desc.syntax.layout_rows && desc.syntax.layout_rows[r].patterns; ++r)
      if (CmForEachAlternative(desc.syntax.layout_rows[r].patterns, [&](const char* alternative, int32_t length) {
            return CmMatchSyntaxPattern(text, has_box, alternative, length) == 1;
          }))
        return r;
    return -1;
  }
  for (int32_t i = 0; i < n; ++i) {
    const char s = CmItemSymbol(c, i);
    layout[i] = !CmItemBox(c, i) ? s : (s >= '0' && s <= '9') ? 'd' : 'l';
  }
  for (int32_t r = 0; desc.syntax.layout_rows && desc.syntax.layout_rows[r].patterns; ++r)
    if (CmForEachAlternative(desc.syntax.layout_rows[r].patterns, [&](const char* alternative, int32_t length) {
          return length == n && std::memcmp(alternative, layout, n) == 0;
        }))
      return r;
  return -1;
}

int CmMeasureRowSpacing(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t row, CmRowSpacing* out) {
  const CmSpacingEntry* table = desc.syntax.layout_rows[row].table;
  const int32_t n = c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  if (n < 1) return 0;
  int32_t first = CmItemBox(c, 0) ? 0 : 1;
  int32_t last = CmItemBox(c, n - 1) ? n - 1 : n - 2;
  // The span needs boxes at both ends; a reading without them cannot be measured.
  if (first > last || !CmItemBox(c, first) || !CmItemBox(c, last)) return 0;
  // The span runs over each text line on its own: a plate of two lines adds the spans of
  // its lines, and the marks at the line break belong to neither.
  int64_t span = 0, nominal_span = 0;
  for (int32_t start = first; start <= last;) {
    int32_t end = start;
    for (int32_t i = start + 1; i <= last; ++i) {
      const CmCharBox* box = CmItemBox(c, i);
      if (!box) continue;
      if (LineBreak(*CmItemBox(c, end), *box)) break;
      end = i;
    }
    span += static_cast<int64_t>(CmItemBox(c, end)->right) - CmItemBox(c, start)->left;
    for (int32_t i = start; i <= end; ++i) {
      const CmSpacingEntry& e = EntryOf(table, CmItemSymbol(c, i));
      nominal_span += e.width;
      if (i > start) nominal_span += e.before;
      if (i < end) nominal_span += e.after;
    }
    start = end + 1;
    while (start <= last && !CmItemBox(c, start)) ++start;
  }
  if (nominal_span <= 0) return 0;
  // W is the fraction span x 100 / nominal span. Rounded to a whole number it is off by up
  // to one unit in W, 2 % of every nominal distance at a typical W of 40 to 60, so the
  // nominal distances and the deviations use the exact fraction; the whole-number W is
  // what the module rules read.
  const int64_t w = span * 100 / nominal_span;
  if (w <= 0) return 0;
  out->unit_width = static_cast<int32_t>(w);
  out->pair_count = 0;
  // A centre distance is off by up to a pixel: that pixel in model units, rounded up.
  out->box_error = static_cast<int32_t>((CmBoxError(c) * nominal_span + span - 1) / span);
  int32_t a = -1, unboxed = -1;
  for (int32_t i = 0; i < n; ++i) {
    const CmCharBox* box = CmItemBox(c, i);
    if (!box) {
      if (a >= 0) unboxed = i;
      continue;
    }
    if (a >= 0 && !LineBreak(*CmItemBox(c, a), *box)) {
      const CmSpacingEntry& ea = EntryOf(table, CmItemSymbol(c, a));
      const CmSpacingEntry& eb = EntryOf(table, CmItemSymbol(c, i));
      int64_t distance = ea.after + (ea.width + eb.width) / 2 + eb.before;
      if (unboxed >= 0) {
        const CmSpacingEntry& eu = EntryOf(table, CmItemSymbol(c, unboxed));
        distance += eu.before + eu.width + eu.after;
      }
      const int32_t k = out->pair_count++;
      out->measured[k] = Centre(*box) - Centre(*CmItemBox(c, a));
      out->nominal[k] = static_cast<int32_t>(distance * span / nominal_span);
      out->deviation[k] =
          static_cast<int32_t>((static_cast<int64_t>(out->measured[k]) - out->nominal[k]) * nominal_span / span);
    }
    a = i;
    unboxed = -1;
  }
  out->last_symbol = CmItemSymbol(c, last);
  return 1;
}

int CmCheckSyntaxLayoutRows(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  const int32_t row = CmFindLayoutRow(desc, *c);
  if (row < 0) return 0;
  CmRowSpacing spacing;
  const int32_t polarity = desc.syntax.layout_rows[row].polarity_class;
  const CmPlateArea* area = CmCandidateArea(*c);
  if ((polarity == 1 || polarity == 2) && (!area || area->polarity_class != polarity)) return 0;
  if (!CmMeasureRowSpacing(desc, *c, row, &spacing)) return 0;
  if (desc.syntax.spacing_rule) {
    if (!desc.syntax.spacing_rule(row, spacing)) return 0;
  } else {
    const int32_t high = desc.syntax.pair_tolerance;
    const int32_t low = desc.syntax.pair_low ? desc.syntax.pair_low : -high;
    for (int32_t k = 0; k < spacing.pair_count; ++k)
      if (!CmPairWithin(spacing, k, low, high)) return 0;
  }
  // The plate box runs over the boxed items: the first and last, and the mean top and bottom.
  int32_t first = -1, last = -1, boxes = 0;
  int64_t top = 0, bottom = 0;
  for (int32_t i = 0; i < c->list_count && i < CM_SYNTAX_MAX_LIST; ++i) {
    const CmCharBox* b = CmItemBox(*c, i);
    if (!b) continue;
    if (first < 0) first = i;
    last = i;
    top += b->top;
    bottom += b->bottom;
    ++boxes;
  }
  c->plate_box[0] = CmItemBox(*c, first)->left;
  c->plate_box[1] = CmItemBox(*c, last)->right;
  c->plate_box[2] = static_cast<int32_t>(top / boxes);
  c->plate_box[3] = static_cast<int32_t>(bottom / boxes);
  return 1;
}
