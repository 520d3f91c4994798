// Character boundaries per text line and the lattice of character hypotheses.
#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "fc_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The handle is reset to kImInvalidArray after the release, so the state never keeps a handle to
// freed samples.
void Free(ImageArray* a) {
  if (ImArrayValid(*a)) ImFreeArray(a);
  *a = kImInvalidArray;
}

// Value of column x over one band (before gap filling).
int32_t ColumnValue(const FcState* s, int32_t line, int32_t x, int32_t* ink_rows) {
  const FcLineRow& row = s->line_rows[line];
  const ImageArray& seg = s->segmentation;
  // The class follows from the lowest combined vote among the column's ink rows: each flag
  // survives only while every ink row stays above its level. Votes 200 and 195 give 191; one more
  // ink row with vote 130 lowers the column to 127. Higher values mean a clearer gap, which is
  // what the boundary search looks for.
  bool any = false, all229 = true, all191 = true, all127 = true, all63 = true, all25 = true, all255 = true;
  bool zero_d = false, zero_outside_top = false;
  int32_t rows = 0;
  for (int32_t y = row.top; y <= row.bottom; ++y) {
    if (seg.grey8[y][x] != 0) continue;
    any = true;
    ++rows;
    int v = s->combined_votes.grey8[y][x];
    int d = s->rect_dark_votes.grey8[y][x];
    all255 = all255 && v == 255;
    all229 = all229 && v > 228;
    all191 = all191 && v > 190;
    all127 = all127 && v > 126;
    all63 = all63 && v > 62;
    all25 = all25 && v > 24;
    if (d == 0) {
      zero_d = true;
      // A dark vote of 0 in the band's first five rows does not count here, so on a first line
      // that touches the top, such a vote alone still yields class 1 and not 0.
      if (y >= row.top + 5) zero_outside_top = true;
    }
  }
  // The count is handed out before the class is chosen, so a column classed 255 because all its
  // votes are 255 still reports its ink rows.
  if (ink_rows) *ink_rows = rows;
  if (!any || all255) return 255;
  if (all229) return 229;
  if (all191) return 191;
  if (all127) return 127;
  if (all63) return 63;
  if (all25) return 25;
  if (line == 0 && s->touches_top && !zero_outside_top) return 1;
  if (!zero_d) return 2;
  return 0;
}

// One value goes into every row of the line's band. LineBoundaries relies on this when it reads
// the profile back from the band's top row alone.
void WriteColumn(const FcState* s, int32_t line, int32_t x, uint8_t value) {
  const FcLineRow& row = s->line_rows[line];
  for (int32_t y = row.top; y <= row.bottom; ++y) s->column_values.grey8[y][x] = value;
}

}  // namespace

// Reads the classes from value and writes only the cuts to out, so a cut made here never changes
// which columns count as ink. For a band of 16 rows, runs of 19 columns or more are examined and a
// cut stays at least 4 columns from either end of its run.
void FcMarkTouchingCharacters(const int32_t* value, const int32_t* ink_rows, int32_t first, int32_t last,
                              int32_t band, int32_t* out) {
  if (band <= 0) return;
  // A run of ink columns wider than the band holds two characters at the usual widths of
  // plate type: blur and compression fill the gap between neighbours of small print, so the
  // column of least ink inside the run becomes a weak boundary, the whole run staying one too.
  const int32_t widest = band * kFcTouchingRunPercent / 100, side = band * kFcTouchingSidePercent / 100;
  // Runs are pairs of first and last column, both inclusive. The list also serves as the work
  // queue of the splitting loop.
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t x = first; x <= last;) {
    if (value[x] > 2) {
      ++x;
      continue;
    }
    int32_t e = x;
    while (e + 1 <= last && value[e + 1] <= 2) ++e;
    runs.push_back({x, e});
    x = e + 1;
  }
  // Parts that are still wide are looked at again: three characters may touch.
  for (size_t i = 0; i < runs.size(); ++i) {
    // The pair is copied, not referenced, because the push_back calls below may move the vector's
    // storage.
    const auto [a, b] = runs[i];
    if (b - a + 1 < widest) continue;
    // The strict comparison keeps the leftmost of equally thin columns. The cut stays -1 when the
    // side margins leave no column to try.
    int32_t cut = -1, fewest = INT32_MAX;
    for (int32_t x = a + side; x <= b - side; ++x)
      if (ink_rows[x] < fewest) fewest = ink_rows[x], cut = x;
    if (cut < 0 || int64_t{fewest} * 100 > int64_t{band} * kFcTouchingInkPercent) continue;
    // The bridge must be clearly thinner than the strokes on both sides.
    int32_t left_most = 0, right_most = 0;
    for (int32_t x = a; x < cut; ++x) left_most = std::max(left_most, ink_rows[x]);
    for (int32_t x = cut + 1; x <= b; ++x) right_most = std::max(right_most, ink_rows[x]);
    // The thinner side decides. With maxima of 12 and 10 ink rows, the cut may have at most 7,
    // since 700 is within 10 x 75 and 800 is not.
    if (int64_t{fewest} * 100 > int64_t{std::min(left_most, right_most)} * kFcTouchingDipPercent) continue;
    // The value 25 stands above the 0 to 2 of the ink around it, so the boundary search sees a
    // peak, yet its strength of 25 x 1000 / 255 = 98 stays far below a full gap's 1000. Both parts
    // are queued again and are shorter than the run, so the loop ends.
    out[cut] = kFcTouchingValue;
    runs.push_back({a, cut - 1});
    runs.push_back({cut + 1, b});
  }
}

