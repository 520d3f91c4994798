/*
 * Accepts a reading when the widths of its boxed characters and the gaps between them fit one row
 * of a table. Rows with a pattern equal to the reading's letter and digit layout are tried in
 * table order, and the first that passes ends the search. The scale comes from the reading's own
 * summed box widths. The candidate is written to only after a row has passed.
 */
#include "gap_rows.h"

#include <cstring>

#include "syntax_check.h"

namespace {

// Only the entry with symbol 0 stops the walk, so a table must end with one; an unlisted symbol
// gets that default entry.
const CmSpacingEntry& EntryOf(const CmSpacingEntry* table, char symbol, bool wide_one) {
  // A flagged '1' of the wide cuts is as wide as a digit: it is measured by the digits' entry.
  if (wide_one && symbol == '1') symbol = '0';
  const int32_t code = static_cast<unsigned char>(symbol);
  while (table->symbol != 0 && (table->symbol & 0xFF) != code) ++table;
  return *table;
}

// Deviation in per cent of the nominal value, up to the box error; false when there is
// no nominal value.
bool Within(int64_t measured, int64_t nominal, int32_t low, int32_t high, int64_t error) {
  if (nominal == 0) return false;
  return CmWithinBoxError(measured, error, low, high, [&](int64_t m) { return (m - nominal) * 100 / nominal; });
}

}  // namespace

namespace {

int CheckRow(const CmGapRow& row, const CmSyntaxCandidate& c, char second_gap_symbol, bool wide_one) {
  const int32_t n = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  int64_t widths = 0, models = 0;
  for (int32_t i = 0; i < n; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      widths += static_cast<int64_t>(b->right) - b->left;
      models += EntryOf(row.table, CmItemSymbol(c, i), wide_one).width;
    }
  if (models <= 0) return 0;
  // One scale serves the whole reading: box widths of 120 in total over model widths of 400 give w
  // = 30, so a model width of 80 should measure 80 x 30 / 100 = 24.
  const int64_t w = widths * 100 / models;
  if (w <= 0) return 0;
  const int64_t error = CmBoxError(c);
  bool ok = true;
  int32_t previous = -1, close_count = 0;
  int64_t close_gaps[2] = {0, 0};
  for (int32_t i = 0; i < n; ++i) {
    const CmCharBox* b = CmItemBox(c, i);
    if (!b) continue;
    const CmSpacingEntry& m = EntryOf(row.table, CmItemSymbol(c, i), wide_one);
    ok = ok && Within(static_cast<int64_t>(b->right) - b->left, m.width * w / 100, row.width_low, row.width_high, error);
    if (previous >= 0) {
      const CmSpacingEntry& a = EntryOf(row.table, CmItemSymbol(c, previous), wide_one);
      const int64_t gap = static_cast<int64_t>(b->left) - CmItemBox(c, previous)->right;
      // With adjacent indexes the close limits apply; otherwise unboxed items lie between the two
      // boxes.
      if (previous == i - 1) {
        ok = ok && Within(gap, (a.after + row.close_extra + m.before) * w / 100, row.close_low, row.close_high, error);
        if (close_count < 2) close_gaps[close_count] = gap;
        ++close_count;
      } else {
        ok = ok && Within(gap, (a.after + row.spaced_extra + m.before) * w / 100, row.spaced_low, row.spaced_high, error);
      }
    }
    previous = i;
  }
  // Integer division rounds the limit down: after a first close gap of 5 the second may be at most
  // 15 / 2 = 7.
  if (ok && second_gap_symbol && n >= 3 && CmItemSymbol(c, 2) == second_gap_symbol && close_count >= 2)
    ok = close_gaps[1] <= 3 * close_gaps[0] / 2;
  return ok ? 1 : 0;
}

}  // namespace

// The second pass takes every '1' by the entry for '0', which changes the scale as well as the
// nominal values; without a boxed '1' it would only repeat the first.
int CmCheckGapRow(const CmGapRow& row, const CmSyntaxCandidate& c, char second_gap_symbol) {
  if (CheckRow(row, c, second_gap_symbol, false)) return 1;
  bool one = false;
  const int32_t n = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  for (int32_t i = 0; i < n && !one; ++i) one = CmItemSymbol(c, i) == '1' && CmItemBox(c, i);
  return one && CheckRow(row, c, second_gap_symbol, true) ? 1 : 0;
}

int CmCheckGapRows(const CmGapRow* rows, const CmSyntaxCandidate& c, char second_gap_symbol) {
  const int32_t n = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  char layout[CM_SYNTAX_MAX_LIST + 1];
  for (int32_t i = 0; i < n; ++i) {
    const char s = CmItemSymbol(c, i);
    // Boxed A and B, an unboxed dash, then boxed 1 and 2 give "ll-dd".
    layout[i] = !CmItemBox(c, i) ? s : (s >= '0' && s <= '9') ? 'd' : 'l';
  }
  for (const CmGapRow* row = rows; row && row->patterns; ++row) {
    const bool holds = CmForEachAlternative(row->patterns, [&](const char* alternative, int32_t length) {
      return length == n && std::memcmp(alternative, layout, n) == 0;
    });
    if (holds && CmCheckGapRow(*row, c, second_gap_symbol)) return 1;
  }
  return 0;
}

int CmCheckSyntaxGapRows(const CmGapRow* rows, CmSyntaxCandidate* c, char second_gap_symbol) {
  if (!CmCheckGapRows(rows, *c, second_gap_symbol)) return 0;
  CmWriteReadingBox(c);
  return 1;
}
