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

const CmLookAlikePairs kCmLookAlikePairs = {"0O1I8B", "", "T1J1Q0G6"};

namespace {

// The groups of a reading, and per item the gap before it beyond the usual one (less the
// cells of bars, never below 0; 0 where no neighbour is before it) with the usual height.
struct Spacing {
  int32_t groups = 0;
  int64_t height = 0;
  int64_t gap[CM_SYNTAX_MAX_LIST] = {};
};

Spacing MeasureGroups(const CmSyntaxCandidate& c, int32_t* group) {
  Spacing out;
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
    return out;
  }
  const int64_t height = Median(heights, boxed);
  const int64_t width = Median(widths, boxed);
  const int64_t usual = CmUsualGap(gaps, gap_count);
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
    const int64_t beyond = i > 0 && neighbours[i] ? excess[i] - cell[i - 1] - cell[i] : 0;
    const bool joined = i > 0 && neighbours[i] && beyond * 100 <= kCmGroupGapPercent * height;
    if (!joined) ++groups;
    group[i] = groups - 1;
    out.gap[i] = std::max<int64_t>(beyond, 0);
  }
  out.groups = groups;
  out.height = height;
  return out;
}

}  // namespace

int32_t CmLookAlikeGroups(const CmSyntaxCandidate& c, int32_t* group) { return MeasureGroups(c, group).groups; }

namespace {

// One way of giving each character of a group a class, ranked by a key compared in order.
struct Key {
  int64_t first, second, third;
  bool operator<(const Key& o) const {
    return first != o.first ? first < o.first : second != o.second ? second < o.second : third < o.third;
  }
  bool operator==(const Key& o) const { return first == o.first && second == o.second && third == o.third; }
};

enum class Rank {
  kEdits,      // fewest switches, then fewest symbols changed
  kEditsGaps,  // the same, then the widest gaps at the switches
  kGaps,       // fewest switches, then the widest gaps at the switches, then fewest changed
};

struct Choice {
  int32_t switches = 0;
  int64_t gaps = 0;  // sum of the gaps where the class switches
  int32_t edits = 0;
  int32_t ways = 0;  // best choices of the rank, saturated at 2
  int cls[CM_SYNTAX_MAX_LIST] = {};
};

// The best class of each of m characters by dynamic programming over the class of the last one.
// The rank is a template argument, so that each key is built without a switch per step.
template <Rank rank>
Choice BestChoice(int32_t m, const int* allowed, const int* read, const int64_t* gap) {
  struct Cell {
    int32_t switches;
    int64_t gaps;
    int32_t edits;
    int32_t ways;
    int from;
  };
  auto key = [](const Cell& c) {
    if constexpr (rank == Rank::kEdits) return Key{c.switches, c.edits, 0};
    else if constexpr (rank == Rank::kEditsGaps) return Key{c.switches, c.edits, -c.gaps};
    else return Key{c.switches, -c.gaps, c.edits};
  };
  Cell dp[CM_SYNTAX_MAX_LIST][2];
  for (int32_t k = 0; k < m; ++k)
    for (int q = 0; q < 2; ++q) {
      Cell& b = dp[k][q];
      b = {0, 0, 0, 0, -1};
      if (!(allowed[k] >> q & 1)) continue;
      const int32_t edit = q != read[k];
      if (k == 0) {
        b = {0, 0, edit, 1, -1};
        continue;
      }
      for (int p = 0; p < 2; ++p) {
        const Cell& a = dp[k - 1][p];
        if (a.ways == 0) continue;
        const Cell next = {a.switches + (p != q), a.gaps + (p != q ? gap[k] : 0), a.edits + edit, a.ways, p};
        if (b.ways == 0 || key(next) < key(b)) b = next;
        else if (key(next) == key(b)) b.ways = std::min(b.ways + a.ways, 2);
      }
    }
  Choice out;
  const Cell& l = dp[m - 1][kLetter];
  const Cell& d = dp[m - 1][kDigit];
  if (l.ways == 0 && d.ways == 0) return out;
  int q = l.ways == 0 || (d.ways > 0 && key(d) < key(l)) ? kDigit : kLetter;
  const Cell& best = dp[m - 1][q];
  out.switches = best.switches;
  out.gaps = best.gaps;
  out.edits = best.edits;
  for (const Cell* e : {&l, &d})
    if (e->ways > 0 && key(*e) == key(best)) out.ways += e->ways;
  out.ways = std::min(out.ways, 2);
  for (int32_t k = m - 1; k >= 0; --k) {
    out.cls[k] = q;
    q = dp[k][q].from;
  }
  return out;
}

// The median confidence of the reading's boxed letters and digits; -1 when none has one.
int32_t MedianConfidence(const CmSyntaxCandidate& c, int32_t n) {
  int64_t v[CM_SYNTAX_MAX_LIST];
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char s = CmItemSymbol(c, i);
    if (!(IsDigit(s) || IsLetter(s)) || !CmItemBox(c, i)) continue;
    const int32_t conf = c.positions[c.list[i]].confidence;
    if (conf >= 0) v[count++] = conf;
  }
  return count ? static_cast<int32_t>(Median(v, count)) : -1;
}

const char* Find(const char* pairs, char s) {
  for (const char* p = pairs; p && p[0] && p[1]; p += 2)
    if (p[0] == s) return p;
  return nullptr;
}

