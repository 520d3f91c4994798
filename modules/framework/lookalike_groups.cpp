// Letters and digits that look alike, settled by the grouping of real plates: the
// characters between two gaps are nearly always all letters or all digits, and even a
// text without gaps changes between letters and digits only a few times.
#include <algorithm>
#include <cstdint>

#include "syntax_check.h"

namespace {

bool IsDigit(char s) { return s >= '0' && s <= '9'; }
bool IsLetter(char s) { return s >= 'A' && s <= 'Z'; }

enum Class : int { kLetter = 0, kDigit = 1 };

// The symbol of the other class a look-alike reads as, or 0 when it has none.
char OtherShape(const CmLookAlikePairs& pairs, char s) {
  for (const char* p = pairs.both; p && p[0] && p[1]; p += 2) {
    if (p[0] == s) return p[1];
    if (p[1] == s) return p[0];
  }
  // Letters that only ever turn into digits: never the other way.
  for (const char* p = pairs.to_digit; p && p[0] && p[1]; p += 2)
    if (p[0] == s) return p[1];
  return 0;
}

int64_t Median(int64_t* v, int32_t n) {
  std::sort(v, v + n);
  return v[n / 2];
}

}  // namespace

const CmLookAlikePairs kCmLookAlikePairs = {"0O1I8B", ""};

int32_t CmLookAlikeGroups(const CmSyntaxCandidate& c, int32_t* group) {
  const int32_t n = std::clamp(c.list_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_LIST));
  const CmCharBox* box[CM_SYNTAX_MAX_LIST] = {};
  // 64 bits: boxes come from outside and their differences may not fit 32.
  int64_t heights[CM_SYNTAX_MAX_LIST], widths[CM_SYNTAX_MAX_LIST], gaps[CM_SYNTAX_MAX_LIST];
  int32_t boxed = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char s = CmItemSymbol(c, i);
    if (!IsDigit(s) && !IsLetter(s)) continue;
    box[i] = CmItemBox(c, i);
    if (!box[i]) continue;
    heights[boxed] = int64_t{box[i]->bottom} - box[i]->top;
    widths[boxed++] = int64_t{box[i]->right} - box[i]->left;
  }
  // Gaps between neighbouring characters of one line; anything else between them breaks the group.
  bool neighbours[CM_SYNTAX_MAX_LIST + 1] = {};
  int64_t excess[CM_SYNTAX_MAX_LIST] = {};
  int32_t gap_count = 0;
  for (int32_t i = 1; i < n; ++i) {
    const CmCharBox* a = box[i - 1];
    const CmCharBox* b = box[i];
    if (!a || !b || CmStartsLowerLine(*a, *b) || CmStartsLowerLine(*b, *a)) continue;
    neighbours[i] = true;
    gaps[gap_count++] = excess[i] = int64_t{b->left} - a->right;
  }
  if (boxed == 0) {
    for (int32_t i = 0; i < n; ++i) group[i] = -1;
    return 0;
  }
  const int64_t height = Median(heights, boxed);
  const int64_t width = Median(widths, boxed);
  // The usual gap is the lower third's: a plate has no more group gaps than close ones.
  const int64_t usual = gap_count ? (std::sort(gaps, gaps + gap_count), gaps[(gap_count - 1) / 3]) : 0;
  for (int32_t i = 1; i < n; ++i) excess[i] -= usual;
  // A narrow bar ('1', 'I') set in a cell as wide as the others leaves wider gaps on both
  // sides: what both sides have more is the cell's, not a group gap. At the end of a line
  // only one side shows it; half the cell's margin is taken there, as a typeface whose bars
  // are narrow cells too would otherwise lose its group gap.
  bool narrow[CM_SYNTAX_MAX_LIST] = {};
  for (int32_t i = 0; i < n; ++i)
    narrow[i] = box[i] && (int64_t{box[i]->right} - box[i]->left) * 100 < kCmNarrowPercent * width;
  int64_t cell[CM_SYNTAX_MAX_LIST] = {};
  for (int32_t i = 0; i < n; ++i) {
    if (!narrow[i]) continue;
    // Between two bars the margins of both add up.
    const bool left = i > 0 && neighbours[i], right = i + 1 < n && neighbours[i + 1];
    const int64_t on_left = left ? (narrow[i - 1] ? excess[i] / 2 : excess[i]) : 0;
    const int64_t on_right = right ? (narrow[i + 1] ? excess[i + 1] / 2 : excess[i + 1]) : 0;
    if (left && right) cell[i] = std::min(on_left, on_right);
    else if (left || right) cell[i] = std::min(left ? on_left : on_right, (width - (int64_t{box[i]->right} - box[i]->left)) / 4);
    cell[i] = std::max<int64_t>(cell[i], 0);
  }
  int32_t groups = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!box[i]) {
      group[i] = -1;
      continue;
    }
    const bool joined = i > 0 && neighbours[i] &&
                        (excess[i] - cell[i - 1] - cell[i]) * 100 <= kCmGroupGapPercent * height;
    if (!joined) ++groups;
    group[i] = groups - 1;
  }
  return groups;
}

