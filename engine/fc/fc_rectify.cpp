// Plate borders above and below the text, the rectifying transform, slant correction and
// the images carried into the rectified frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "../image/im_components.h"
#include "fc_internal.h"

namespace {

// Resets the array to kImInvalidArray after freeing, so a second call does nothing and the field
// can be handed to a warp as an empty target.
void Free(ImageArray* a) {
  if (ImArrayValid(*a)) ImFreeArray(a);
  *a = kImInvalidArray;
}

// Rounds to the nearest row. floor is used because a plain cast rounds towards zero: with slope 0
// and intercept -0.6 the sum is -0.1, which floors to row -1, while a cast would give row 0 and
// let a line outside the image pass the range checks.
inline int32_t RowAt(float slope, float intercept, int32_t x) {
  return static_cast<int32_t>(std::floor(slope * x + intercept + 0.5f));
}

// Needs both votes at 243 or more and a green count that exceeds neither red nor blue. This is not
// the negation of NonBackground: with a vote of exactly 242 and no green excess both return false,
// so Walk neither counts the pixel nor stops an extension there.
bool Background(const FcState* s, int32_t x, int32_t y) {
  int d = s->dark_votes.grey8[y][x], n = s->removal_votes.grey8[y][x];
  int r = s->ternary_counts.red8[y][x], g = s->ternary_counts.green8[y][x], b = s->ternary_counts.blue8[y][x];
  return d >= 243 && n >= 243 && g <= r && g <= b;
}

bool NonBackground(const FcState* s, int32_t x, int32_t y) {
  int d = s->dark_votes.grey8[y][x], n = s->removal_votes.grey8[y][x];
  int r = s->ternary_counts.red8[y][x], g = s->ternary_counts.green8[y][x], b = s->ternary_counts.blue8[y][x];
  return d < 242 || n < 242 || g > r || g > b;
}

// Also accepts a record that MakeBorderRows could only partly fill: the struct comes from calloc,
// so an array not yet allocated is null and std::free ignores it.
void FreeBorderRows(FcBorderRows* b) {
  if (!b) return;
  std::free(b->mean);
  std::free(b->count);
  std::free(b->left_extension);
  std::free(b->right_extension);
  std::free(b->visited);
  std::free(b->intercept);
  std::free(b);
}

// Allocates at least one element per array, so rows of 0 cannot turn a null result of calloc into
// a false failure. The zeroed visited flags mean "no record for this row", and a corner column of
// -1 means "no border end known".
FcBorderRows* MakeBorderRows(int32_t rows) {
  auto* b = static_cast<FcBorderRows*>(std::calloc(1, sizeof(FcBorderRows)));
  if (!b) return nullptr;
  size_t n = static_cast<size_t>(std::max(rows, 1));
  b->rows = rows;
  b->mean = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  b->count = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  b->left_extension = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  b->right_extension = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  b->visited = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  b->intercept = static_cast<float*>(std::calloc(n, sizeof(float)));
  if (!b->mean || !b->count || !b->left_extension || !b->right_extension || !b->visited || !b->intercept) {
    FreeBorderRows(b);
    return nullptr;
  }
  b->top_left_x = b->bottom_left_x = b->top_right_x = b->bottom_right_x = -1;
  return b;
}

// One walk away from a text line, one row per intercept step.
void Walk(FcState* s, FcBorderRows* b, float slope, float start, float step, int32_t xa, int32_t xb) {
  // The columns xa to xb are inclusive, so a row holds span + 1 pixels and the count f can reach
  // span + 1.
  int32_t hs = s->dark_votes.height, ws = s->dark_votes.width, span = xb - xa;
  for (float i = start;; i += step) {
    int32_t ra = RowAt(slope, i, xa), rb = RowAt(slope, i, xb);
    // Ends the walk as soon as either end of the shifted line leaves the image, so a tilted line
    // stops before its inner part does. Rows not reached keep visited at 0.
    if (ra < 0 || ra >= hs || rb < 0 || rb >= hs) break;
    int64_t sum = 0;
    int32_t f = 0;
    for (int32_t x = xa; x <= xb; ++x) {
      int32_t y = std::clamp(RowAt(slope, i, x), 0, hs - 1);
      sum += s->dark_votes.grey8[y][x] + s->removal_votes.grey8[y][x];
      f += NonBackground(s, x, y);
    }
    // A pixel adds at most 510 to the sum. If 101 pixels have both votes at 255 and are all
    // counted, the sum is 51510 = 101 * 510: they were counted for their green excess alone, and
    // the row is treated as having no border pixels.
    if (sum == int64_t{f} * 510) f = 0;
    int32_t left_ext = 0, right_ext = 0;
    // f > span holds only when all span + 1 pixels were counted, so extensions are measured just
    // for unbroken rows; other rows keep 0 on both sides.
    if (f > span) {
      int32_t x = xa - 1;
      for (; x >= 0; --x) {
        int32_t y = RowAt(slope, i, x);
        if (y < 0 || y >= hs || Background(s, x, y)) break;
      }
      // x is now the column where the walk stopped. The left and right formulas differ by two, and
      // SearchBorder undoes each with its own: with xa 50 and a stop at 40 this gives 11, and 50 -
      // 11 + 1 = 40; with xb 100 and a stop at 110 the right side gives 9, and 100 + 9 + 1 = 110.
      // Change them together.
      left_ext = xa - x + 1;
      x = xb + 1;
      for (; x < ws; ++x) {
        int32_t y = RowAt(slope, i, x);
        if (y < 0 || y >= hs || Background(s, x, y)) break;
      }
      right_ext = x - xb - 1;
    }
    // Results are filed under the line's row at its left end xa. SearchBorder turns intercepts
    // into rows at the same column, so the two must agree on it; for a tilted line the record
    // covers pixels of other rows too.
    b->mean[ra] = static_cast<int32_t>(sum / (span + 1));
    b->count[ra] = f;
    b->left_extension[ra] = left_ext;
    b->right_extension[ra] = right_ext;
    b->intercept[ra] = i;
    b->visited[ra] = 1;
  }
}

// border is an intercept to be used with the slope of the matching text line, not a row number.
// The two columns are written only when a border is found, so the caller presets them to -1.
struct BorderResult {
  int found;
  float border;
  int32_t left_x, right_x;
};

// direction -1 searches upwards from the top line, +1 downwards from the bottom line.
int SearchBorder(const FcState* s, const FcBorderRows* b, float slope, float intercept, float reach,
                 int direction, int32_t xa, int32_t xb, int32_t members_left, int32_t members_right,
                 BorderResult* out) {
  int32_t hs = b->rows, span = xb - xa;
  // The clamps keep the search within the arrays when the text line or the reach ends outside the
  // image. Rows the walk did not reach read as count 0 there and are told apart by visited.
  int32_t r0 = std::clamp(RowAt(slope, intercept, xa), 0, hs - 1);
  int32_t end = RowAt(slope, intercept + direction * reach, xa);
  end = direction < 0 ? std::max(0, end) : std::min(hs - 1, end);
  int32_t best = -1, best_f = -1, stop = -1;
  bool passed_zero = false;
  for (int32_t r = r0; direction < 0 ? r >= end : r <= end; r += direction) {
    int32_t f = b->count[r];
    // The strict comparison keeps the row nearest the text when several rows have the same count.
    if (f > best_f) best_f = f, best = r;
    // Stops at a row with at most one pixel missing, or, once an empty row has been crossed, at a
    // row that is half covered. With span 90 that is 90 pixels at once, or 45 after a gap, since a
    // gap shows the search has left the text itself.
    if (f >= span || (passed_zero && f >= span / 2)) {
      stop = r;
      break;
    }
    if (b->visited[r] && f == 0) passed_zero = true;
  }
  // The best row has no record when the text line already lies outside the image at one of its
  // ends; there is then no intercept to return.
  if (best < 0 || !b->visited[best]) return 39;
  int32_t at = -1;
  out->found = 0;
  // A stop row wins over the best row: after a gap, a half-covered row is taken even if a row
  // beside the text counted more. A stop on the starting row falls through to the last branch,
  // which picks that same row.
  if (stop >= 0 && stop != r0) {
    at = stop;
  } else if (best_f * 3 < 2 * span) {
    // Below two thirds of the span (under 60 for span 90) no border is reported. The returned
    // intercept is then the best row's, or, when no pixel was counted anywhere, that of the row
    // five steps out, held within the reach.
    int32_t fallback = std::clamp(r0 + 5 * direction, 0, hs - 1);
    fallback = direction < 0 ? std::max(fallback, end) : std::min(fallback, end);
    out->border = (best_f == 0 && b->visited[fallback]) ? b->intercept[fallback] : b->intercept[best];
    return 0;
  } else {
    at = best;
  }
  out->found = 1;
  out->border = b->intercept[at];
  // Takes the widest extent over the border row and the four rows beyond it, starting from the
  // extent of the text's own components. These rows may lie past the search reach, which works
  // because Walk records rows up to the image edge.
  int32_t left = members_left, right = members_right;
  for (int32_t k = 0; k <= 4; ++k) {
    int32_t r = at + direction * k;
    if (r < 0 || r >= hs || !b->visited[r]) continue;
    left = std::min(left, xa - b->left_extension[r] + 1);
    right = std::max(right, xb + b->right_extension[r] + 1);
  }
  out->left_x = left;
  out->right_x = right;
  return 0;
}

}  // namespace

