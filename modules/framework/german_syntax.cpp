#include "german_syntax.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "syntax_check.h"

namespace {

bool IsDigit(char s) { return s >= '0' && s <= '9'; }
bool IsLetter(char s) {
  const unsigned char u = static_cast<unsigned char>(s);
  return (s >= 'A' && s <= 'Z') || u == 0xC4 || u == 0xD6 || u == 0xDC;
}

// The layout of a reading: c letters, the separator, then b letters and n digits.
struct Layout {
  int32_t items = 0;
  int32_t c = 0, b = 0, n = 0;
  char separator = 0;
  bool digits_only = false;  // after the separator only digits (the "04" family included)
  bool mark = false;         // an 'E' (electric) or 'H' (historic) mark after the digits
};

int32_t Items(const CmSyntaxCandidate& c) {
  return c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
}

// Parses letters, a separator and what follows; every letter and digit must have a box.
bool Parse(const CmSyntaxCandidate& cand, Layout* l) {
  const int32_t n = Items(cand);
  l->items = n;
  int32_t i = 0;
  while (i < n && IsLetter(CmItemSymbol(cand, i))) ++i;
  l->c = i;
  if (i >= n) return false;
  l->separator = CmItemSymbol(cand, i++);
  int32_t letters = 0, digits = 0;
  while (i < n && IsLetter(CmItemSymbol(cand, i))) ++i, ++letters;
  while (i < n && IsDigit(CmItemSymbol(cand, i))) ++i, ++digits;
  if (i == n - 1 && l->separator == '.' && digits > 0 && (CmItemSymbol(cand, i) == 'E' || CmItemSymbol(cand, i) == 'H')) {
    l->mark = true;
    ++i;
  }
  if (i != n) return false;
  l->b = letters;
  l->n = digits;
  l->digits_only = letters == 0;
  for (int32_t k = 0; k < n; ++k)
    if (k != l->c && !CmItemBox(cand, k)) return false;
  return true;
}

bool LetterFamily(const Layout& l, char separator) {
  return l.separator == separator && !l.mark && l.c >= 1 && l.c <= 3 && l.b >= 1 && l.b <= 2 && l.n >= 1 && l.n <= 4 &&
         l.c + l.b + l.n <= 8;
}

bool DigitFamily(const Layout& l, char separator) {
  return l.separator == separator && !l.mark && l.digits_only && l.c >= 1 && l.c <= 3 && l.n >= 3 && l.n <= 6 &&
         l.c + l.n <= 8;
}

// The dashed military family: one letter (X NATO, Y Bundeswehr), '-', one to six digits.
bool DashFamily(const Layout& l) {
  return l.separator == '-' && l.digits_only && l.c == 1 && l.n >= 1 && l.n <= 6;
}

bool FeStroke(char s) { return s == 'I' || s == '1'; }

// The "04" family: '.', then '0', '4' and one to four digits.
bool ZeroFourFamily(const CmSyntaxCandidate& cand, const Layout& l) {
  return l.separator == '.' && !l.mark && l.digits_only && l.c >= 1 && l.c <= 3 && l.n >= 3 && l.n <= 6 &&
         l.c + l.n <= 8 && CmItemSymbol(cand, l.c + 1) == '0' && CmItemSymbol(cand, l.c + 2) == '4';
}

int64_t Percent(int64_t x, int64_t w) { return x * w / 100; }

int64_t Width(const CmCharBox& b) { return static_cast<int64_t>(b.right) - b.left; }

// The FE plates of electric and historic vehicles: '.', up to two letters, one to four digits
// and the mark, eight characters at most besides it.
bool MarkFamily(const Layout& l) {
  return l.separator == '.' && l.mark && l.c >= 1 && l.c <= 3 && l.b <= 2 && l.n >= 1 && l.n <= 4 &&
         l.c + l.b + l.n <= 8;
}

// The FE typeface draws 'I' and '1' as a bare stroke in a cell as wide as any letter's; the
// tables give the cell, the boxes follow the ink. An 'I' or '1' of an FE reading less than
// 60 % as wide as the mean of its other characters is such a stroke: it takes no part in
// W or the width test, and its gaps are measured from its cell.
using Strokes = std::vector<char>;

Strokes NarrowFeStrokes(const CmSyntaxCandidate& c) {
  Strokes narrow(Items(c), 0);
  int64_t sum = 0, count = 0;
  for (int32_t i = 0; i < Items(c); ++i)
    if (const CmCharBox* b = CmItemBox(c, i); b && !FeStroke(CmItemSymbol(c, i))) sum += Width(*b), ++count;
  if (count == 0) return narrow;
  for (int32_t i = 0; i < Items(c); ++i)
    if (const CmCharBox* b = CmItemBox(c, i); b && FeStroke(CmItemSymbol(c, i)))
      narrow[i] = Width(*b) * count * 10 < sum * 6;
  return narrow;
}

Strokes NoStrokes(const CmSyntaxCandidate& c) { return Strokes(Items(c), 0); }

// W from the boxed items and their classes, leaving out the narrow strokes; 0 when it
// cannot be measured.
int64_t UnitWidth(const CmSyntaxCandidate& c, const std::vector<int32_t>& classes, const Strokes& narrow) {
  int64_t widths = 0, ratios = 0;
  for (int32_t i = 0; i < Items(c); ++i)
    if (const CmCharBox* b = CmItemBox(c, i); b && !narrow[i]) {
      widths += Width(*b);
      ratios += CmGermanTypefaceWidthRatio(CmItemSymbol(c, i), classes[i]);
    }
  return ratios > 0 ? widths * 100 / ratios : 0;
}

int64_t UnitWidth(const CmSyntaxCandidate& c, const std::vector<int32_t>& classes) {
  return UnitWidth(c, classes, NoStrokes(c));
}

bool InRange(int64_t v, int64_t low, int64_t high, int64_t w) { return v >= Percent(low, w) && v <= Percent(high, w); }

// Left and right of every list item as the gaps are measured: the box, but a narrow stroke
// stands for its cell about its middle.
struct Spans {
  std::vector<int64_t> left, right;
};

template <typename Cell>
Spans MakeSpans(const CmSyntaxCandidate& c, const Strokes& narrow, Cell cell) {
  Spans s;
  for (int32_t i = 0; i < Items(c); ++i) {
    const CmCharBox* b = CmItemBox(c, i);
    int64_t left = b ? b->left : 0, right = b ? b->right : 0;
    if (b && narrow[i]) {
      const int64_t want = cell(i), have = right - left;
      if (want > have) {
        left -= (want - have) / 2;
        right = left + want;
      }
    }
    s.left.push_back(left);
    s.right.push_back(right);
  }
  return s;
}

Spans InkSpans(const CmSyntaxCandidate& c) {
  return MakeSpans(c, NoStrokes(c), [](int32_t) { return int64_t{0}; });
}

int64_t SpanGap(const Spans& s, int32_t a, int32_t b) { return s.left[b] - s.right[a]; }

// Close gaps: neighbours within the first group, within the second, and among the digits
// (the letter-digit boundary is not one).
bool CloseGaps(const Spans& s, const Layout& l, int64_t low, int64_t high, int64_t w) {
  for (int32_t i = 1; i < l.c; ++i)
    if (!InRange(SpanGap(s, i - 1, i), low, high, w)) return false;
  for (int32_t i = l.c + 2; i < l.items; ++i)
    if (!(l.b > 0 && i == l.c + 1 + l.b) && !InRange(SpanGap(s, i - 1, i), low, high, w)) return false;
  return true;
}

// Width test: d = width - r W / 100 within -30 % .. 30 % of W for every boxed item.
template <typename Ratio, typename Skip>
bool Widths(const CmSyntaxCandidate& c, int64_t w, Ratio ratio, Skip skip) {
  for (int32_t i = 0; i < Items(c); ++i) {
    const CmCharBox* b = CmItemBox(c, i);
    const char s = CmItemSymbol(c, i);
    if (!b || skip(i, s)) continue;
    if (!InRange(Width(*b) - ratio(i, s) * w / 100, -30, 30, w)) return false;
  }
  return true;
}

int32_t FlatRatio(int32_t, char s) { return IsDigit(s) ? 94 : 100; }

// A one-line FE reading measured: W without the narrow strokes, each of them in its FE_M cell.
struct FeLine {
  Strokes narrow;
  int64_t w = 0;
  Spans spans;
};

FeLine MeasureFeLine(const CmSyntaxCandidate& c) {
  FeLine m;
  m.narrow = NarrowFeStrokes(c);
  m.w = UnitWidth(c, std::vector<int32_t>(Items(c), kDeFeM), m.narrow);
  m.spans = MakeSpans(c, m.narrow, [&](int32_t i) { return FlatRatio(i, CmItemSymbol(c, i)) * m.w / 100; });
  return m;
}

int TwoLines(const CmSyntaxCandidate& c, bool din) {
  Layout l;
  // Square plates carry the district letters alone on the upper line over letters and
  // digits, digits alone (the authorities' plates, the FE "04" plates) or, on DIN plates,
  // the military number.
  const char separator = din ? '=' : ':';
  if (!Parse(c, &l) || !(LetterFamily(l, separator) || DigitFamily(l, separator) || (din && DashFamily(l)) ||
                         (!din && (ZeroFourFamily(c, l) || MarkFamily(l)))))
    return -1;
  const Strokes narrow = din ? NoStrokes(c) : NarrowFeStrokes(c);
  const int32_t m_class = din ? kDeDinM : kDeFeM, e_class = din ? kDeDinE : kDeFeE;
  std::vector<int64_t> w;
  std::vector<char> sym;
  std::vector<int32_t> rank;  // the count of boxed items before it: its group
  for (int32_t i = 0, k = 0; i < l.items; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      if (!narrow[i]) {
        w.push_back(Width(*b));
        sym.push_back(CmItemSymbol(c, i));
        rank.push_back(k);
      }
      ++k;
    }
  int64_t sum_w = 0;
  for (int64_t x : w) sum_w += x;
  if (sum_w <= 0) return 0;
  // Hypotheses: every character M; first group M, the rest E; every character E; letters M, digits E.
  double best_s = 0;
  std::vector<int32_t> best_e;
  int64_t best_error = -1;
  int best_h = 0;
  for (int h = 0; h < 4; ++h) {
    std::vector<int32_t> e(w.size());
    int64_t sum_e = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      const bool first = rank[k] < l.c, second = !first && rank[k] < l.c + l.b;
      const int32_t cls = h == 0 ? m_class : h == 1 ? (first ? m_class : e_class) : h == 2 ? e_class
                                                                                        : (first || second ? m_class : e_class);
      e[k] = CmGermanTypefaceWidth(sym[k], cls);
      sum_e += e[k];
    }
    const double s = static_cast<double>(sum_e) / static_cast<double>(sum_w);
    int64_t error = 0;
    for (size_t k = 0; k < w.size(); ++k)
      error += (std::llabs(static_cast<int64_t>(std::trunc(w[k] * s)) - e[k]) * 100) / e[k];
    if (best_error < 0 || error < best_error) {
      best_error = error;
      best_h = h;
      best_s = s;
      best_e = e;
    }
  }
  const double s = best_s;
  for (size_t k = 0; k < w.size(); ++k) {
    const int64_t scaled = static_cast<int64_t>(std::trunc(w[k] * s));
    if (scaled < best_e[k] - 150 || scaled > best_e[k] + 150) return 0;
  }
  // Lines: the first group shares a band, the second group and digits another, lower one.
  auto band = [&](int32_t from, int32_t to, int32_t* max_top) {
    int32_t top = INT32_MIN, bottom = INT32_MAX;
    for (int32_t i = from; i < to; ++i) {
      const CmCharBox* b = CmItemBox(c, i);
      top = b->top > top ? b->top : top;
      bottom = b->bottom < bottom ? b->bottom : bottom;
    }
    *max_top = top;
    return top < bottom;
  };
  int32_t upper_top = 0, lower_top = 0;
  if (!band(0, l.c, &upper_top) || !band(l.c + 1, l.items, &lower_top) || !(lower_top > upper_top)) return 0;
  // Alignment: the lines are centred over each other, either centre within the other line;
  // a short district over a long number or a long one over "B 9" both stand.
  const int64_t upper_left = CmItemBox(c, 0)->left, upper_right = CmItemBox(c, l.c - 1)->right;
  const int64_t lower_left = CmItemBox(c, l.c + 1)->left, lower_right = CmItemBox(c, l.items - 1)->right;
  const int64_t offset = std::llabs((upper_left + upper_right) - (lower_left + lower_right));
  if (offset > std::max(upper_right - upper_left, lower_right - lower_left)) return 0;
  // An FE stroke's cell in box units: its nominal width in the winning typefaces over the scale.
  const Spans spans = MakeSpans(c, narrow, [&](int32_t i) {
    const bool first = i < l.c, second = !first && i <= l.c + l.b;
    const int32_t cls = best_h == 0 ? m_class : best_h == 1 ? (first ? m_class : e_class) : best_h == 2 ? e_class
                                                                                          : (first || second ? m_class : e_class);
    return static_cast<int64_t>(CmGermanTypefaceWidth(CmItemSymbol(c, i), cls) / s);
  });
  std::vector<int32_t> close;
  auto add_close = [&](int32_t a, int32_t b) {
    close.push_back(static_cast<int32_t>(std::trunc(SpanGap(spans, a, b) * s)));
  };
  for (int32_t i = 1; i < l.c; ++i) add_close(i - 1, i);
  for (int32_t i = l.c + 2; i < l.items; ++i)
    if (l.b == 0 || i != l.c + 1 + l.b) add_close(i - 1, i);
  // Digits alone on the lower line have no letter-digit boundary.
  const bool has_boundary = l.b > 0;
  const int64_t boundary =
      has_boundary ? static_cast<int64_t>(std::trunc(SpanGap(spans, l.c + l.b, l.c + l.b + 1) * s)) : 0;
  if (!din) {
    for (int32_t g : close)
      if (g < -20 || g > 200) return 0;
    return !has_boundary || (boundary >= 140 && boundary <= 400) ? 1 : 0;
  }
  if (has_boundary && (boundary < 140 || boundary > 850)) return 0;
  // Without a close gap there is no median to judge the gaps by: the reading is dropped.
  if (close.empty()) return 0;
  std::vector<int32_t> sorted = close;
  const int32_t m = CmMedianOfInts(sorted.data(), static_cast<int32_t>(sorted.size()));
  if (m < -20 || m > 350) return 0;
  for (int32_t g : close)
    if (g < m - 100 || g > m + 100) return 0;
  return !has_boundary || (boundary >= 3 * m - 300 && boundary <= 3 * m + 300) ? 1 : 0;
}

}  // namespace