namespace {

// Rebuilds a line's starts and ends from column_values, so it can be called again whenever columns
// have been rewritten. The old arrays are freed and nulled first: if the search fails, the row is
// left with null pointers and zero counts. Lines of a request with two or more rows may hold a
// single character.
int LineBoundaries(FcState* s, int32_t line) {
  FcLineRow& row = s->line_rows[line];
  int32_t w = s->column_values.width;
  std::vector<int32_t> profile(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) profile[x] = s->column_values.grey8[row.top][x];
  std::free(row.starts), std::free(row.ends), std::free(row.start_strengths), std::free(row.end_strengths);
  row.starts = row.ends = row.start_strengths = row.end_strengths = nullptr;
  row.start_count = row.end_count = 0;
  return FcFindBoundaries(profile.data(), w, &row.starts, &row.start_strengths, &row.start_count, &row.ends,
                          &row.end_strengths, &row.end_count, s->line_row_count >= 2 ? 1 : 2);
}

// Columns outside text_left..text_right become full gap. This only changes column_values;
// LineBoundaries must run afterwards for the line's starts and ends to follow.
void BlankOutsideText(FcState* s, int32_t line) {
  int32_t w = s->column_values.width;
  for (int32_t x = 0; x < w; ++x)
    if (x < s->text_left || x > s->text_right) WriteColumn(s, line, x, 255);
}

}  // namespace