// Expects the corners in the order top left, top right, bottom right, bottom left. Each size is
// the mean of two opposite sides, rounded: widths of 100 and 103 give 102.
void FcQuadSize(const double x[4], const double y[4], int32_t* width, int32_t* height) {
  auto len = [&](int a, int b) { return std::hypot(x[a] - x[b], y[a] - y[b]); };
  *width = static_cast<int32_t>((len(0, 1) + len(3, 2)) / 2 + 0.5);
  *height = static_cast<int32_t>((len(0, 3) + len(1, 2)) / 2 + 0.5);
}

int FcFindPlateBorders(FcConfig* config, FcRequest*, FcState* s) {
  int32_t hs = s->dark_votes.height;
  // The extreme start values let the first member set each bound, and they leave xa > xb when no
  // active line has a member, which the check below turns into code 39.
  int32_t xa = INT32_MAX, xb = INT32_MIN, active = 0, mleft = INT32_MAX, mright = INT32_MIN;
  for (int32_t l = 0; l < s->line_count; ++l) {
    const FcLine& line = s->lines[l];
    if (!line.active) continue;
    ++active;
    for (int32_t i = 0; i < line.member_count; ++i) {
      xa = std::min(xa, line.members[i].centre_x);
      xb = std::max(xb, line.members[i].centre_x);
      mleft = std::min(mleft, line.members[i].component->left);
      mright = std::max(mright, line.members[i].component->right);
    }
  }
  if (active == 0 || xa > xb) return 39;
  // A single line may look further for its border than stacked lines: with a mean height of 40 the
  // reach is 30 rows for one line and 12 for several.
  float reach = s->stack_mean_line_height * (active == 1 ? 0.75f : 0.3f);
  if (s->border_rows) FreeBorderRows(s->border_rows);
  s->border_rows = MakeBorderRows(hs);
  if (!s->border_rows) return 1;
  FcBorderRows* b = s->border_rows;
  // Both walks fill the same record, the first upwards from the top line and the second downwards
  // from the bottom line. They must run before either search, which only reads that record.
  Walk(s, b, s->top_slope, s->top_intercept, -1.0f, xa, xb);
  Walk(s, b, s->bottom_slope, s->bottom_intercept, 1.0f, xa, xb);
  s->leftmost_centre = xa;
  s->rightmost_centre = xb;
  BorderResult top{0, s->top_intercept, -1, -1}, bottom{0, s->bottom_intercept, -1, -1};
  int r = SearchBorder(s, b, s->top_slope, s->top_intercept, reach, -1, xa, xb, mleft, mright, &top);
  if (r) return r;
  r = SearchBorder(s, b, s->bottom_slope, s->bottom_intercept, reach, 1, xa, xb, mleft, mright, &bottom);
  if (r) return r;
  s->top_found = top.found;
  s->bottom_found = bottom.found;
  s->top_border = top.border;
  s->bottom_border = bottom.border;
  // A border within one row of the text line is marked close; FcRectify then moves the frame two
  // rows further out so that the text does not lie on its edge.
  s->top_close = std::fabs(top.border - s->top_intercept) <= 1.0f;
  s->bottom_close = std::fabs(bottom.border - s->bottom_intercept) <= 1.0f;
  // The columns stay in border_rows until FcWarpImages carries them into the rectified frame, so
  // the record has to outlive this call.
  if (top.found) b->top_left_x = top.left_x, b->top_right_x = top.right_x;
  if (bottom.found) b->bottom_left_x = bottom.left_x, b->bottom_right_x = bottom.right_x;
  // The state is already complete here, so these codes report a missing border without losing what
  // was found. Code 24 means neither border, 32 no top and 33 no bottom; with contrast of 40 or
  // less they are not raised.
  if (config->need_plate_top_bottom && s->contrast > 40) {
    if ((!top.found && !bottom.found) ||
        (top.border == s->top_intercept && bottom.border == s->bottom_intercept))
      return 24;
    if (!top.found) return 32;
    if (!bottom.found) return 33;
  }
  return 0;
}