int32_t CmGermanTypefaceWidth(char c, int32_t t) {
  if (t < 1 || t > 4) return -1;
  const unsigned char u = static_cast<unsigned char>(c);
  static const int32_t kDigit[] = {445, 385, 440, 330}, kOne[] = {445, 385, 220, 220}, kI[] = {475, 405, 110, 110},
                       kJ[] = {475, 405, 330, 220}, kL[] = {475, 405, 440, 330}, kWide[] = {475, 405, 660, 440},
                       kV[] = {475, 405, 550, 440}, kOe[] = {475, 405, 770, 550}, kW[] = {475, 405, 880, 660},
                       kColon[] = {450, 450, 550, 330}, kEquals[] = {475, 405, 250, 250},
                       kOther[] = {475, 405, 550, 330};
  const int32_t* row = kOther;
  if (c == '1') row = kOne;
  else if (IsDigit(c)) row = kDigit;
  else if (c == 'I') row = kI;
  else if (c == 'J') row = kJ;
  else if (c == 'L') row = kL;
  else if (c == 'A' || c == 'M' || c == 'Q' || u == 0xC4) row = kWide;
  else if (c == 'V' || c == 'X' || c == 'Y') row = kV;
  else if (u == 0xD6) row = kOe;
  else if (c == 'W') row = kW;
  else if (c == ':') row = kColon;
  else if (c == '=') row = kEquals;
  return row[t - 1];
}