// Turns a profile into paired character starts and ends in three steps: mark the edges of local
// maxima, pair the marks into spans, then settle spans that share a column. Strengths run from 0
// to 1000, where 1000 is a full gap. On success the caller owns four malloc'ed arrays of equal
// length; on 1, 41 or 42 the outputs are not written.
int FcFindBoundaries(const int32_t* p, int32_t n, int32_t** out_starts, int32_t** out_start_strengths,
                     int32_t* out_start_count, int32_t** out_ends, int32_t** out_end_strengths,
                     int32_t* out_end_count, int32_t min_characters) {
  const size_t least = min_characters < 1 ? 1 : static_cast<size_t>(min_characters);
  struct Mark {
    int32_t column, value;
    bool end;
  };
  std::vector<Mark> marks;
  // A peak must hold over three columns on each side, which is why the loop leaves out three
  // columns at both ends. On a plateau the first column passes the end test and the last one the
  // start test: 255 in columns 3 to 6 between zeros gives an end at 3 and a start at 6.
  for (int32_t i = 3; i < n - 3; ++i) {
    bool ge_left = p[i] >= p[i - 1] && p[i] >= p[i - 2] && p[i] >= p[i - 3];
    bool gt_left = p[i] > p[i - 1] && p[i] > p[i - 2] && p[i] > p[i - 3];
    bool gt_right = p[i] > p[i + 1] && p[i] > p[i + 2] && p[i] > p[i + 3];
    bool ge_right = p[i] >= p[i + 1] && p[i] >= p[i + 2] && p[i] >= p[i + 3];
    // The left edge of a gap ends a character; at one column both edges meet, the end first.
    if (gt_left && ge_right) marks.push_back({i, p[i], true});
    if (ge_left && gt_right) marks.push_back({i, p[i], false});
  }
  struct Entry {
    int32_t column, value;
  };
  std::vector<Entry> starts, ends;
  bool open = false, last_end = false, have_end = false;
  Entry prev_end{0, 0}, open_start{0, 0};
  for (const Mark& m : marks) {
    if (m.end) {
      // An end with no start before it closes a character that began at the profile's left edge;
      // the value 255 later moves that start from column 0 to 1.
      if (starts.empty()) {
        starts.push_back({0, 255});
        open = true;
      } else if (last_end) {
        // Two ends in a row mean the start mark between them is missing, so the new character
        // begins at the previous end's column.
        starts.push_back({prev_end.column, p[prev_end.column]});
        open = true;
      }
      if (open) {
        ends.push_back({m.column, m.value});
        open = false;
        prev_end = {m.column, m.value};
        have_end = true;
      }
      last_end = true;
      continue;
    }
    if (open) {
      // A start without an end before the next start ends at its own column.
      ends.push_back({open_start.column, p[open_start.column]});
      prev_end = open_start;
      have_end = true;
      open = false;
    }
    if (have_end) {
      // After the full-gap columns behind the last end are skipped, a rest of more than one column
      // becomes a span of its own. A plateau of 128 over columns 3 to 6 stops at j = 4, and 6 - 4
      // = 2, so 3 to 6 is added; a plateau of 255 runs j up to 6 and adds nothing.
      int32_t j = prev_end.column + 1;
      while (j < m.column && p[j] == 255) ++j;
      if (m.column - j > 1) {
        starts.push_back({prev_end.column, p[prev_end.column]});
        ends.push_back({m.column, p[m.column]});
      }
    }
    starts.push_back({m.column, m.value});
    open_start = {m.column, m.value};
    open = true;
    last_end = false;
  }
  // A character still open at the right edge gets a full-strength end, which the next step moves
  // to column n - 2.
  if (open) ends.push_back({n - 1, 255});
  std::vector<int32_t> sc, ss, ec, es;
  // A full-gap column belongs to no character, so starts move one column right and ends one left.
  // A weaker boundary keeps its column, which the spans on both sides then share until the loop
  // below separates them.
  for (const Entry& e : starts) sc.push_back(e.value == 255 ? e.column + 1 : e.column), ss.push_back(e.value * 1000 / 255);
  for (const Entry& e : ends) ec.push_back(e.value == 255 ? e.column - 1 : e.column), es.push_back(e.value * 1000 / 255);
  if (sc.size() < least || ec.size() < least) return 42;
  if (sc.size() != ec.size()) return 41;
  // Neighbours that meet in one column must not both keep it. Spans 10..20 and 20..30 become
  // 10..19 and 20..30.
  for (size_t m = 1; m < sc.size();) {
    if (sc[m] != ec[m - 1]) {
      ++m;
      continue;
    }
    if (ec[m - 1] - sc[m - 1] >= 3 && es[m - 1] != 1000) {
      --ec[m - 1];
      ++m;
    } else if (ec[m] - sc[m] < 4 || ss[m] == 1000) {
      // Dropping the left span's end and the right span's start joins the two: 10..12 and 12..15
      // become 10..15. The index stays put, so the joined span is compared with its next
      // neighbour, and the count is tested again because each join removes a character.
      ec.erase(ec.begin() + (m - 1)), es.erase(es.begin() + (m - 1));
      sc.erase(sc.begin() + m), ss.erase(ss.begin() + m);
      if (sc.size() < least) return 42;
    } else {
      ++sc[m];
      ++m;
    }
  }
  size_t count = sc.size();
  // The results are copied into malloc'ed blocks because LineBoundaries releases them with
  // std::free.
  auto copy = [&](const std::vector<int32_t>& v) {
    auto* a = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * std::max<size_t>(v.size(), 1)));
    if (a && !v.empty()) std::memcpy(a, v.data(), sizeof(int32_t) * v.size());
    return a;
  };
  int32_t *a = copy(sc), *b = copy(ss), *c = copy(ec), *d = copy(es);
  if (!a || !b || !c || !d) {
    std::free(a), std::free(b), std::free(c), std::free(d);
    return 1;
  }
  *out_starts = a, *out_start_strengths = b, *out_ends = c, *out_end_strengths = d;
  *out_start_count = *out_end_count = static_cast<int32_t>(count);
  return 0;
}

// Each line goes through the same order: class the columns, weaken doubtful gaps, cut touching
// characters, write the columns, then search for boundaries. The writing must come before the
// search, which reads column_values. Columns outside the cuts stay 255. Returns 1 without memory,
// 36 for too many boundaries, or the code of the failed search.
int FcColumnValues(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& seg = s->segmentation;
  int32_t w = seg.width, H = seg.height, xs, xe;
  FcCutSpan(s, &xs, &xe);
  Free(&s->column_values);
  s->column_values = ImCreateArray(H, w, 1);
  if (!ImArrayValid(s->column_values)) return 1;
  ImFillArray(s->column_values, 0xFFFFFF);
  for (int32_t line = 0; line < s->line_row_count; ++line) {
    const FcLineRow& row = s->line_rows[line];
    std::vector<int32_t> value(static_cast<size_t>(w), 255), ink_rows(static_cast<size_t>(w), 0);
    for (int32_t x = xs; x <= xe; ++x) value[x] = ColumnValue(s, line, x, &ink_rows[x]);
    // The middle half of the band: rows 10 to 29 give 14 to 24.
    int32_t mt = (3 * row.top + row.bottom) / 4, mb = (row.top + 3 * row.bottom) / 4;
    // Decisions read value and changes go to filled, so filling one column cannot influence the
    // test of the next.
    std::vector<int32_t> filled = value;
    // Only a gap exactly one column wide, with two ink-bearing columns on each side, is
    // questioned. It stays a full gap when the four neighbours have dark votes of 255 throughout
    // the middle rows.
    for (int32_t x = xs + 2; x <= xe - 2; ++x) {
      if (value[x] != 255) continue;
      if (value[x - 1] == 255 || value[x - 2] == 255 || value[x + 1] == 255 || value[x + 2] == 255) continue;
      bool open = true;
      for (int32_t y = mt; y <= mb && open; ++y)
        for (int32_t dx : {-2, -1, 1, 2}) open = open && s->rect_dark_votes.grey8[y][x + dx] == 255;
      if (open) continue;
      // The doubtful gap becomes a weak boundary of at least 128: neighbours 0 and 2 give 128,
      // neighbours 191 and 229 give 191. Its strength is then below 1000, so the lattice may also
      // build characters that run across it.
      filled[x] = std::max(128, std::min(value[x - 1], value[x + 1]));
    }
    // Only small print: larger type keeps its gaps, and wide letters (W, M) of it would split.
    const int32_t band = row.bottom - row.top + 1;
    // The band is measured in stack rows and vertical_scale is a percentage, so at 200 a band of
    // up to 32 rows still counts as small print.
    if (xs <= xe && s->vertical_scale > 0 && int64_t{band} * 100 <= int64_t{kFcTouchingMostHeight} * s->vertical_scale)
      FcMarkTouchingCharacters(value.data(), ink_rows.data(), xs, xe, band, filled.data());
    for (int32_t x = 0; x < w; ++x) WriteColumn(s, line, x, static_cast<uint8_t>(filled[x]));
    int r = LineBoundaries(s, line);
    if (r) return r;
    // More than 20 boundaries suggest clutter beside the text, so the line gets one second try
    // with everything outside the text blanked before the run gives up with 36.
    if (s->line_rows[line].start_count > 20 || s->line_rows[line].end_count > 20) {
      BlankOutsideText(s, line);
      if ((r = LineBoundaries(s, line))) return r;
      if (s->line_rows[line].start_count > 20 || s->line_rows[line].end_count > 20) return 36;
    }
  }
  return 0;
}