namespace {

// Rectified size of a source quadrangle under the request's width percentage.
void RectifiedSize(const FcRequest* request, const double x[4], const double y[4], int32_t* w, int32_t* h) {
  FcQuadSize(x, y, w, h);
  // A width percentage of 0 (or below) has no meaning; it keeps the quadrangle's own size.
  int32_t p = request->width_percentage <= 0 ? 100 : request->width_percentage;
  // Either size is only enlarged, so no source detail is lost: 200 x 40 becomes 240 x 40 at 120
  // percent and 200 x 80 at 50 percent. The 64-bit products avoid overflow.
  if (p > 100) *w = static_cast<int32_t>(int64_t{*w} * p / 100);
  else if (p < 100) *h = static_cast<int32_t>(int64_t{*h} * 100 / p);
}

int ActiveLines(const FcState* s) {
  int n = 0;
  for (int32_t l = 0; l < s->line_count; ++l) n += s->lines[l].active != 0;
  return n;
}

}  // namespace

// Evaluates the fitted height trend at the first and last position and returns the difference as a
// percentage of the smaller end: fitted heights of 40 and 44 give 10. The direction of growth is
// lost, and 0 stands for "no usable trend".
int32_t FcLineGrowthPercent(const FcLine& line) {
  constexpr int32_t kMinMembers = 6;     // fewer heights give a slope out of their rounding
  constexpr int32_t kMinFitPercent = 70;  // share of the heights' spread the trend explains
  if (!line.active || line.member_count < kMinMembers || !line.members) return 0;
  const FcHeightSums t = FcSumHeights(line.members, line.member_count, false);
  if (!t.FitsAtLeast(kMinFitPercent)) return 0;
  const double n = t.count, left = t.first, right = t.last;
  const double slope = t.cxy / t.vx, mean = t.sy / n, mx = t.sx / n;
  const double a = mean + slope * (left - mx), b = mean + slope * (right - mx), low = std::min(a, b);
  // Keeps the division below away from zero or a negative fitted height.
  if (low <= 0) return 0;
  return static_cast<int32_t>(std::fabs(a - b) * 100 / low);
}