int32_t CmGermanTypefaceWidthRatio(char c, int32_t t) {
  const int32_t column = t >= 2 && t <= 4 ? t - 1 : 0;
  const unsigned char u = static_cast<unsigned char>(c);
  static const int32_t kDigit[] = {94, 81, 92, 69}, kOne[] = {94, 81, 46, 46}, kI[] = {100, 85, 23, 23},
                       kJ[] = {100, 85, 69, 46}, kL[] = {100, 85, 92, 69}, kWide[] = {100, 85, 139, 92},
                       kV[] = {100, 85, 116, 92}, kOe[] = {100, 85, 162, 116}, kW[] = {100, 85, 185, 139},
                       kOther[] = {100, 85, 116, 69};
  const int32_t* row = kOther;
  if (c == '1') row = kOne;
  else if (IsDigit(c)) row = kDigit;
  else if (c == 'I') row = kI;
  else if (c == 'J') row = kJ;
  else if (c == 'L') row = kL;
  else if (c == 'A' || c == 'M' || c == 'Q' || u == 0xC4) row = kWide;
  else if (c == 'V' || c == 'X' || c == 'Y') row = kV;
  else if (u == 0xD6) row = kOe;
  else if (c == 'W') row = kW;
  return row[column];
}

int32_t CmMedianOfInts(int32_t* v, int32_t n) {
  if (n <= 0) return 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t min = i;
    for (int32_t j = i + 1; j < n; ++j)
      if (v[j] < v[min]) min = j;
    const int32_t t = v[i];
    v[i] = v[min];
    v[min] = t;
  }
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int CmCheckFeLettersLine(const CmSyntaxCandidate& c) {
  Layout l;
  if (!Parse(c, &l) || !LetterFamily(l, ':')) return 0;
  const FeLine m = MeasureFeLine(c);
  const int64_t w = m.w;
  if (w <= 0) return 0;
  const Spans& s = m.spans;
  const auto narrow = [&](int32_t i, char) { return m.narrow[i] != 0; };
  const bool ok = Widths(c, w, FlatRatio, narrow) && CloseGaps(s, l, -13, 51, w) &&
                  InRange(SpanGap(s, l.c - 1, l.c + 1), 103, 172, w) &&
                  InRange(SpanGap(s, l.c + l.b, l.c + l.b + 1), 15, 93, w);
  return ok ? 1 : 0;
}