// Records class and ink coverage of each column before any gap filling, stored line after line at
// line * w + x. FcBoundaryRetryWeak depends on these arrays and on the mean computed here.
int FcDarknessProfileStage(FcConfig*, FcRequest*, FcState* s) {
  int32_t w = s->segmentation.width, xs, xe;
  FcCutSpan(s, &xs, &xe);
  int32_t lines = s->line_row_count;
  std::free(s->profile.coverage);
  std::free(s->profile.value);
  // At least one element is requested, so that a null pointer can only mean a lack of memory.
  size_t n = static_cast<size_t>(std::max(lines, 1)) * static_cast<size_t>(std::max(w, 1));
  s->profile.coverage = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  s->profile.value = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  if (!s->profile.coverage || !s->profile.value) return 1;
  s->profile.line_count = lines;
  s->profile.width = w;
  for (size_t i = 0; i < n; ++i) s->profile.value[i] = 255;
  int64_t sum = 0, count = 0;
  for (int32_t line = 0; line < lines; ++line) {
    const FcLineRow& row = s->line_rows[line];
    int32_t band = row.bottom - row.top + 1;
    for (int32_t x = xs; x <= xe; ++x) {
      int32_t rows = 0;
      int32_t v = ColumnValue(s, line, x, &rows);
      // Coverage is the percentage of band rows with ink: 3 rows of a band of 20 give 15.
      int32_t cov = rows * 100 / band;
      s->profile.value[static_cast<size_t>(line) * w + x] = v;
      s->profile.coverage[static_cast<size_t>(line) * w + x] = cov;
      // The mean takes in only the first line's columns that are neither full gap nor class 0 and
      // have at most 40 percent ink, because the weak retry works on that line alone.
      if (line == 0 && v != 255 && v != 0 && cov <= 40) sum += cov, ++count;
    }
  }
  s->profile.mean_low_coverage = count ? static_cast<int32_t>(sum / count) : 0;
  return 0;
}

// Works on the column_values left by FcColumnValues and keeps their weakened gaps and cuts inside
// the text; only the columns outside it are replaced.
int FcBoundaryRetryOutside(FcConfig*, FcRequest*, FcState* s) {
  for (int32_t line = 0; line < s->line_row_count; ++line) {
    BlankOutsideText(s, line);
    int r = LineBoundaries(s, line);
    if (r) return r;
  }
  return 0;
}

// Turns the thinnest doubtful columns of the first line into full gaps and searches again. With
// low coverages of 10, 20 and 36 the mean is 22, so the columns of 10 and 20 are blanked and that
// of 36 stays. Without a profile nothing changes and 0 is returned.
int FcBoundaryRetryWeak(FcConfig*, FcRequest*, FcState* s) {
  if (s->line_row_count < 1 || !s->profile.value) return 0;
  int32_t w = s->column_values.width, xs, xe;
  FcCutSpan(s, &xs, &xe);
  for (int32_t x = xs; x <= xe && x < w; ++x) {
    int32_t v = s->profile.value[x], cov = s->profile.coverage[x];
    if (v != 255 && v != 0 && cov <= 40 && cov <= s->profile.mean_low_coverage) WriteColumn(s, 0, x, 255);
  }
  return LineBoundaries(s, 0);
}