// Takes the sine of the turn as growth times distance in plate widths, and widens by one over the
// cosine: a growth of 5 gives sine 0.4, cosine 0.917 and 109 percent. A result of 100 leaves the
// width alone.
int32_t FcTurnedWidthPercent(int32_t growth_percent) {
  constexpr int32_t kMinGrowth = 5;           // below it a frontal line's heights can show as much
  constexpr int32_t kDistanceInWidths = 8;    // a camera 4 m from a plate of 52 cm
  constexpr double kMaxPercent = 120;         // about 34 degrees
  if (growth_percent < kMinGrowth) return 100;
  const double sine = std::min(1.0, growth_percent * kDistanceInWidths / 100.0);
  const double cosine = std::sqrt(1 - sine * sine);
  // The cap is tested as a product before dividing, because from a growth of 13 the sine is held
  // at 1 and the cosine is 0. A growth of 7 already reaches the cap, with cosine 0.83.
  if (cosine * kMaxPercent <= 100) return static_cast<int32_t>(kMaxPercent);
  return static_cast<int32_t>(100 / cosine);
}

// Judges the turn from the active line with the most members, the first one on a tie. Missing
// state or no active line gives 100, the neutral value.
int32_t FcTurnedWidthPercent(const FcState* s) {
  if (!s || !s->lines) return 100;
  int32_t main = -1;
  for (int32_t l = 0; l < s->line_count; ++l)
    if (s->lines[l].active && (main < 0 || s->lines[l].member_count > s->lines[main].member_count)) main = l;
  return main < 0 ? 100 : FcTurnedWidthPercent(FcLineGrowthPercent(s->lines[main]));
}

FcFrameColumns FcFrameColumnsFor(const FcFrameLines& l, int32_t rows, int32_t x0, int32_t x1, int32_t text_left,
                                 int32_t text_right, int32_t room, int32_t least) {
  // Rows available between the text line and the border at column x. The border is cut off at the
  // image edge, so on a tilted line the margin can shrink towards one end.
  const auto margin_top = [&](int32_t x) {
    return RowAt(l.top_slope, l.top_intercept, x) - std::max(0, RowAt(l.top_slope, l.top, x));
  };
  const auto margin_bottom = [&](int32_t x) {
    return std::min(rows - 1, RowAt(l.bottom_slope, l.bottom, x)) - RowAt(l.bottom_slope, l.bottom_intercept, x);
  };
  // One margin serves the whole side, so the end with less room decides it, and a negative margin
  // counts as 0.
  const auto top_at = [&](int32_t a, int32_t b) { return std::max(0, std::min(margin_top(a), margin_top(b))); };
  const auto bottom_at = [&](int32_t a, int32_t b) { return std::max(0, std::min(margin_bottom(a), margin_bottom(b))); };
  FcFrameColumns f{x0, x1, top_at(x0, x1), bottom_at(x0, x1)};
  if (f.margin_top >= least && f.margin_bottom >= least) return f;
  // The nearest the ends may come: the text's ink with room beside it.
  const int32_t near_left = std::clamp(text_left - std::max(room, 0), x0, x1);
  // The lower bound near_left keeps the two limits from crossing, so the ends moved inwards below
  // cannot pass each other.
  const int32_t near_right = std::clamp(text_right + std::max(room, 0), near_left, x1);
  // The goal is at most least and at most what the nearest allowed ends offer, but not less than
  // the full width already has. Columns are therefore not given up for a margin that cannot be
  // reached.
  const int32_t want_top = std::max(f.margin_top, std::min(top_at(near_left, near_right), least));
  const int32_t want_bottom = std::max(f.margin_bottom, std::min(bottom_at(near_left, near_right), least));
  // A level line has the same margins wherever its ends stand: its frame keeps the whole width.
  if (want_top == f.margin_top && want_bottom == f.margin_bottom) return f;
  // An end moves inwards until both margins there meet the goal. With top_slope 1/8, top_intercept
  // 5 and top -3, the top margin is 5 at column 0 and reaches 8 at column 20, so a goal of 8
  // brings the left end to 20 if near_left allows it.
  const auto short_at = [&](int32_t x) { return margin_top(x) < want_top || margin_bottom(x) < want_bottom; };
  while (f.x0 < near_left && short_at(f.x0)) ++f.x0;
  while (f.x1 > near_right && short_at(f.x1)) --f.x1;
  // Measured again because the ends have moved; the old values belong to the full width.
  f.margin_top = top_at(f.x0, f.x1);
  f.margin_bottom = bottom_at(f.x0, f.x1);
  return f;
}