int CmCheckDinLettersLine(const CmSyntaxCandidate& c) {
  Layout l;
  if (!Parse(c, &l) || !LetterFamily(l, '=')) return 0;
  std::vector<int32_t> classes(l.items, kDeDinM);
  int64_t w = UnitWidth(c, classes);
  if (w <= 0) return 0;
  const int64_t span = static_cast<int64_t>(CmItemBox(c, l.items - 1)->right) - CmItemBox(c, 0)->left;
  auto ratio = [&](int32_t i, char s) { return CmGermanTypefaceWidthRatio(s, classes[i]); };
  auto never = [](int32_t, char) { return false; };
  bool ok = true;
  if (span * 100 / w <= 1061) {
    ok = Widths(c, w, ratio, never);
  } else if (l.b == 2) {
    // A long reading: the second letter group in the narrow cut.
    classes[l.c + 1] = classes[l.c + 2] = kDeDinE;
    w = UnitWidth(c, classes);
    if (w <= 0) return 0;
    if (span * 100 / w < 1061) ok = Widths(c, w, ratio, never);
  }
  const Spans s = InkSpans(c);
  ok = ok && CloseGaps(s, l, -13, 82, w) && InRange(SpanGap(s, l.c - 1, l.c + 1), 77, 209, w) &&
       InRange(SpanGap(s, l.c + l.b, l.c + l.b + 1), 15, 188, w);
  return ok ? 1 : 0;
}