// The record the reader offered for list item i as `symbol` (0: its best of the other class
// that is read at least kCmOfferedPercent as surely as the item), or -1.
int32_t OfferedAlternative(const CmSyntaxCandidate& c, int32_t i, char symbol) {
  const CmPlateArea* area = CmCandidateArea(c);
  const CmCharBox* box = CmItemBox(c, i);
  if (!area || !box) return -1;
  const char read = CmItemSymbol(c, i);
  const int32_t conf = c.positions[c.list[i]].confidence;
  int32_t best = -1;
  for (int32_t j = 0; j < area->box_count; ++j) {
    const CmCharBox& b = area->boxes[j];
    const char s = static_cast<char>(b.symbol & 0xFF);
    if (&b == box || b.position_index != box->position_index || b.position_index < 0) continue;
    if (symbol ? s != symbol : !((IsDigit(read) && IsLetter(s)) || (IsLetter(read) && IsDigit(s)))) continue;
    if (!symbol && (conf < 0 || int64_t{b.confidence} * 100 < int64_t{kCmOfferedPercent} * conf)) continue;
    if (best < 0 || b.confidence > area->boxes[best].confidence) best = j;
  }
  return best;
}

}  // namespace

int32_t CmSettleLookAlikes(CmSyntaxCandidate* c, const CmLookAlikePairs& pairs) {
  const int32_t n = std::clamp(c->list_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_LIST));
  int32_t group[CM_SYNTAX_MAX_LIST];
  const Spacing spacing = MeasureGroups(*c, group);
  const int32_t usual_confidence = MedianConfidence(*c, n);
  int32_t changed = 0;
  for (int32_t first = 0; first < n;) {
    if (group[first] < 0) {
      ++first;
      continue;
    }
    int32_t end = first + 1;
    while (end < n && group[end] == group[first]) ++end;
    const int32_t m = end - first;
    // Per character: the classes it may take (bit 0 letter, bit 1 digit), the one read and its twin.
    int allowed[CM_SYNTAX_MAX_LIST], read[CM_SYNTAX_MAX_LIST];
    char twin[CM_SYNTAX_MAX_LIST];
    int32_t offered[CM_SYNTAX_MAX_LIST];  // the reader's record of the twin, or -1
    int64_t gap[CM_SYNTAX_MAX_LIST];
    bool anchored = false;  // a character of one class only
    for (int32_t k = 0; k < m; ++k) {
      const char s = CmItemSymbol(*c, first + k);
      twin[k] = OtherShape(pairs, s);
      // A letter drawn like a digit only by worn or heavy strokes is taken for one only
      // where the reader was unsure of it.
      const int32_t conf = c->positions[c->list[first + k]].confidence;
      if (const char* p = Find(pairs.unsure_to_digit, s);
          !twin[k] && p && CmUnsure(conf, usual_confidence))
        twin[k] = p[1];
      read[k] = IsDigit(s) ? kDigit : kLetter;
      offered[k] = OfferedAlternative(*c, first + k, twin[k]);
      if (!twin[k] && offered[k] >= 0) twin[k] = static_cast<char>(CmCandidateArea(*c)->boxes[offered[k]].symbol & 0xFF);
      allowed[k] = (1 << read[k]) | (twin[k] ? 1 << (1 - read[k]) : 0);
      anchored = anchored || allowed[k] != 3;
      gap[k] = spacing.gap[first + k];
    }
    // A group of look-alikes only gives nothing to go by.
    if (!anchored) {
      first = end;
      continue;
    }
    // Fewest switches between letters and digits first. Among as many switches, a choice
    // that switches where the gaps are clearly wider wins (a plate's letters and digits part
    // at a gap, even one too narrow to split the group); else the fewest symbols changed,
    // so the reading as read wins every tie. Only a single best choice is taken.
    const Choice fewest = BestChoice<Rank::kEdits>(m, allowed, read, gap);
    const Choice fewest_widest = BestChoice<Rank::kEditsGaps>(m, allowed, read, gap);
    const Choice widest = BestChoice<Rank::kGaps>(m, allowed, read, gap);
    const Choice* take = nullptr;
    if (widest.ways == 1 && (widest.gaps - fewest_widest.gaps) * 100 > kCmSwitchGapPercent * spacing.height)
      take = &widest;
    else if (fewest.ways == 1 && fewest.edits > 0)
      take = &fewest;
    if (take) {
      for (int32_t k = 0; k < m; ++k) {
        if (take->cls[k] == read[k]) continue;
        CmSyntaxPosition& p = c->positions[c->list[first + k]];
        p.symbol = static_cast<unsigned char>(twin[k]);
        // What the reader offered comes with its own record and confidence.
        if (offered[k] >= 0) {
          p.box_index = offered[k];
          p.confidence = CmCandidateArea(*c)->boxes[offered[k]].confidence;
        }
        ++changed;
      }
    }
    first = end;
  }
  return changed;
}

int CmCheckSyntaxLookAlikes(const CmModuleDesc&, CmSyntaxCandidate* c) {
  int32_t doubt = -1;
  CmDropStrayEnds(c, kCmGenericMinLength, &doubt);
  CmSettleLookAlikes(c, kCmLookAlikePairs);
  CmKeepDoubt(c, doubt);
  CmWriteReadingBox(c);
  return 1;
}

int CmCheckSyntaxRowsLookAlikes(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  int32_t doubt = -1;
  CmDropStrayEnds(c, kCmGenericRowsMinLength, &doubt);
  if (!CmCheckSyntaxRows(desc, c)) return 0;
  CmSettleLookAlikes(c, kCmLookAlikePairs);
  CmKeepDoubt(c, doubt);
  return 1;
}