int32_t CmSettleLookAlikes(CmSyntaxCandidate* c, const CmLookAlikePairs& pairs) {
  const int32_t n = std::clamp(c->list_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_LIST));
  int32_t group[CM_SYNTAX_MAX_LIST];
  CmLookAlikeGroups(*c, group);
  int32_t changed = 0;
  for (int32_t first = 0; first < n;) {
    if (group[first] < 0) {
      ++first;
      continue;
    }
    int32_t end = first + 1;
    while (end < n && group[end] == group[first]) ++end;
    const int32_t m = end - first;
    // Per character: the classes it may take (bit 0 letter, bit 1 digit) and the one read.
    int allowed[CM_SYNTAX_MAX_LIST], read[CM_SYNTAX_MAX_LIST];
    bool anchored = false;  // a character of one class only
    for (int32_t k = 0; k < m; ++k) {
      const char s = CmItemSymbol(*c, first + k);
      read[k] = IsDigit(s) ? kDigit : kLetter;
      allowed[k] = (1 << read[k]) | (OtherShape(pairs, s) ? 1 << (1 - read[k]) : 0);
      anchored = anchored || allowed[k] != 3;
    }
    // A group of look-alikes only gives nothing to go by.
    if (!anchored) {
      first = end;
      continue;
    }
    // Best choice: fewest changes between letters and digits, then fewest symbols changed, so
    // the reading as read wins every tie of the first count; ways saturate at 2.
    constexpr int32_t kChange = 64;  // more than the symbols of a list
    struct Best {
      int32_t cost;
      int32_t ways;
      int from;  // class of the item before on this best choice
    };
    constexpr int32_t kNone = 1 << 20;
    Best dp[CM_SYNTAX_MAX_LIST][2];
    for (int32_t k = 0; k < m; ++k)
      for (int q = 0; q < 2; ++q) {
        Best& b = dp[k][q];
        b = {kNone, 0, -1};
        if (!(allowed[k] >> q & 1)) continue;
        const int32_t edit = q != read[k];
        if (k == 0) {
          b = {edit, 1, -1};
          continue;
        }
        for (int p = 0; p < 2; ++p) {
          const Best& a = dp[k - 1][p];
          if (a.ways == 0) continue;
          const int32_t cost = a.cost + (p != q ? kChange : 0) + edit;
          if (cost < b.cost) b = {cost, a.ways, p};
          else if (cost == b.cost) b.ways = std::min(b.ways + a.ways, 2);
        }
      }
    const Best& l = dp[m - 1][kLetter];
    const Best& d = dp[m - 1][kDigit];
    const int32_t best = std::min(l.cost, d.cost);
    const int32_t ways = (l.cost == best ? l.ways : 0) + (d.cost == best ? d.ways : 0);
    // Only a single best choice is taken; the reading as read costs no edit, so a change needs fewer switches.
    if (ways == 1 && best % kChange > 0) {
      int q = l.cost == best ? kLetter : kDigit;
      for (int32_t k = m - 1; k >= 0; --k) {
        if (q != read[k]) {
          const int32_t at = c->list[first + k];
          c->positions[at].symbol = static_cast<unsigned char>(OtherShape(pairs, CmItemSymbol(*c, first + k)));
          ++changed;
        }
        q = dp[k][q].from;
      }
    }
    first = end;
  }
  return changed;
}

int CmCheckSyntaxLookAlikes(const CmModuleDesc&, CmSyntaxCandidate* c) {
  CmSettleLookAlikes(c, kCmLookAlikePairs);
  CmWriteReadingBox(c);
  return 1;
}

int CmCheckSyntaxRowsLookAlikes(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  if (!CmCheckSyntaxRows(desc, c)) return 0;
  CmSettleLookAlikes(c, kCmLookAlikePairs);
  return 1;
}