int FcRectify(FcConfig* config, FcRequest* request, FcState* s) {
  int32_t ws = s->dark_votes.width, hs = s->dark_votes.height;
  float st = s->top_slope, it = s->top_intercept, sb = s->bottom_slope, ib = s->bottom_intercept;
  // A column is usable only if both text lines lie in the image there. The columns at either side
  // that fail are dropped before the frame is built.
  auto inside = [&](int32_t x) {
    int32_t t = RowAt(st, it, x), b = RowAt(sb, ib, x);
    return t >= 0 && t < hs && b >= 0 && b < hs;
  };
  int32_t x0 = 0, x1 = ws - 1;
  while (x0 < ws && !inside(x0)) ++x0;
  while (x1 >= 0 && !inside(x1)) --x1;
  // Code 16 covers a frame that would cut into the text's own ink, and the next test covers text
  // lines that meet or cross at an end.
  if (x0 >= ws || x0 >= x1 || x0 > s->leftmost_left || x1 < s->rightmost_right) return 16;
  if (RowAt(sb, ib, x0) <= RowAt(st, it, x0) || RowAt(sb, ib, x1) <= RowAt(st, it, x1)) return 16;
  // These are intercepts, moved outwards: two rows past a border that is close to the text, the
  // border itself if it stands clear, and three rows past the text line when no border was found.
  float top = s->top_found ? (s->top_close ? s->top_border - 2 : s->top_border) : it - 3;
  float bottom = s->bottom_found ? (s->bottom_close ? s->bottom_border + 2 : s->bottom_border) : ib + 3;
  const int32_t xm = (s->leftmost_left + s->rightmost_right) / 2;
  // Text height at the middle column, at least 1. It scales both the room beside the text and the
  // least margin with the size of the text.
  const int32_t band = std::max(1, RowAt(sb, ib, xm) - RowAt(st, it, xm) + 1);
  const FcFrameColumns frame =
      FcFrameColumnsFor({st, it, sb, ib, top, bottom}, hs, x0, x1, s->leftmost_left, s->rightmost_right,
                        kFcFrameRoomHeights * band, std::max(kFcFrameLeastMargin, band * kFcFrameMarginPercent / 100));
  x0 = frame.x0;
  x1 = frame.x1;
  const int32_t mt = frame.margin_top, mb = frame.margin_bottom;
  // The corners follow the order FcQuadSize expects. The same margin is applied at both ends of a
  // side, so the frame's edges run along the text lines and the warp levels the text.
  double qx[4] = {double(x0), double(x1), double(x1), double(x0)};
  double qy[4] = {double(RowAt(st, it, x0) - mt), double(RowAt(st, it, x1) - mt), double(RowAt(sb, ib, x1) + mb),
                  double(RowAt(sb, ib, x0) + mb)};
  int32_t wr, hr;
  if (config->desired_line_height > 0 && ActiveLines(s) == 1) {
    int32_t wq, hq;
    FcQuadSize(qx, qy, &wq, &hq);
    int32_t hl = RowAt(sb, ib, x0) - RowAt(st, it, x0), hrr = RowAt(sb, ib, x1) - RowAt(st, it, x1);
    // Mean inclusive text height, scaled to 60 rows in the result. Differences of 29 at both ends
    // give (58 + 2) / 2 = 30; with margins of 5 and 5 the height is 60 + (15 + 600) / 30 = 80, and
    // a quadrangle 300 wide becomes 600.
    int32_t hbar = std::max(1, (hl + hrr + 2) / 2);
    hr = 60 + (hbar / 2 + 60 * (mt + mb)) / hbar;
    wr = 60 * wq / hbar;
  } else {
    RectifiedSize(request, qx, qy, &wr, &hr);
  }
  if (wr < 2 || hr < 2) return 16;
  if (s->transform) ImDestroyTransform(s->transform);
  s->transform = ImCreateTransform(qx, qy, ws, hs, wr, hr, 0, 0, 0, 0, kImWarpBilinearNoTables, 0);
  if (!s->transform) return 1;
  Free(&s->rect_dark_votes);
  {
    const ImageArray* sources[] = {&s->dark_votes};
    ImageArray* targets[] = {&s->rect_dark_votes};
    if (FcWarpSeveral(s->transform, sources, targets, 1)) return 1;
  }
  int32_t height = s->rect_dark_votes.height;
  FcFreeLineRows(s);
  std::vector<int32_t> order;
  for (int32_t l = 0; l < s->line_count; ++l)
    if (s->lines[l].active) order.push_back(l);
  // Selection sort by top_intercept, so line_rows runs from the top line to the bottom one. The
  // first and last line fields and the gaps between lines rely on that order.
  for (size_t i = 0; i < order.size(); ++i) {
    size_t m = i;
    for (size_t j = i + 1; j < order.size(); ++j)
      if (s->lines[order[j]].top_intercept < s->lines[order[m]].top_intercept) m = j;
    std::swap(order[i], order[m]);
  }
  s->line_rows = static_cast<FcLineRow*>(std::calloc(std::max<size_t>(order.size(), 1), sizeof(FcLineRow)));
  if (!s->line_rows) return 1;
  s->line_row_count = static_cast<int32_t>(order.size());
  int64_t band_sum = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    FcLine* line = &s->lines[order[i]];
    FcLineRow& row = s->line_rows[i];
    // left and right stay -1 until FcWarpImages sets them. row.line points into s->lines, so that
    // array must not be moved or freed while line_rows is in use.
    row.left = row.right = -1;
    row.line = line;
    double px[2] = {double(xm), double(xm)};
    double py[2] = {double(RowAt(line->top_slope, line->top_intercept, xm)),
                    double(RowAt(line->bottom_slope, line->bottom_intercept, xm))};
    ImTransformPoints(s->transform, px, py, 2);
    row.top = static_cast<int32_t>(std::floor(py[0] + 0.5));
    row.bottom = static_cast<int32_t>(std::floor(py[1] + 0.5));
    // Rounding may put a line one row outside the image; that single row is forgiven, and anything
    // further ends in code 29.
    if (row.top == -1) row.top = 0;
    if (row.bottom == height) row.bottom = height - 1;
    if (row.top < 0 || row.bottom >= height || row.bottom <= row.top) return 29;
    band_sum += row.bottom - row.top + 1;
  }
  if (order.empty()) return 29;
  s->first_line_top = s->line_rows[0].top;
  s->last_line_bottom = s->line_rows[order.size() - 1].bottom;
  s->mean_line_height = static_cast<int32_t>(band_sum / static_cast<int64_t>(order.size()));
  return 0;
}