int CmCheckFeDigitsLine(const CmSyntaxCandidate& c) {
  Layout l;
  if (!Parse(c, &l) || !(DigitFamily(l, ':') || ZeroFourFamily(c, l))) return 0;
  const FeLine m = MeasureFeLine(c);
  const int64_t w = m.w;
  if (w <= 0) return 0;
  const Spans& s = m.spans;
  // Every 'I' is left out of the width test, as are the narrow strokes.
  const auto skip = [&](int32_t i, char x) { return x == 'I' || m.narrow[i] != 0; };
  if (!Widths(c, w, FlatRatio, skip) || !CloseGaps(s, l, -13, 65, w)) return 0;
  if (l.c == 2 && CmItemSymbol(c, 0) == 'K' && CmItemSymbol(c, 1) == 'I') return 1;
  return InRange(SpanGap(s, l.c - 1, l.c + 1), 103, 250, w) ? 1 : 0;
}

int CmCheckDinDigitsLine(const CmSyntaxCandidate& c) {
  Layout l;
  if (!Parse(c, &l) || !(DigitFamily(l, '=') || DashFamily(l))) return 0;
  const int64_t w = UnitWidth(c, std::vector<int32_t>(l.items, kDeDinM));
  if (w <= 0) return 0;
  const Spans s = InkSpans(c);
  if (!Widths(c, w, FlatRatio, [](int32_t, char x) { return x == 'I' || x == '1'; }) || !CloseGaps(s, l, -13, 65, w))
    return 0;
  if (l.c == 2 && CmItemSymbol(c, 0) == 'B' && CmItemSymbol(c, 1) == 'B') return 1;
  return InRange(SpanGap(s, l.c - 1, l.c + 1), 103, 250, w) ? 1 : 0;
}