namespace {

// The samples of one character hypothesis, low values being dark and 255 meaning no ink. Rows
// count from the node's top, so a band starting at row 12 in a node starting at row 8 has bt = 4.
// The pixels are borrowed; CreateNode allocates and frees them.
struct Window {
  const ImageArray* pixels;  // hw x ww
  int32_t hw, ww, bt, bb;     // band rows inside the window
  int full_height;
};

bool RowHasInk(const ImageArray& a, int32_t y, int32_t threshold) {
  for (int32_t x = 0; x < a.width; ++x)
    if (a.grey8[y][x] <= threshold) return true;
  return false;
}

// Cuts one image out of the window at the given threshold and appends it to the node. A return of
// 0 also covers the case where no usable ink was found and nothing was appended, so callers must
// look at blob_count; 1 means no memory.
int ExtractBlob(FcState* s, FcNode* node, const Window& win, int cut_top, int cut_bottom, int32_t threshold) {
  const ImageArray& a = *win.pixels;
  int32_t first_ink = -1, last_ink = -1;
  for (int32_t y = 0; y < win.hw; ++y)
    if (RowHasInk(a, y, threshold)) {
      if (first_ink < 0) first_ink = y;
      last_ink = y;
    }
  if (first_ink < 0) return 0;
  // Without a cut the box covers the whole band and reaches past it to ink above or below; a cut
  // ends it at the band's edge on that side.
  int32_t above = first_ink < win.bt ? first_ink : win.bt;
  int32_t below = last_ink > win.bb ? last_ink : win.bb;
  int32_t r0, r1;
  if (cut_top && !cut_bottom) r0 = win.bt, r1 = below;
  else if (cut_bottom && !cut_top) r0 = above, r1 = win.bb;
  else if (cut_top && cut_bottom) r0 = win.bt, r1 = win.bb;
  else if (win.full_height) {
    r0 = first_ink, r1 = last_ink;
    // A full-height character is trimmed to its ink rows, unless those make up less than 80
    // percent of the band. With a band of 20 rows, 15 ink rows are widened to the band again,
    // while 16 are kept as they are.
    if ((r1 - r0 + 1) * 100 < (win.bb - win.bt + 1) * 80) r0 = std::min(r0, win.bt), r1 = std::max(r1, win.bb);
  } else {
    r0 = above, r1 = below;
  }
  r0 = std::max(r0, 0);
  r1 = std::min(r1, win.hw - 1);
  // First and last column with ink in rows r0..r1, row by row.
  int32_t c0 = -1, c1 = -1;
  // Each row is scanned only outside the columns already known to hold ink, so the extent can only
  // grow.
  for (int32_t y = r0; y <= r1; ++y) {
    const uint8_t* row = a.grey8[y];
    int32_t x = 0;
    const int32_t left_end = c0 < 0 ? win.ww : c0;
    while (x < left_end && row[x] > threshold) ++x;
    if (x < left_end) c0 = x;
    int32_t e = win.ww - 1;
    while (e > c1 && row[e] > threshold) --e;
    if (e > c1) c1 = e;
  }
  if (c0 < 0 || c0 == c1) return 0;
  // Ink must span at least 80 percent of the window's width, 8 of 10 columns. Otherwise a narrower
  // hypothesis describes it better, and this one gets no image.
  if ((c1 - c0 + 1) * 100 < win.ww * 80) return 0;
  ImageArray img = ImCreateArray(r1 - r0 + 1, c1 - c0 + 1, 1);
  if (!ImArrayValid(img)) return 1;
  int64_t ink = 0, counted = 0, grey_sum = 0;
  int32_t first_x = -1, first_y = -1;
  // Row by row over row pointers, the sums free of branches; the first ink sample in raster
  // order is looked for only in the first row that has ink.
  const int32_t n = c1 - c0 + 1;
  for (int32_t y = r0; y <= r1; ++y) {
    const int32_t ry = node->top + y, rx0 = node->start + c0;
    const uint8_t* in = a.grey8[y] + c0;
    const uint8_t* votes = s->combined_votes.grey8[ry] + rx0;
    const uint8_t* grey = s->rect_grey.grey8[ry] + rx0;
    uint8_t* out = img.grey8[y - r0];
    int32_t row_ink = 0, row_counted = 0, row_grey = 0;
    int32_t i = 0;
#if defined(__SSE2__)
    // The threshold has to fit a byte for the vector compare; any other value leaves the whole row
    // to the plain loop below, which must give the same results.
    if (threshold >= 0 && threshold <= 255) {
      // Sixteen samples: ink where the sample is at most the threshold, the counts as sums of
      // absolute differences from zero.
      const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold)), zero = _mm_setzero_si128();
      const __m128i one = _mm_set1_epi8(1), high_vote = _mm_set1_epi8(static_cast<char>(253));
      __m128i inks = zero, greys = zero, votes_counted = zero;
      auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
      for (; i + 16 <= n; i += 16) {
        const __m128i v = load(in + i), g = load(grey + i), c = load(votes + i);
        // SSE2 has no unsigned byte comparison for "at most", so equality of max(v, limit) with
        // limit stands in for it. The vote test below uses min in the same way: c equal to min(c,
        // 253) means c < 254.
        const __m128i is_ink = _mm_cmpeq_epi8(_mm_max_epu8(v, limit), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(is_ink, _mm_set1_epi8(-1)));
        inks = _mm_add_epi64(inks, _mm_sad_epu8(_mm_and_si128(is_ink, one), zero));
        greys = _mm_add_epi64(greys, _mm_sad_epu8(_mm_and_si128(is_ink, g), zero));
        const __m128i low_vote = _mm_cmpeq_epi8(_mm_min_epu8(c, high_vote), c);
        votes_counted = _mm_add_epi64(votes_counted, _mm_sad_epu8(_mm_and_si128(low_vote, one), zero));
      }
      auto total = [](__m128i v) { return _mm_cvtsi128_si32(v) + _mm_cvtsi128_si32(_mm_srli_si128(v, 8)); };
      row_ink = total(inks), row_grey = total(greys), row_counted = total(votes_counted);
    }
#endif
    for (; i < n; ++i) {
      const int32_t is_ink = in[i] <= threshold;
      out[i] = is_ink ? 0 : 255;
      row_ink += is_ink;
      row_grey += is_ink ? grey[i] : 0;
      row_counted += votes[i] < 254;
    }
    // The row sum proves that an ink sample exists, so the search needs no bound check.
    if (row_ink && first_x < 0) {
      int32_t k = 0;
      while (in[k] > threshold) ++k;
      first_x = rx0 + k, first_y = ry;
    }
    ink += row_ink, counted += row_counted, grey_sum += row_grey;
  }
  if (ink == 0) {
    ImFreeArray(&img);
    return 0;
  }
  FcBlob blob;
  // Top and left are relative to the node's box, not to the rectified image.
  blob.top = r0;
  blob.left = c0;
  // Ink is compared with the samples of the box whose combined vote is below 254. Ink comes from
  // the window's votes instead, so the result can exceed 100: 30 ink samples over 24 counted give
  // 125.
  blob.fill = counted ? static_cast<int32_t>(ink * 100 / counted) : 100;
  // The background is read at a single place, the first ink sample in raster order, and taken as
  // 255 without a background image. A level of 200 and a mean ink grey of 60 give a contrast of
  // 140.
  int32_t background = ImArrayValid(s->background_level) ? s->background_level.grey8[first_y][first_x] : 255;
  blob.contrast = background - static_cast<int32_t>(grey_sum / ink);
  blob.image = img;
  // The new pointer is kept apart until it is checked, so on failure the node still holds its
  // earlier blobs. Once stored, the image belongs to the node.
  auto* grown = static_cast<FcBlob*>(std::realloc(node->blobs, sizeof(FcBlob) * (node->blob_count + 1)));
  if (!grown) {
    ImFreeArray(&img);
    return 1;
  }
  node->blobs = grown;
  node->blobs[node->blob_count++] = blob;
  return 0;
}