// Smooths the 121 scores with a window of seven, then takes the middle of the first run of equal
// best sums. Index i stands for shear i - 57: a single best at 57 gives c = (64 + 64 + 7) / 2 = 67
// and shear 0. An even run rounds to the higher shear.
int FcBestShear(const int64_t scores[121]) {
  int64_t sums[115];
  int64_t best = INT64_MIN;
  for (int i = 0; i < 115; ++i) {
    sums[i] = 0;
    for (int j = 0; j < 7; ++j) sums[i] += scores[i + j];
    best = std::max(best, sums[i]);
  }
  int first = 0;
  while (sums[first] != best) ++first;
  int last = first;
  while (last + 1 < 115 && sums[last + 1] == best) ++last;
  int a = last + 7, b = first + 7;
  int c = (a + b + 7) / 2;
  return c - 67;
}

int FcCorrectSlant(FcConfig* config, FcRequest* request, FcState* s) {
  const ImageArray& d = s->rect_dark_votes;
  int32_t wr = d.width, hr = d.height, lines = s->line_row_count;
  int32_t hc = 0;
  // The tallest line sets the height of the strip in which the lines are laid side by side, line i
  // starting at column i * wr, each aligned to its own top row.
  for (int32_t i = 0; i < lines; ++i) hc = std::max(hc, s->line_rows[i].bottom - s->line_rows[i].top + 1);
  if (hc <= 0 || lines <= 0) return 10;
  ImageArray comp = ImCreateArray(hc, wr * lines, 1);
  if (!ImArrayValid(comp)) return 1;
  ImFillArray(comp, 0xFFFFFF);
  for (int32_t i = 0; i < lines; ++i) {
    const FcLineRow& row = s->line_rows[i];
    for (int32_t y = row.top; y <= row.bottom; ++y)
      for (int32_t x = 0; x < wr; ++x)
        if (d.grey8[y][x] == 0) comp.grey8[y - row.top][i * wr + x] = 0;
  }
  ImComponentList list = FcComponents(comp, 0, 1);
  ImFreeArray(&comp);
  if (list.count < 0) return 1;
  SortImageComponents(list.count, list.components);
  std::vector<const ImageComponent*> tall;
  for (int32_t i = 0; i < list.count; ++i) {
    const ImageComponent& c = list.components[i];
    // Keeps components taller than 80 percent of the strip, 33 rows or more for hc 40. tall points
    // into the list, so the list is freed only after the profiles are done.
    if (c.count > 0 && int64_t{c.bottom - c.top + 1} * 100 > int64_t{hc} * 80) tall.push_back(&c);
  }
  // The sort keeps equal lefts in any order; the profiles do not depend on it.
  if (tall.size() < 5) {
    FreeImageComponents(list.count, list.components);
    s->slant = 0;
    return 10;
  }
  int64_t scores[121] = {0};
  // rp holds the right edge of the left neighbour per row and lp the left edge of the right one.
  // The extreme values mark rows without a pixel.
  std::vector<int32_t> rp(hc), lp(hc);
  for (size_t p = 0; p + 1 < tall.size(); ++p) {
    std::fill(rp.begin(), rp.end(), INT32_MIN);
    std::fill(lp.begin(), lp.end(), INT32_MAX);
    for (int32_t q = 0; q < tall[p]->count; ++q) {
      int32_t x = tall[p]->pixels[2 * q], y = tall[p]->pixels[2 * q + 1];
      rp[y] = std::max(rp[y], x);
    }
    for (int32_t q = 0; q < tall[p + 1]->count; ++q) {
      int32_t x = tall[p + 1]->pixels[2 * q], y = tall[p + 1]->pixels[2 * q + 1];
      lp[y] = std::min(lp[y], x);
    }
    // k is a shear in hundredths of a column per row, and b - a is the clear gap after it. With
    // the left edge line at 10 and 14 in rows 0 and 40 and the right one at 20 and 24, k 0 leaves
    // 2000 - 1400 = 600 while k -10 leaves 1000: undoing the lean opens the gap most.
    for (int k = -60; k <= 60; ++k) {
      int64_t a = INT64_MIN, b = INT64_MAX;
      for (int32_t y = 0; y < hc; ++y) {
        if (rp[y] == INT32_MIN || lp[y] == INT32_MAX) continue;
        a = std::max<int64_t>(a, int64_t{100} * rp[y] + k * y);
        b = std::min<int64_t>(b, int64_t{100} * lp[y] + k * y);
      }
      // A pair with no row in common has no gap to measure and adds nothing.
      if (a != INT64_MIN) scores[k + 60] += b - a;
    }
  }
  FreeImageComponents(list.count, list.components);
  int k = FcBestShear(scores);
  // A shear of one hundredth or less is not worth another warp; the images stay as they are,
  // though slant still records it.
  if (std::abs(k) >= 2) {
    // sh is the sideways shift over the full height, 16 columns for 81 rows and k 20. The
    // parallelogram is inset by it, so its corners stay inside the rectified image.
    double sh = (hr - 1) * k / 100.0, as = std::fabs(sh);
    double px[4], py[4] = {0, 0, double(hr - 1), double(hr - 1)};
    if (k > 0) {
      px[0] = sh, px[1] = wr - 1, px[2] = wr - 1 - sh, px[3] = 0;
    } else {
      px[0] = 0, px[1] = wr - 1 - as, px[2] = wr - 1, px[3] = as;
    }
    // The corners go back to the source frame, so the new image is sampled from dark_votes itself
    // and not from an image already interpolated once.
    ImTransformPointsInverse(s->transform, px, py, 4);
    int32_t nw, nh;
    if (config->desired_line_height > 0 && ActiveLines(s) == 1) nw = wr, nh = hr;
    else RectifiedSize(request, px, py, &nw, &nh);
    if (nw < 2 || nh < 2) return 1;
    ImTransform* t = ImCreateTransform(px, py, s->dark_votes.width, s->dark_votes.height, nw, nh, 0, 0, 0, 0,
                                       kImWarpBilinearNoTables, 0);
    if (!t) return 1;
    // Warps into a local image first: if it fails, the old transform and rectified image are still
    // in place together.
    ImageArray warped = kImInvalidArray;
    const ImageArray* sources[] = {&s->dark_votes};
    ImageArray* targets[] = {&warped};
    if (FcWarpSeveral(t, sources, targets, 1)) {
      ImDestroyTransform(t);
      return 1;
    }
    ImDestroyTransform(s->transform);
    s->transform = t;
    Free(&s->rect_dark_votes);
    s->rect_dark_votes = warped;
  }
  s->slant = -k;
  return 0;
}