int CmCheckFeMarkLine(const CmSyntaxCandidate& c) {
  Layout l;
  if (!Parse(c, &l) || !MarkFamily(l)) return 0;
  const FeLine m = MeasureFeLine(c);
  const int64_t w = m.w;
  if (w <= 0) return 0;
  const Spans& s = m.spans;
  const auto narrow = [&](int32_t i, char) { return m.narrow[i] != 0; };
  if (!Widths(c, w, FlatRatio, narrow) || !CloseGaps(s, l, -13, 65, w)) return 0;
  if (l.b == 0) return InRange(SpanGap(s, l.c - 1, l.c + 1), 103, 250, w) ? 1 : 0;
  return InRange(SpanGap(s, l.c - 1, l.c + 1), 103, 172, w) && InRange(SpanGap(s, l.c + l.b, l.c + l.b + 1), 15, 93, w)
             ? 1
             : 0;
}

namespace {

// A reading as groups of letters and digits parted by separators (items without a box).
struct Groups {
  std::vector<std::string> text;  // the symbols of each group
  std::vector<char> separators;   // the one after each group but the last
};

bool SplitGroups(const CmSyntaxCandidate& c, Groups* g) {
  std::string current;
  for (int32_t i = 0; i < Items(c); ++i) {
    const char s = CmItemSymbol(c, i);
    if (IsLetter(s) || IsDigit(s)) {
      if (!CmItemBox(c, i)) return false;
      current += s;
    } else {
      if (current.empty()) return false;
      g->text.push_back(current);
      g->separators.push_back(s);
      current.clear();
    }
  }
  if (current.empty()) return false;
  g->text.push_back(current);
  return true;
}

bool Digits(const std::string& t, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (!IsDigit(t[i])) return false;
  return true;
}

// The plates of the authorities, the federal government, its heads and the missions: "B1:23"
// and "NRW4:123" (a prefix of letters and a number, the FE gap, one to three digits),
// "BG.12-345" and "BW.1-23", "0-1" and "1-1", "0:12-34" (the mission's code and number).
bool OfficialFamily(const Groups& g) {
  const size_t n = g.text.size();
  if (n == 2 && g.separators[0] == ':') {
    const std::string& a = g.text[0];
    size_t letters = 0;
    while (letters < a.size() && IsLetter(a[letters])) ++letters;
    if (letters >= 1 && letters <= 3 && a.size() - letters >= 1 && a.size() - letters <= 2 && Digits(a, letters, a.size()) &&
        g.text[1].size() <= 3 && Digits(g.text[1], 0, g.text[1].size()))
      return true;
  }
  if (n == 2 && (g.separators[0] == '-' || g.separators[0] == '=') && (g.text[0] == "0" || g.text[0] == "1") &&
      g.text[1].size() == 1 && IsDigit(g.text[1][0]))
    return true;
  if (n == 3 && g.separators[0] == '.' && g.separators[1] == '-' && (g.text[0] == "BG" || g.text[0] == "BW") &&
      g.text[1].size() <= 2 && Digits(g.text[1], 0, g.text[1].size()) && g.text[2].size() <= 3 &&
      Digits(g.text[2], 0, g.text[2].size()))
    return true;
  if (n == 3 && g.separators[0] == ':' && g.separators[1] == '-' && g.text[0] == "0" && g.text[1].size() >= 2 &&
      g.text[1].size() <= 3 && Digits(g.text[1], 0, g.text[1].size()) && g.text[2].size() <= 3 &&
      Digits(g.text[2], 0, g.text[2].size()))
    return true;
  return false;
}

// Widths as the FE or the DIN letters have them (30 % of W), neighbours within a group at
// most 65 % of W apart, each separator gap 77 % .. 250 % of W.
int OfficialLine(const CmSyntaxCandidate& c, bool din) {
  const FeLine fe = MeasureFeLine(c);
  const Strokes narrow = din ? NoStrokes(c) : fe.narrow;
  const int64_t w = din ? UnitWidth(c, std::vector<int32_t>(Items(c), kDeDinM)) : fe.w;
  if (w <= 0) return 0;
  const Spans s = din ? InkSpans(c) : fe.spans;
  auto ratio = [&](int32_t i, char x) { return din ? CmGermanTypefaceWidthRatio(x, kDeDinM) : FlatRatio(i, x); };
  if (!Widths(c, w, ratio, [&](int32_t i, char) { return narrow[i] != 0; })) return 0;
  int32_t previous = -1;
  bool across = false;
  for (int32_t i = 0; i < Items(c); ++i) {
    if (!CmItemBox(c, i)) {
      across = true;
      continue;
    }
    if (previous >= 0 && !InRange(SpanGap(s, previous, i), across ? 77 : -13, across ? 250 : 65, w)) return 0;
    previous = i;
    across = false;
  }
  return 1;
}

// Whether a piece of the area as tall as the characters beside it (two thirds of their
// height) lies wholly inside the place of a dash: a dash is a short stroke, so such a
// piece is a character the reading skipped (the '0' of "008" read as "0-8").
bool DashHoldsCharacter(const CmSyntaxCandidate& c) {
  const CmPlateArea* area = CmCandidateArea(c);
  if (!area || !area->boxes) return false;
  for (int32_t i = 1; i + 1 < Items(c); ++i) {
    const char mark = CmItemSymbol(c, i);
    const CmCharBox* a = CmItemBox(c, i - 1);
    const CmCharBox* b = CmItemBox(c, i + 1);
    if ((mark != '-' && mark != '=') || CmItemBox(c, i) || !a || !b) continue;
    const int64_t tall = (int64_t{a->bottom} - a->top + b->bottom - b->top) / 2;
    for (int32_t k = 0; k < area->box_count; ++k) {
      const CmCharBox& p = area->boxes[k];
      if (p.left >= a->right && p.right <= b->left && (int64_t{p.bottom} - p.top) * 3 >= tall * 2) return true;
    }
  }
  return false;
}

}  // namespace