// Enters the node in the cell of its first column, the cell of its last column and the lattice's
// list. All three arrays are enlarged before any count changes, so after a failure nothing refers
// to the node and the caller can free it.
int Register(FcLattice* lattice, int32_t line, FcNode* node) {
  if (line < 0 || line >= lattice->row_count) return 3;
  if (node->start < 0 || node->end >= lattice->column_count || node->start > node->end) return 4;
  FcLatticeRow& row = lattice->rows[line];
  FcCell* cs = FcLatticeCell(&row, node->start);
  FcCell* ce = FcLatticeCell(&row, node->end);
  auto* starts = static_cast<FcNode**>(std::realloc(cs->starts, sizeof(FcNode*) * (cs->start_count + 1)));
  if (!starts) return 1;
  cs->starts = starts;
  auto* ends = static_cast<FcNode**>(std::realloc(ce->ends, sizeof(FcNode*) * (ce->end_count + 1)));
  if (!ends) return 1;
  ce->ends = ends;
  auto* nodes = static_cast<FcNode**>(std::realloc(lattice->nodes, sizeof(FcNode*) * (lattice->node_count + 1)));
  if (!nodes) return 1;
  lattice->nodes = nodes;
  cs->starts[cs->start_count++] = node;
  ce->ends[ce->end_count++] = node;
  lattice->nodes[lattice->node_count++] = node;
  node->row = &row;
  return 0;
}