int FcWarpImages(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& tc = s->ternary_counts;
  int32_t ws = tc.width, hs = tc.height, g = s->valid_level_count;
  ImageArray polarity = ImCreateArray(hs, ws, 1);
  if (!ImArrayValid(polarity)) return 1;
  // Row pointers taken once: byte stores could alias the row tables for the compiler.
  for (int32_t y = 0; y < hs; ++y) {
    const uint8_t *red = tc.red8[y], *green = tc.green8[y], *blue = tc.blue8[y];
    uint8_t* out = polarity.grey8[y];
    for (int32_t x = 0; x < ws; ++x) {
      int r = red[x], gr = green[x], b = blue[x];
      // Blue is tested first, so it wins ties. With 10 levels, counts of red 1, green 2, blue 7
      // give 255, red 6, green 1, blue 3 give 127, and 3, 4, 3 give 0.
      out[x] = (b == g || b >= gr + r) ? 255 : (r == g || r >= b + gr) ? 127 : 0;
    }
  }
  Free(&s->ternary);
  Free(&s->rect_removal_votes);
  Free(&s->rect_grey);
  Free(&s->rect_input);
  const ImageArray* sources[] = {&polarity, &s->removal_votes, &s->normalised_stack, &s->input_stack};
  // The images share one transform with rect_dark_votes, so a pixel position means the same place
  // in each of them. The loop below relies on this when it reads both row by row.
  ImageArray* targets[] = {&s->ternary, &s->rect_removal_votes, &s->rect_grey, &s->rect_input};
  int failed = FcWarpSeveral(s->transform, sources, targets, 4);
  ImFreeArray(&polarity);
  if (failed) return 1;
  const ImageArray& t = s->ternary;
  int32_t w = t.width, h = t.height;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = t.grey8[y];
    const uint8_t* votes = s->rect_dark_votes.grey8[y];
    for (int32_t x = 0; x < w; ++x) {
      uint8_t& v = row[x];
      // Interpolation mixes the three codes, so values are snapped back to the nearest one. A dark
      // vote under 229 then overrides the result with 127.
      v = v < 64 ? 0 : v < 192 ? 127 : 255;
      if (votes[x] < 229) v = 127;
    }
  }
  const FcBorderRows* b = s->border_rows;
  // Carries a border end into the rectified frame, giving -1 if it is unknown, cannot be mapped or
  // falls outside the image.
  auto border_column = [&](int32_t bx, float slope, float intercept) {
    if (bx < 0) return -1;
    FcPoint p{bx, RowAt(slope, intercept, bx)};
    if (FcStackToRectified(s, &p)) return -1;
    return (p.x >= 0 && p.x <= w - 1) ? p.x : -1;
  };
  s->border_top_left = b ? border_column(b->top_left_x, s->top_slope, s->top_border) : -1;
  s->border_top_right = b ? border_column(b->top_right_x, s->top_slope, s->top_border) : -1;
  s->border_bottom_left = b ? border_column(b->bottom_left_x, s->bottom_slope, s->bottom_border) : -1;
  s->border_bottom_right = b ? border_column(b->bottom_right_x, s->bottom_slope, s->bottom_border) : -1;
  int32_t text_left = INT32_MAX, text_right = INT32_MIN;
  int64_t band_sum = 0;
  int32_t c = w / 2;
  for (int32_t i = 0; i < s->line_row_count; ++i) {
    FcLineRow& row = s->line_rows[i];
    const FcLine* line = row.line;
    FcPoint pl{line->left, RowAt(line->top_slope, line->top_intercept, line->left)};
    FcPoint pr{line->right, RowAt(line->top_slope, line->top_intercept, line->right)};
    FcPoint pt{c, RowAt(line->top_slope, line->top_intercept, c)};
    FcPoint pb{c, RowAt(line->bottom_slope, line->bottom_intercept, c)};
    FcStackToRectified(s, &pl);
    FcStackToRectified(s, &pr);
    FcStackToRectified(s, &pt);
    FcStackToRectified(s, &pb);
    row.left = pl.x;
    row.right = pr.x;
    row.top = pt.y == -1 ? 0 : pt.y;
    row.bottom = pb.y == h ? h - 1 : pb.y;
    if (row.left < 0 || row.right > w - 1 || row.left >= row.right || row.top < 0 || row.bottom > h - 1 ||
        row.top >= row.bottom)
      return 29;
    text_left = std::min(text_left, row.left);
    text_right = std::max(text_right, row.right);
    band_sum += row.bottom - row.top + 1;
  }
  if (s->line_row_count <= 0) return 29;
  s->text_left = text_left;
  s->text_right = text_right;
  s->mean_line_height = static_cast<int32_t>(band_sum / s->line_row_count);
  s->first_line_top = s->line_rows[0].top;
  s->last_line_bottom = s->line_rows[s->line_row_count - 1].bottom;
  std::free(s->row_labels);
  s->row_labels = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(h)));
  if (!s->row_labels) return 1;
  // Row labels: 3 above the first line, 4 below the last, 1 inside a line and 2 between lines. The
  // segmentation step reads them to decide where ink may stand.
  for (int32_t y = 0; y < h; ++y) {
    int32_t label = 2;
    if (y < s->first_line_top) label = 3;
    else if (y > s->last_line_bottom) label = 4;
    else
      for (int32_t i = 0; i < s->line_row_count; ++i)
        if (y >= s->line_rows[i].top && y <= s->line_rows[i].bottom) label = 1;
    s->row_labels[y] = label;
  }
  // A border end within one column of the text edge cannot be told from the text itself and is
  // dropped.
  if (s->border_top_left >= 0 && std::abs(s->border_top_left - text_left) <= 1) s->border_top_left = -1;
  if (s->border_bottom_left >= 0 && std::abs(s->border_bottom_left - text_left) <= 1) s->border_bottom_left = -1;
  if (s->border_top_right >= 0 && std::abs(s->border_top_right - text_right) <= 1) s->border_top_right = -1;
  if (s->border_bottom_right >= 0 && std::abs(s->border_bottom_right - text_right) <= 1) s->border_bottom_right = -1;
  return FcAspectCheck(text_right - text_left, s->last_line_bottom - s->first_line_top, s->line_row_count);
}