int CmCheckOfficialLine(const CmSyntaxCandidate& c) {
  Groups g;
  if (!SplitGroups(c, &g) || !OfficialFamily(g) || DashHoldsCharacter(c)) return 0;
  return OfficialLine(c, false) == 1 || OfficialLine(c, true) == 1 ? 1 : 0;
}

int CmCheckOfficialTwoLines(const CmSyntaxCandidate& c) {
  Groups g;
  if (!SplitGroups(c, &g) || !OfficialFamily(g) || DashHoldsCharacter(c)) return 0;
  const char first = g.separators[0];
  if (first != ':' && first != '.' && first != '=') return 0;
  // The prefix alone on the upper line, the number on the lower one.
  const int32_t prefix = static_cast<int32_t>(g.text[0].size());
  CmSyntaxCandidate upper = c, lower = c;
  upper.list_count = prefix;
  lower.list_count = Items(c) - prefix - 1;
  for (int32_t i = 0; i < lower.list_count; ++i) lower.list[i] = c.list[prefix + 1 + i];
  int64_t upper_bottom = INT64_MIN, lower_top = INT64_MAX, upper_height = 0, lower_height = 0;
  int64_t upper_left = INT64_MAX, upper_right = INT64_MIN, lower_left = INT64_MAX, lower_right = INT64_MIN;
  int32_t lower_count = 0;
  for (int32_t i = 0; i < Items(c); ++i) {
    const CmCharBox* b = CmItemBox(c, i);
    if (!b) continue;
    if (i < prefix) {
      upper_bottom = std::max<int64_t>(upper_bottom, b->bottom);
      upper_height = std::max<int64_t>(upper_height, int64_t{b->bottom} - b->top);
      upper_left = std::min<int64_t>(upper_left, b->left);
      upper_right = std::max<int64_t>(upper_right, b->right);
    } else {
      lower_top = std::min<int64_t>(lower_top, b->top);
      lower_height += int64_t{b->bottom} - b->top;
      lower_left = std::min<int64_t>(lower_left, b->left);
      lower_right = std::max<int64_t>(lower_right, b->right);
      ++lower_count;
    }
  }
  if (lower_count == 0 || upper_bottom >= lower_top) return 0;
  // Both lines in the same character height, centred over each other as on every square plate.
  lower_height /= lower_count;
  if (upper_height * 4 < lower_height * 3 || upper_height * 3 > lower_height * 4) return 0;
  const int64_t offset = std::llabs((upper_left + upper_right) - (lower_left + lower_right));
  if (offset > std::max(upper_right - upper_left, lower_right - lower_left)) return 0;
  auto line = [](const CmSyntaxCandidate& part) { return OfficialLine(part, false) == 1 || OfficialLine(part, true) == 1; };
  return line(upper) && line(lower) ? 1 : 0;
}

int CmCheckFeTwoLines(const CmSyntaxCandidate& c) { return TwoLines(c, false); }
int CmCheckDinTwoLines(const CmSyntaxCandidate& c) { return TwoLines(c, true); }

int CmCheckSyntaxGerman(const CmModuleDesc&, CmSyntaxCandidate* c) {
  const CmPlateArea* area = CmCandidateArea(*c);
  if (area && area->two_lines == 1)
    return CmCheckFeTwoLines(*c) == 1 || CmCheckDinTwoLines(*c) == 1 || CmCheckOfficialTwoLines(*c) == 1 ? 1 : 0;
  if (CmCheckFeLettersLine(*c) != 1 && CmCheckDinLettersLine(*c) != 1 && CmCheckFeDigitsLine(*c) != 1 &&
      CmCheckDinDigitsLine(*c) != 1 && CmCheckFeMarkLine(*c) != 1 && CmCheckOfficialLine(*c) != 1)
    return 0;
  CmWriteReadingBox(c);
  return 1;
}