// Builds the node for columns start..end of a line and raises *registered only when it enters the
// lattice. A node without images is dropped quietly with 0, so the caller has to judge by the
// counter.
int CreateNode(FcState* s, FcLattice* lattice, int32_t line, int32_t start, int32_t end, int32_t* registered) {
  const ImageArray& seg = s->segmentation;
  int32_t H = seg.height;
  const FcLineRow& row = s->line_rows[line];
  int32_t prev_bottom = line > 0 ? s->line_rows[line - 1].bottom : 0;
  int32_t next_top = line + 1 < s->line_row_count ? s->line_rows[line + 1].top : H - 1;
  // Tests the segmentation, where 0 is ink, over the node's columns up to the given last one.
  auto has_ink = [&](int32_t y, int32_t last) {
    for (int32_t x = start; x <= last; ++x)
      if (seg.grey8[y][x] == 0) return true;
    return false;
  };
  // The box grows past the band row by row as long as the ink continues, but no further than one
  // row beyond the neighbouring line's edge: if the previous line ends at row 40, the top stops at
  // 39.
  int32_t top = row.top, bottom = row.bottom;
  if (has_ink(row.top, end))
    while (top - 1 >= std::max(0, prev_bottom - 1) && has_ink(top - 1, end)) --top;
  if (has_ink(row.bottom, end))
    while (bottom + 1 <= std::min(H - 1, next_top + 1) && has_ink(bottom + 1, end)) ++bottom;
  int32_t inner_top = row.top, inner_bottom = row.bottom;
  if (top == row.top) {
    // On a side where the box did not grow, the inner edge moves in to the first row with ink. The
    // last column is left out, as it may be a boundary column. With no ink at all the inner height
    // turns negative, so full_height comes out false.
    inner_top = row.bottom + 1;
    for (int32_t y = row.top; y <= row.bottom; ++y)
      if (has_ink(y, end - 1)) {
        inner_top = y;
        break;
      }
  }
  if (bottom == row.bottom) {
    inner_bottom = row.top - 1;
    for (int32_t y = row.bottom; y >= row.top; --y)
      if (has_ink(y, end - 1)) {
        inner_bottom = y;
        break;
      }
  }
  auto* node = static_cast<FcNode*>(std::calloc(1, sizeof(FcNode)));
  if (!node) return 1;
  node->start = start;
  node->end = end;
  node->width = end - start + 1;
  node->top = top;
  node->bottom = bottom;
  node->height = bottom - top + 1;
  node->inner_top = inner_top;
  node->inner_bottom = inner_bottom;
  int32_t band = row.bottom - row.top + 1;
  // The inner rows must cover 90 percent of the band: 18 of 20.
  node->full_height = (inner_bottom - inner_top + 1) * 10 >= band * 9;
  ImageArray window = ImCreateArray(node->height, node->width, 1);
  if (!ImArrayValid(window)) {
    FcFreeNode(node);
    return 1;
  }
  Window win{&window, node->height, node->width, row.top - top, row.bottom - top, node->full_height};
  // Cut versions are made only where the box reaches at least three rows past the band, where a
  // border or a neighbouring line may hang on to the character.
  bool high = row.top - top >= 3, low = bottom - row.bottom > 2;
  int failed = 0;
  // The first pass uses the dark votes, the second the lower of dark and combined votes. With
  // three thresholds and up to four ways of cutting, a node can collect 24 images.
  for (int source = 0; source < 2 && !failed; ++source) {
    for (int32_t y = 0; y < node->height; ++y)
      for (int32_t x = 0; x < node->width; ++x) {
        int32_t ry = top + y, rx = start + x;
        uint8_t value = 255;
        if (seg.grey8[ry][rx] == 0) {
          value = s->rect_dark_votes.grey8[ry][rx];
          if (source == 1) value = std::min(value, s->combined_votes.grey8[ry][rx]);
        }
        window.grey8[y][x] = value;
      }
    for (int32_t threshold : {254, 100, 60}) {
      failed = failed || ExtractBlob(s, node, win, 0, 0, threshold);
      if (high) failed = failed || ExtractBlob(s, node, win, 1, 0, threshold);
      if (low) failed = failed || ExtractBlob(s, node, win, 0, 1, threshold);
      if (high && low) failed = failed || ExtractBlob(s, node, win, 1, 1, threshold);
    }
  }
  ImFreeArray(&window);
  if (failed) {
    FcFreeNode(node);
    return 1;
  }
  if (node->blob_count == 0) {
    FcFreeNode(node);
    return 0;
  }
  int r = Register(lattice, line, node);
  if (r) {
    FcFreeNode(node);
    return r;
  }
  ++*registered;
  return 0;
}

}  // namespace