int FcAspectCheck(int32_t width, int32_t height, int32_t lines) {
  int32_t limit = lines == 1 ? 742 : 165;
  int32_t a = static_cast<int32_t>(int64_t{width} * 100 / std::max(1, height));
  return a > 2 * limit ? 20 : 0;
}

int FcTextCutFlags(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& t = s->ternary;
  int32_t h = t.height;
  std::free(s->row_dark);
  std::free(s->row_mixed);
  s->row_dark = static_cast<int32_t*>(std::calloc(static_cast<size_t>(h), sizeof(int32_t)));
  s->row_mixed = static_cast<int32_t*>(std::calloc(static_cast<size_t>(h), sizeof(int32_t)));
  if (!s->row_dark || !s->row_mixed) return 1;
  int32_t l = std::max(0, s->text_left), r = std::min(t.width - 1, s->text_right), d = r - l + 1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = l; x <= r; ++x) {
      s->row_dark[y] += t.grey8[y][x] == 127;
      s->row_mixed[y] += t.grey8[y][x] == 0;
    }
  const int32_t* dark = s->row_dark;
  int32_t i = s->first_line_top, j = s->last_line_bottom;
  // Tells whether the text runs into something above it: no row above, a row 0 at least a tenth
  // dark, a first row less dark than the one above, a first row over 90 percent dark, or darkness
  // that rises again further up. The i >= 2 guard also protects the read of dark[i - 2].
  s->touches_top = i == 0 || (i == 1 && dark[0] >= d / 10) ||
                   (i >= 2 && (dark[i] < dark[i - 1] || dark[i] > 9 * d / 10 ||
                               (dark[i - 1] > d / 4 && dark[i - 1] < dark[i - 2])));
  s->touches_bottom = j == h - 1 || (j >= h - 3 && j + 1 < h && dark[j] < dark[j + 1]);
  bool above = false, below = false;
  for (int32_t y = 0; y < i; ++y) above = above || dark[y] > d / 2;
  for (int32_t y = j + 1; y < h; ++y) below = below || dark[y] > d / 2;
  // A dark band counts only if the text does not touch that side, as its rows would otherwise be
  // the text's own; a border found earlier is enough by itself.
  s->band_above = (!s->touches_top && above) || s->top_found;
  s->band_below = (!s->touches_bottom && below) || s->bottom_found;
  return 0;
}