// Builds the new lattice apart and stores it in the state only when complete; after any failure
// the state's lattice is null. Returns 1 without memory, 30 when a line yields no node and 37 when
// it yields 50.
int FcBuildLattice(FcConfig*, FcRequest*, FcState* s) {
  FcFreeLattice(s->lattice);
  s->lattice = nullptr;
  int32_t w = s->segmentation.width;
  auto* lattice = static_cast<FcLattice*>(std::calloc(1, sizeof(FcLattice)));
  if (!lattice) return 1;
  lattice->check = lattice;
  lattice->column_count = w;
  lattice->row_count = s->line_row_count;
  lattice->rows = static_cast<FcLatticeRow*>(std::calloc(static_cast<size_t>(std::max(s->line_row_count, 1)), sizeof(FcLatticeRow)));
  if (!lattice->rows) {
    std::free(lattice);
    return 1;
  }
  for (int32_t r = 0; r < lattice->row_count; ++r) {
    FcLatticeRow& row = lattice->rows[r];
    row.lattice = lattice;
    row.line = r;
    // Two extra cells make room for columns -1 and w, which serve as the places before the first
    // and after the last character.
    row.cells = static_cast<FcCell*>(std::calloc(static_cast<size_t>(w) + 2, sizeof(FcCell)));
    if (!row.cells) {
      FcFreeLattice(lattice);
      return 1;
    }
  }
  for (int32_t line = 0; line < s->line_row_count; ++line) {
    const FcLineRow& row = s->line_rows[line];
    // Both e and si only move forward, which relies on starts and ends being in ascending order.
    int32_t limit = 2 * (row.bottom - row.top + 1), registered = 0, e = 0;
    for (int32_t si = 0; si < row.start_count; ++si) {
      int32_t start = row.starts[si];
      while (e < row.end_count && row.ends[e] < start) ++e;
      if (e >= row.end_count) break;
      int r = CreateNode(s, lattice, line, start, row.ends[e], &registered);
      // From one start, longer hypotheses are tried by passing over weak ends. A full gap
      // (strength 1000) or a distance above twice the band height stops this. With a band of 20,
      // start 10 and weak ends 25, 40 and 55, the nodes are 10..25 and 10..40, as 45 exceeds 40.
      // The first node is not held to that limit.
      for (int32_t f = e + 1; !r && registered <= 49 && f < row.end_count; ++f) {
        if (row.end_strengths[f - 1] > 999 || row.ends[f] - start > limit) break;
        r = CreateNode(s, lattice, line, start, row.ends[f], &registered);
      }
      if (r) {
        FcFreeLattice(lattice);
        return r;
      }
      if (registered > 49) break;
    }
    if (registered > 49) {
      FcFreeLattice(lattice);
      return 37;
    }
    if (registered == 0) {
      FcFreeLattice(lattice);
      return 30;
    }
  }
  // Links each column to the nearest starts and ends on both sides, so that a search can skip
  // empty columns. This has to wait until all nodes are registered.
  for (int32_t r = 0; r < lattice->row_count; ++r) {
    FcLatticeRow& row = lattice->rows[r];
    int32_t prev_start = -1, prev_end = -1;
    for (int32_t c = -1; c <= w; ++c) {
      FcCell* cell = FcLatticeCell(&row, c);
      // The links are written before the column itself is considered, so a cell never points to
      // itself. With starts at 5 and 30, cell 30 gets previous_start 5, and cell 5 gets -1,
      // meaning none; on the other side w means none.
      cell->previous_start = prev_start;
      cell->previous_end = prev_end;
      if (c >= 0 && c < w && cell->start_count) prev_start = c;
      if (c >= 0 && c < w && cell->end_count) prev_end = c;
    }
    int32_t next_start = w, next_end = w;
    for (int32_t c = w; c >= -1; --c) {
      FcCell* cell = FcLatticeCell(&row, c);
      cell->next_start = next_start;
      cell->next_end = next_end;
      if (c >= 0 && c < w && cell->start_count) next_start = c;
      if (c >= 0 && c < w && cell->end_count) next_end = c;
    }
  }
  s->lattice = lattice;
  return 0;
}

// Spreads each node's blobs into parallel arrays with one entry per blob in the same order. Nodes
// that already have blob_tops are passed over, so a second call does not allocate them again.
int FcFinishLattice(FcLattice* lattice) {
  if (!lattice) return 0;
  for (int32_t i = 0; i < lattice->node_count; ++i) {
    FcNode* node = lattice->nodes[i];
    if (node->blob_count == 0 || node->blob_tops) continue;
    size_t n = static_cast<size_t>(node->blob_count);
    node->blob_tops = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    node->blob_lefts = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    node->blob_fills = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    node->blob_contrasts = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    node->blob_images = static_cast<ImageArray*>(std::malloc(sizeof(ImageArray) * n));
    // The five arrays exist together or not at all: if one is missing, the others are freed, all
    // are nulled and the next node is handled.
    if (!node->blob_tops || !node->blob_lefts || !node->blob_fills || !node->blob_contrasts || !node->blob_images) {
      std::free(node->blob_tops), std::free(node->blob_lefts), std::free(node->blob_fills);
      std::free(node->blob_contrasts), std::free(node->blob_images);
      node->blob_tops = node->blob_lefts = node->blob_fills = node->blob_contrasts = nullptr;
      node->blob_images = nullptr;
      continue;
    }
    for (size_t b = 0; b < n; ++b) {
      node->blob_tops[b] = node->blobs[b].top;
      node->blob_lefts[b] = node->blobs[b].left;
      node->blob_fills[b] = node->blobs[b].fill;
      node->blob_contrasts[b] = node->blobs[b].contrast;
      // The image is copied, so this array has samples of its own beside those held by the blobs.
      node->blob_images[b] = ImCopyArray(node->blobs[b].image);
    }
  }
  return 0;
}
