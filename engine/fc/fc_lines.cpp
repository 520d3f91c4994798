// Character components and text lines of the stack frame.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../image/im_components.h"
#include "../image/im_resample.h"
#include "fc_internal.h"

namespace {

// Also resets the handle to the invalid array, so a second call on the same field does nothing and
// an early return leaves no stale handle behind.
void Free(ImageArray* a) {
  if (ImArrayValid(*a)) ImFreeArray(a);
  *a = kImInvalidArray;
}

ImageArray ToStack(const ImageArray& source, int32_t h, int32_t w) {
  if (source.width == w && source.height == h) return ImCopyArray(source);
  return ImResampleArray(source, h, w, kImBilinearInt);
}

}  // namespace

// Brings the normalised region and the grey picture to the size of dark_votes, so that one x and y
// address the same spot in each stack image. Both inputs must exist, else 1. The scales are whole
// percentages: a region 100 wide on a stack 250 wide gives 250.
int FcResampleToStack(FcConfig*, FcRequest* request, FcState* state) {
  const ImageArray& n = state->normalised_region;
  if (!ImArrayValid(n) || !ImArrayValid(state->dark_votes)) return 1;
  int32_t ws = state->dark_votes.width, hs = state->dark_votes.height;
  state->horizontal_scale = ws * 100 / n.width;
  state->vertical_scale = hs * 100 / n.height;
  Free(&state->normalised_stack);
  Free(&state->input_stack);
  const ImageArray& grey = ImArrayValid(state->grey_region) ? state->grey_region : *state->region;
  state->normalised_stack = ToStack(n, hs, ws);
  state->input_stack = ToStack(grey, hs, ws);
  if (!ImArrayValid(state->normalised_stack) || !ImArrayValid(state->input_stack)) return 1;
  // A minimum of 0 or 1 sets no limit; otherwise one row less is scaled. At 300 percent a minimum
  // of 10 becomes 300 * 9 / 100 = 27 stack rows, while the maximum is scaled in full.
  state->stack_min_height =
      request->min_char_height < 2 ? 0 : state->vertical_scale * (request->min_char_height - 1) / 100;
  state->stack_max_height = state->vertical_scale * request->max_char_height / 100;
  return 0;
}

// Overrides the votes where the grey value alone decides. At or below dark_level the counts go
// wholly to red, at or above bright_level wholly to blue; values between keep their votes. The
// dark test comes first, so it wins should the two levels cross.
void FcForceClearPixels(FcState* state) {
  const ImageArray& in = state->input_stack;
  const ImageArray& tc = state->ternary_counts;
  uint8_t g = static_cast<uint8_t>(state->valid_level_count);
  int dark = state->dark_level, bright = state->bright_level;
  // Row pointers taken once: byte stores could alias the row tables for the compiler.
  for (int32_t y = 0; y < in.height; ++y) {
    const uint8_t* input = in.grey8[y];
    uint8_t* dv = state->dark_votes.grey8[y];
    uint8_t* rv = state->removal_votes.grey8[y];
    uint8_t *red = tc.red8[y], *green = tc.green8[y], *blue = tc.blue8[y];
    for (int32_t x = 0; x < in.width; ++x) {
      const int v = input[x];
      if (v <= dark) {
        red[x] = g, green[x] = 0, blue[x] = 0;
        // A pixel already at 255 is background for the later steps and is not turned back into
        // ink, although its counts have just changed. The comma puts both writes under the test,
        // so such a pixel gets no removal vote either.
        if (dv[x] != 255) dv[x] = 0, rv[x] = 255;
      } else if (v >= bright) {
        blue[x] = g, red[x] = 0, green[x] = 0;
        if (dv[x] != 255) dv[x] = 255, rv[x] = 255;
      }
    }
  }
}

// Classes each ink pixel by the horizontal run it lies in, then corrects the class by its vertical
// run. 0 is a plausible stroke, 1 touches the border, 2 is darker than both ends but longer than
// half the width, 3 is not darker than both ends, and 4 is a 2 that also failed the vertical test.
// run_lengths holds horizontal lengths only.
int FcRunClasses(FcConfig*, FcRequest*, FcState* state) {
  const ImageArray& d = state->dark_votes;
  const ImageArray& g = state->normalised_stack;
  int32_t w = d.width, h = d.height;
  Free(&state->run_classes);
  Free(&state->run_lengths);
  ImageArray cls = ImCreateArray(h, w, 1), len = ImCreateArray(h, w, 1);
  if (!ImArrayValid(cls) || !ImArrayValid(len)) {
    Free(&cls);
    Free(&len);
    return 1;
  }
  ImFillArray(cls, 0xFFFFFF);
  ImFillArray(len, 0xFFFFFF);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* dv = d.grey8[y];
    const uint8_t* gv = g.grey8[y];
    int32_t x = 0;
    while (x < w) {
      if (dv[x] == 255) {
        ++x;
        continue;
      }
      // The run covers s up to but not including e, so gv[s - 1] and gv[e] are its background
      // neighbours.
      int32_t s = x, e = x;
      int64_t sum = 0;
      while (e < w && dv[e] != 255) sum += gv[e], ++e;
      int32_t length = e - s;
      uint8_t c;
      // A run at the border lacks a neighbour to compare with, so this test must come before the
      // reads at s - 1 and e. The next test compares means without dividing: greys 40, 50, 60 sum
      // to 150, which is below 3 * 55, so the run is darker than a neighbour of 55.
      if (e >= w || s == 0) {
        c = 1;
      } else if (sum < int64_t{gv[s - 1]} * length && sum < int64_t{gv[e]} * length) {
        c = length > w / 2 ? 2 : 0;
      } else {
        c = 3;
      }
      // A byte ends at 255, so a run of 256 pixels or more is stored as 127 instead of wrapping
      // round to 0.
      uint8_t l = static_cast<uint8_t>(length >= 256 ? 127 : length);
      uint8_t *cr = cls.grey8[y], *lr = len.grey8[y];
      for (int32_t i = s; i < e; ++i) cr[i] = c, lr[i] = l;
      x = e;
    }
  }
  // The column pass needs the classes of the row pass. Touching the top or bottom overrides them
  // with 1, while a vertical run under 10 rows that is not darker than both ends only turns 0 into
  // 3 and 2 into 4. Longer vertical runs are left alone, as upright strokes are.
  for (int32_t x = 0; x < w; ++x) {
    int32_t y = 0;
    while (y < h) {
      if (d.grey8[y][x] == 255) {
        ++y;
        continue;
      }
      int32_t s = y, e = y;
      int64_t sum = 0;
      while (e < h && d.grey8[e][x] != 255) sum += g.grey8[e][x], ++e;
      int32_t length = e - s;
      if (s == 0 || e >= h) {
        for (int32_t i = s; i < e; ++i) cls.grey8[i][x] = 1;
      } else if (length < 10 &&
                 (sum >= int64_t{g.grey8[s - 1][x]} * length || sum >= int64_t{g.grey8[e][x]} * length)) {
        for (int32_t i = s; i < e; ++i) {
          uint8_t& c = cls.grey8[i][x];
          if (c == 0) c = 3;
          else if (c == 2) c = 4;
        }
      }
      y = e;
    }
  }
  // The state owns both images from here on; the next call frees them before it makes new ones.
  state->run_classes = cls;
  state->run_lengths = len;
  return 0;
}

// Clears ink under wide suspicious runs in the lower half of the stack. It reads run_classes and
// writes dark_votes only, so rows further down are still judged by their classes from before the
// blanking.
void FcBlankWideRuns(FcState* state) {
  const ImageArray& cls = state->run_classes;
  const ImageArray& d = state->dark_votes;
  int32_t h = cls.height, w = cls.width;
  for (int32_t y = h / 2; y < h; ++y) {
    int32_t x = 0;
    while (x < w) {
      uint8_t c = cls.grey8[y][x];
      if (c != 2 && c != 3) {
        ++x;
        continue;
      }
      // Classes 2 and 3 are joined into one stretch, because the column pass may have changed
      // single pixels inside a run.
      int32_t first = x;
      while (x + 1 < w && (cls.grey8[y][x + 1] == 2 || cls.grey8[y][x + 1] == 3)) ++x;
      int32_t last = x;
      // The difference is one less than the pixel count, so a stretch of 21 pixels stays and one
      // of 22 blanks its columns from this row to the bottom.
      if (last - first > 20)
        for (int32_t r = y; r < h; ++r) std::memset(d.grey8[r] + first, 255, static_cast<size_t>(last - first + 1));
      ++x;
    }
  }
}

// Gives the highest dark_votes value that still counts as ink. With good or unestimated contrast
// only 0 counts, or up to 25 when at least 41 percent of the stack is flat: 4100 of 10000 pixels
// are enough. Contrast from 20 to 35 allows 63, and lower contrast allows kFcHalfLevelsInk.
int32_t FcInkVoteThreshold(const FcState* state) {
  const int32_t w = state->dark_votes.width, h = state->dark_votes.height;
  const int64_t samples = w > 0 && h > 0 ? int64_t{w} * h : 0;
  const int32_t c = state->contrast;
  if (c == -1 || c >= 36) return samples > 0 && int64_t{state->always_flat_count} * 100 / samples >= 41 ? 25 : 0;
  return c < 20 ? kFcHalfLevelsInk : 63;
}

bool FcShapedLikeCharacter(int32_t width, int32_t height, int32_t horizontal_scale) {
  // Both edges of a stroke may each lose about a pixel of the region to blur and the
  // compression before the ink is thresholded: a narrow character of a small plate, enlarged
  // to the stack, looks like a bar unless its width is judged with those two pixels.
  const int64_t lost = 2 * int64_t{std::max(horizontal_scale, 0)};
  // True while the height is under 3.5 times the widened width, counted in hundredths of a stack
  // pixel. At scale 300 a component 4 wide and 30 high passes, 6000 < (400 + 600) * 7; without the
  // two added pixels, 2800 would be the limit and it would fail.
  return int64_t{height} * 200 < (int64_t{width} * 100 + lost) * 7;
}

int FcDominantHeight(int32_t count, const FcComponentInfo* infos, int32_t tolerance, int32_t* height) {
  return FcDominantHeightWithin(count, infos, tolerance, FcHeightRange{INT32_MIN, INT32_MAX, 0}, height);
}

// Least squares about the mean. The points (0,10), (10,12), (20,14) give sxx 200 and sxy 40, so
// slope 0.2 and intercept 10. On failure, -1 for fewer than two points or -2 for points in one
// column, the outputs are left untouched.
int FcFitLine(const FcFitPoint* p, int32_t count, float* slope, float* intercept) {
  if (count <= 1) return -1;
  float sx = 0, sy = 0;
  for (int32_t i = 0; i < count; ++i) sx += p[i].x, sy += p[i].y;
  float mx = sx / count, my = sy / count;
  float sxx = 0, sxy = 0;
  for (int32_t i = 0; i < count; ++i) {
    float dx = p[i].x - mx;
    sxx += dx * dx;
    sxy += dx * (p[i].y - my);
  }
  // With all x equal the division below would have a zero divisor.
  if (sxx < 1e-34f) return -2;
  *slope = sxy / sxx;
  *intercept = my - *slope * mx;
  return 0;
}

// With the slope fixed, the best intercept is the mean of y - slope * x, so a single point is
// enough.
int FcFitIntercept(const FcFitPoint* p, int32_t count, float slope, float* intercept) {
  if (count < 1) return -1;
  float sx = 0, sy = 0;
  for (int32_t i = 0; i < count; ++i) sx += p[i].x, sy += p[i].y;
  *intercept = (sy - slope * sx) / count;
  return 0;
}

namespace {

using Matrix = std::vector<std::vector<int32_t>>;

// Carries links along chains: if p goes with i and i goes with q, an undecided p and q become
// linked (2), while a pair already held apart becomes a contradiction (-100). The intermediate i
// must stay the outermost loop, so that links found through earlier ones extend into longer
// chains.
void Closure(Matrix& c) {
  size_t k = c.size();
  for (size_t i = 0; i < k; ++i)
    for (size_t p = 0; p < k; ++p) {
      if (c[p][i] <= 0) continue;
      for (size_t q = 0; q < k; ++q) {
        if (c[i][q] <= 0) continue;
        if (c[p][q] == 0) c[p][q] = 2;
        else if (c[p][q] < 0) c[p][q] = -100;
      }
    }
}

// Drops the difference between direct (1) and derived (2) links. In a group 1 is a member, -1 is
// apart, 3 is contradictory and 0 is undecided; only 1 counts as membership later.
int32_t GroupClass(int32_t entry) {
  if (entry >= 1) return 1;
  if (entry == -100) return 3;
  if (entry < 0) return -1;
  return 0;
}

// A two-row plate may carry only two characters on a line (two letters above two digits), or
// a single one (the district "M" above "C 8"): two lines holding three characters together,
// one of them at least two, hold the plate's text as surely as one line of three. A lone
// component beside the text instead of over or under it is dropped afterwards.
bool TwoLinesOfText(const std::vector<int32_t>& members) {
  // The pairs count must be tested too: three lone components would make three lines without one
  // of them holding two.
  int32_t pairs = 0, lines = 0;
  for (int32_t m : members) pairs += m >= 2, lines += m >= 1;
  return pairs >= 1 && lines >= 2;
}

// Line through the points, or only the intercept with the given slope.
void FitRow(const std::vector<FcFitPoint>& pts, bool full, float reference, float* slope, float* intercept) {
  *slope = reference;
  if (full && FcFitLine(pts.data(), static_cast<int32_t>(pts.size()), slope, intercept) == 0) return;
  // Too few points or all at one column: keep the reference slope.
  *slope = reference;
  FcFitIntercept(pts.data(), static_cast<int32_t>(pts.size()), reference, intercept);
}

// Goes from votes to ink, to components, to accepted characters, to lines. A status of 0 is
// undecided, 1 is accepted and a negative value tells which test failed, so most tests look only
// at survivors of the earlier ones. 0 is returned on success, 1 when an image or memory is
// lacking, and other codes name the check that ended the run. What was built by then stays in the
// state.
int FindTextLines(FcConfig* config, FcRequest* request, FcState* state, int32_t least_ink_votes) {
  const ImageArray& d = state->dark_votes;
  int32_t ws = d.width, hs = d.height;
  // least_ink_votes can only raise the threshold that the contrast asks for, never lower it.
  const int32_t a = std::max(FcInkVoteThreshold(state), least_ink_votes);
  FcResetComponents(state);
  ImageArray ink = ImCreateArray(hs, ws, 1);
  if (!ImArrayValid(ink)) return 1;
  for (int32_t y = 0; y < hs; ++y) {
    const uint8_t* __restrict in = d.grey8[y];
    uint8_t* __restrict out = ink.grey8[y];
    for (int32_t x = 0; x < ws; ++x) out[x] = in[x] <= a ? 0 : 255;
  }
  // Handed to the state at once, so the many early returns below need not free it.
  state->ink_image = ink;
  ImComponentList list = FcComponents(ink, 0, 1);
  if (list.count < 0) return 1;
  state->components = list.components;
  state->component_count = list.count;
  if (list.count == 0) return 10;
  auto* infos = static_cast<FcComponentInfo*>(std::calloc(static_cast<size_t>(list.count), sizeof(FcComponentInfo)));
  if (!infos) return 1;
  state->infos = infos;
  state->info_count = list.count;
  for (int32_t i = 0; i < list.count; ++i) {
    ImageComponent* comp = &list.components[i];
    FcComponentInfo& f = infos[i];
    // index keeps the place in the component list, because infos is sorted by position further
    // down.
    f.index = i;
    f.status = 0;
    f.width = comp->right - comp->left + 1;
    f.height = comp->bottom - comp->top + 1;
    f.centre_x = comp->left + f.width / 2;
    f.centre_y = comp->top + f.height / 2;
    f.reserved1[0] = f.reserved1[1] = -1;
    f.contrast = -1;
    f.contrast_deviation = -10000;
    f.line = -1;
    f.reserved2[0] = f.reserved2[1] = f.reserved2[2] = -1;
    // This points into the list held by state->components and is valid only as long as that list.
    // Moving infos about does not disturb it.
    f.component = comp;
  }
  if (list.count < 3) return 10;
  int32_t tall = 0;
  for (int32_t i = 0; i < list.count; ++i) tall += infos[i].height >= 4;
  // Specks under four rows do not count here, so noise alone does not end the run; 101 or more
  // taller components do.
  if (tall >= 101) return 19;
  const FcHeightRange acceptable = FcAcceptableHeights(hs, request->rows, config->initial_height_dif,
                                                       config->disable_segment_height_test == 0);
  // Print too small for the region checks is no character, however much of it there is.
  const int32_t lowest = std::max(state->stack_min_height, acceptable.lowest_component);
  for (int32_t i = 0; i < list.count; ++i) {
    if (infos[i].height < lowest) infos[i].status = -1;
    else if (infos[i].height > state->stack_max_height) infos[i].status = -2;
  }
  int32_t candidates = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    FcComponentInfo& f = infos[i];
    if (f.status != 0) continue;
    const ImageComponent& comp = *f.component;
    // pixels holds x and y in turn, so entry 2 * p is the column and 2 * p + 1 the row.
    int32_t outside = 0;
    for (int32_t p = 0; p < comp.count; ++p)
      outside += state->run_classes.grey8[comp.pixels[2 * p + 1]][comp.pixels[2 * p]] != 0;
    // Goes when more than a quarter of its pixels lie in runs of a class other than 0: of 40
    // pixels 10 may be outside, 11 may not.
    if (comp.count < 4 * outside) f.status = -11;
    else ++candidates;
  }
  if (candidates >= 31) return 19;
  int32_t dominant = -1;
  // Among the heights the region checks can accept; failing that, the plain majority, which
  // ends the run there.
  int r = FcDominantHeightWithin(list.count, infos, config->initial_height_dif, acceptable, &dominant);
  if (r) r = FcDominantHeight(list.count, infos, config->initial_height_dif, &dominant);
  if (r) return r;
  state->dominant_height = dominant;
  for (int32_t i = 0; i < list.count; ++i) {
    FcComponentInfo& f = infos[i];
    if (f.status != 0) continue;
    // The limit of 10 percent is strict. With a dominant height of 30, a component of 32 is
    // accepted (200 < 300) and one of 33 gets -3.
    f.status = int64_t{std::abs(f.height - dominant)} * 100 < int64_t{dominant} * 10 ? 1 : -3;
  }
  // A line seen at an angle grows taller toward the nearer end, and small print loses a region
  // pixel or two of its height to blur besides: its end characters fall off the tolerance.
  const bool small_print =
      state->vertical_scale > 0 && int64_t{dominant} * 100 <= int64_t{kFcSlopedMostHeight} * state->vertical_scale;
  FcAcceptAlongHeightTrend(list.count, infos, dominant, small_print ? kFcSmallPrintTrend : kFcTurnedTrend);
  // Stands after the trend step so that the statuses it leaves are judged too. A component 10 high
  // goes at 40 columns and stays at 39.
  for (int32_t i = 0; i < list.count; ++i)
    if (infos[i].status == 1 && infos[i].width >= 4 * infos[i].height) infos[i].status = -10;
  // Contrast of every component against the rest of its box.
  const ImageArray& g = state->normalised_stack;
  int64_t contrast_sum = 0, contrast_count = 0;
  // Rejected components are measured as well, but only accepted ones enter the mean they are
  // compared with.
  for (int32_t i = 0; i < list.count; ++i) {
    FcComponentInfo& f = infos[i];
    const ImageComponent& comp = *f.component;
    int64_t ink_sum = 0, box_sum = 0;
    for (int32_t p = 0; p < comp.count; ++p) ink_sum += g.grey8[comp.pixels[2 * p + 1]][comp.pixels[2 * p]];
    for (int32_t y = comp.top; y <= comp.bottom; ++y)
      for (int32_t x = comp.left; x <= comp.right; ++x) box_sum += g.grey8[y][x];
    int64_t box_count = int64_t{f.width} * f.height, bg_count = box_count - comp.count;
    // A component that fills its box has no background to compare with, and one that is not darker
    // than its background has no contrast; both keep -1.
    if (comp.count > 0 && bg_count > 0) {
      int64_t ink_mean = ink_sum / comp.count, bg_mean = (box_sum - ink_sum) / bg_count;
      if (ink_mean < bg_mean) f.contrast = static_cast<int32_t>(bg_mean - ink_mean);
    }
    if (f.status == 1 && f.contrast != -1) contrast_sum += f.contrast, ++contrast_count;
  }
  if (contrast_count == 0) return 10;
  int64_t mean_contrast = contrast_sum / contrast_count;
  for (int32_t i = 0; i < list.count; ++i) {
    FcComponentInfo& f = infos[i];
    // Without a measured contrast the deviation stays at -10000 and the status is not touched, so
    // an accepted component remains accepted.
    if (f.contrast == -1) continue;
    // Percent above or below the mean. With a mean of 50, a contrast of 30 gives -40 and the
    // component goes, while 31 gives -38 and it stays.
    f.contrast_deviation =
        mean_contrast > 0 ? static_cast<int32_t>((f.contrast - mean_contrast) * 100 / mean_contrast) : 0;
    if (f.status == 1 && f.contrast_deviation < -39) f.status = -4;
  }
  int32_t accepted = 0;
  bool shaped = false;
  for (int32_t i = 0; i < list.count; ++i)
    if (infos[i].status == 1)
      ++accepted, shaped = shaped || FcShapedLikeCharacter(infos[i].width, infos[i].height, state->horizontal_scale);
  if (accepted < 3) return 10;
  if (accepted >= 16) return 9;
  // The accepted components may all be upright bars, such as the posts of a fence; at least one
  // must have the proportions of a character.
  if (!shaped) return 24;
  // Selection sort by left.
  for (int32_t i = 0; i < list.count; ++i) {
    int32_t m = i;
    for (int32_t j = i + 1; j < list.count; ++j)
      if (infos[j].component->left < infos[m].component->left) m = j;
    if (m != i) std::swap(infos[i], infos[m]);
  }
  // Filled after the sort, so acc runs from left to right. The end gaps below and the order of
  // each line's members depend on that.
  std::vector<int32_t> acc;
  for (int32_t i = 0; i < list.count; ++i)
    if (infos[i].status == 1) acc.push_back(i);
  // Looks for a stray component at either end, set off by a wide gap. Asking for five leaves at
  // least three even if both ends are dropped.
  if (acc.size() >= 5) {
    int64_t hsum = 0;
    for (int32_t i : acc) hsum += infos[i].height;
    int32_t m = static_cast<int32_t>(hsum / static_cast<int64_t>(acc.size()));
    // 12/7 of the mean height: characters 28 high make a gap of 48 columns or more suspicious. The
    // stray must also end in the left third or start in the last quarter of the stack.
    int32_t wgap = m * 12 / 7;
    FcComponentInfo& f0 = infos[acc[0]];
    FcComponentInfo& f1 = infos[acc[1]];
    FcComponentInfo& fl = infos[acc.back()];
    FcComponentInfo& fp = infos[acc[acc.size() - 2]];
    int32_t g1 = f1.component->left - f0.component->right;
    int32_t g2 = fl.component->left - fp.component->right;
    bool drop_first = g1 >= wgap && f0.component->right < ws / 3;
    bool drop_last = g2 >= wgap && fl.component->left > 3 * ws / 4;
    if (drop_first) f0.status = -9;
    if (drop_last) fl.status = -9;
    if (drop_first || drop_last) {
      // The indexes are collected again because a dropped end no longer has status 1.
      acc.clear();
      for (int32_t i = 0; i < list.count; ++i)
        if (infos[i].status == 1) acc.push_back(i);
    }
  }
  size_t k = acc.size();
  // Pairwise relation of the accepted components, kept symmetric: positive for the same line, 0
  // for undecided, negative for different lines. Each component is linked to itself.
  Matrix cm(k, std::vector<int32_t>(k, 0));
  for (size_t i = 0; i < k; ++i) {
    cm[i][i] = 1;
    for (size_t j = i + 1; j < k; ++j) {
      int32_t dx = infos[acc[j]].centre_x - infos[acc[i]].centre_x;
      int32_t dy = infos[acc[j]].centre_y - infos[acc[i]].centre_y;
      int32_t s = dx == 0 ? (dy >= 0 ? 1000 : -1000) : dy * 100 / dx;
      // The slope in percent that an offset of one character height would cause at this distance.
      int32_t reach = dx == 0 ? 1000 : dominant * 100 / dx;
      int32_t v = 0;
      // Pairs steeper than 36 percent are apart. A flatter pair is linked only if a shift by one
      // height would clearly break that limit. With height 30, dx 40 and dy 4 the slope is 10 and
      // the reach 75, so they are linked; at dx 100 and dy 5 the reach is 30, 5 + 30 stays within
      // 36, and the pair is left undecided.
      if (std::abs(s) >= 37) v = -1;
      else if (std::abs(s + reach) > 36 && std::abs(s - reach) > 36) v = 1;
      cm[i][j] = cm[j][i] = v;
    }
  }
  // Near neighbours settle distant pairs here, before the rows are counted and lines are fitted.
  Closure(cm);
  size_t best_row = 0;
  int32_t best_count = -1;
  for (size_t i = 0; i < k; ++i) {
    int32_t n = 0;
    for (size_t j = 0; j < k; ++j) n += cm[i][j] > 0;
    // The strict comparison keeps the first, leftmost row among equals.
    if (n > best_count) best_count = n, best_row = i;
  }
  auto centre = [&](size_t j) {
    return FcFitPoint{static_cast<float>(infos[acc[j]].centre_x), static_cast<float>(infos[acc[j]].centre_y)};
  };
  // Without a row of three the reference slope is level.
  float reference = 0.0f;
  if (best_count >= 3) {
    std::vector<FcFitPoint> pts;
    for (size_t j = 0; j < k; ++j)
      if (cm[best_row][j] > 0) pts.push_back(centre(j));
    float slope = 0, intercept = 0;
    if (FcFitLine(pts.data(), static_cast<int32_t>(pts.size()), &slope, &intercept) == 0) reference = slope;
  }
  bool inside_set = false;
  // Second round: a line is laid through each component's partners and tested against the boxes of
  // the others. Results are written back at once, so later rows already work with the links found
  // by earlier ones.
  for (size_t i = 0; i < k; ++i) {
    std::vector<FcFitPoint> pts;
    for (size_t j = 0; j < k; ++j)
      if (cm[i][j] > 0) pts.push_back(centre(j));
    int32_t v = static_cast<int32_t>(pts.size());
    if (v < 1) continue;
    float slope, intercept;
    // Only a row of at least three that is also the longest, or any such row when no row had three
    // at first, gets its own slope. Two or three centres close together would give a wild angle,
    // so the others borrow the reference.
    FitRow(pts, v >= 3 && (v == best_count || best_count < 3), reference, &slope, &intercept);
    for (size_t j = 0; j < k; ++j) {
      if (cm[i][j] > 0) continue;
      const ImageComponent& comp = *infos[acc[j]].component;
      int32_t y = static_cast<int32_t>(slope * infos[acc[j]].centre_x + intercept + 0.5f);
      // The line misses the box or only touches its edge: an undecided pair is settled as apart,
      // and earlier refusals stand.
      if (!(y > comp.top && y < comp.bottom)) {
        if (cm[i][j] == 0) cm[i][j] = cm[j][i] = -1;
        continue;
      }
      int32_t value;
      // With up to three partners, crossing the box is enough to link an undecided pair. A pair
      // held apart before becomes a contradiction instead.
      if (v < 4) {
        value = cm[i][j] == 0 ? 2 : -100;
      } else {
        // Four or more partners fix the line well enough to ask for the middle third of the box.
        // For rows 10 to 40 the bounds are 20 and 30, so y must be 21 to 29.
        bool middle = (2 * comp.top + comp.bottom) / 3 < y && y < (comp.top + 2 * comp.bottom) / 3;
        value = (cm[i][j] == 0 && middle) ? 2 : -100;
      }
      cm[i][j] = cm[j][i] = value;
      inside_set = true;
    }
  }
  // New links and contradictions have to travel along the chains again before groups are formed.
  if (inside_set) Closure(cm);
  Matrix groups;
  for (size_t i = 0; i < k; ++i) {
    Matrix::iterator target = groups.end();
    // Takes the first group that shares a linked component with row i. The iterator stays valid
    // because groups grows only after the search.
    for (auto it = groups.begin(); it != groups.end() && target == groups.end(); ++it)
      for (size_t j = 0; j < k; ++j)
        if (cm[i][j] >= 1 && (*it)[j] == 1) {
          target = it;
          break;
        }
    if (target == groups.end()) {
      std::vector<int32_t> g0(k);
      for (size_t j = 0; j < k; ++j) g0[j] = GroupClass(cm[i][j]);
      groups.push_back(g0);
    } else {
      for (size_t j = 0; j < k; ++j) {
        int32_t& e = (*target)[j];
        // Merging fills in what the group had left undecided. A member that this row holds apart
        // turns to 3 and no longer counts.
        if (e == 0) e = GroupClass(cm[i][j]);
        else if (e == 1 && cm[i][j] < 0) e = 3;
      }
    }
  }
  struct GroupInfo {
    int32_t members, left, right;
  };
  auto describe = [&](const std::vector<int32_t>& grp) {
    GroupInfo gi{0, INT32_MAX, INT32_MIN};
    for (size_t j = 0; j < k; ++j)
      if (grp[j] == 1) {
        ++gi.members;
        gi.left = std::min(gi.left, infos[acc[j]].component->left);
        gi.right = std::max(gi.right, infos[acc[j]].component->right);
      }
    return gi;
  };
  size_t best_group = 0;
  int32_t best_members = -1;
  std::vector<int32_t> members;
  for (size_t i = 0; i < groups.size(); ++i) {
    int32_t m = describe(groups[i]).members;
    members.push_back(m);
    // On equal size the first group stays the best, as in the search for the best row.
    if (m > best_members) best_members = m, best_group = i;
  }
  if (best_members < 3 && !(request->rows == 2 && TwoLinesOfText(members))) return 34;
  // A plate of one row keeps only its largest group; the rest is taken for clutter.
  if (request->rows == 1 && groups.size() >= 2) {
    Matrix kept{groups[best_group]};
    groups.swap(kept);
  } else if (request->rows == 2) {
    std::vector<GroupInfo> gi;
    for (auto& grp : groups) gi.push_back(describe(grp));
    Matrix kept;
    for (size_t i = 0; i < groups.size(); ++i) {
      // A lone component is kept only if its columns overlap another group, that is, if it stands
      // over or under text. With text over columns 10 to 60, one at 20 to 30 stays and one at 70
      // to 80 goes.
      bool overlaps = false;
      for (size_t j = 0; j < groups.size() && !overlaps; ++j)
        if (j != i && gi[i].members > 0 && gi[j].members > 0)
          overlaps = gi[i].left < gi[j].right && gi[j].left < gi[i].right;
      if (gi[i].members == 1 && !overlaps) continue;
      kept.push_back(groups[i]);
    }
    groups.swap(kept);
  }
  if (static_cast<int32_t>(groups.size()) < request->rows) return 30;
  // A component found in several groups belongs to the first of them; one in no kept group stays
  // at -1 and is ignored below.
  for (size_t gidx = 0; gidx < groups.size(); ++gidx)
    for (size_t j = 0; j < k; ++j)
      if (groups[gidx][j] == 1 && infos[acc[j]].line == -1) infos[acc[j]].line = static_cast<int32_t>(gidx);
  auto* lines = static_cast<FcLine*>(std::calloc(groups.size(), sizeof(FcLine)));
  if (!lines) return 1;
  // Stored before the members are allocated. The zeroed array keeps the member pointers null if an
  // allocation fails midway.
  state->lines = lines;
  state->line_count = static_cast<int32_t>(groups.size());
  for (size_t gidx = 0; gidx < groups.size(); ++gidx) {
    FcLine& line = lines[gidx];
    // FLT_MAX marks values not computed yet; FcLineGeometry replaces them.
    line.fit_top_slope = line.fit_top_intercept = line.fit_bottom_slope = line.fit_bottom_intercept = FLT_MAX;
    line.top_slope = line.top_intercept = line.bottom_slope = line.bottom_intercept = FLT_MAX;
    line.left = line.right = -1;
    line.active = 1;
    int32_t n = 0;
    for (size_t j = 0; j < k; ++j) n += infos[acc[j]].line == static_cast<int32_t>(gidx);
    // At least one element is requested, as calloc may return null for a size of zero, which would
    // look like a failure.
    line.members = static_cast<FcComponentInfo*>(std::calloc(static_cast<size_t>(std::max(n, 1)), sizeof(FcComponentInfo)));
    if (!line.members) return 1;
    // Members are copies, so later changes to infos do not reach the lines.
    for (size_t j = 0; j < k; ++j)
      if (infos[acc[j]].line == static_cast<int32_t>(gidx)) line.members[line.member_count++] = infos[acc[j]];
  }
  int32_t count = 0, left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  int64_t hsum = 0;
  for (size_t j = 0; j < k; ++j) {
    const FcComponentInfo& f = infos[acc[j]];
    if (f.line < 0) continue;
    ++count;
    hsum += f.height;
    left = std::min(left, f.component->left);
    right = std::max(right, f.component->right);
    top = std::min(top, f.component->top);
    bottom = std::max(bottom, f.component->bottom);
  }
  if (count < 3) return 10;
  if (count >= 16) return 19;
  // The mean height is the yardstick for the region checks, and a seventh of it is the margin the
  // text must keep from the border.
  int32_t m = static_cast<int32_t>(hsum / count), e = m / 7;
  int32_t per_line = hs / state->line_count;
  // With a mean of 35, each line needs at least 70 rows of the stack, unless the test is disabled,
  // and at most 210.
  if (config->disable_segment_height_test == 0 && per_line < 2 * m) return 21;
  if (6 * m < per_line) return 22;
  // Comparing left * 7 with m avoids the rounding in e: at a mean of 34 a left of 4 fails (28 <
  // 34), although 34 / 7 is cut to 4.
  if (left * 7 < m) return 27;
  if (ws - e < right) return 28;
  if (top < e) return 25;
  if (hs - e < bottom) return 26;
  return 0;
}

}  // namespace

int FcFindTextLines(FcConfig* config, FcRequest* request, FcState* state) {
  return FindTextLines(config, request, state, 0);
}

// A second run is worthwhile only when too few characters were found and the first threshold lay
// below half the levels; otherwise the threshold would not change.
bool FcLinesWantHalfTheLevels(int rc, const FcState* state) {
  return rc == 10 && state && FcInkVoteThreshold(state) < kFcHalfLevelsInk;
}

int FcFindTextLinesOfHalfTheLevels(FcConfig* config, FcRequest* request, FcState* state) {
  return FindTextLines(config, request, state, kFcHalfLevelsInk);
}

// Fits the upper and lower edge of each line and derives the overall text position from them. It
// needs the lines of a search that succeeded and returns 39 when there are none or a fit fails.
int FcLineGeometry(FcConfig*, FcRequest*, FcState* state) {
  int32_t n = state->line_count;
  if (n <= 0) return 39;
  for (int32_t l = 0; l < n; ++l) {
    FcLine& line = state->lines[l];
    line.left = INT32_MAX;
    line.right = INT32_MIN;
    std::vector<FcFitPoint> tops, bottoms;
    for (int32_t i = 0; i < line.member_count; ++i) {
      const ImageComponent& c = *line.members[i].component;
      line.left = std::min(line.left, c.left);
      line.right = std::max(line.right, c.right);
      float x = static_cast<float>((c.left + c.right) / 2);
      tops.push_back({x, static_cast<float>(c.top)});
      bottoms.push_back({x, static_cast<float>(c.bottom)});
    }
    // A line of one member has no slope of its own; its fit values stay at FLT_MAX and are not
    // used unless it is the main line.
    if (line.member_count >= 2) {
      if (FcFitLine(tops.data(), line.member_count, &line.fit_top_slope, &line.fit_top_intercept) ||
          FcFitLine(bottoms.data(), line.member_count, &line.fit_bottom_slope, &line.fit_bottom_intercept))
        return 39;
    }
  }
  // The line with the most members leads; on a tie the later one does.
  int32_t main = 0;
  for (int32_t l = 1; l < n; ++l)
    if (state->lines[l].member_count >= state->lines[main].member_count) main = l;
  const FcLine& ml = state->lines[main];
  // Mean of the two edges: slopes of 0.04 and 0.06 give 0.05, which lines of one or two members
  // take over.
  float common = (ml.fit_bottom_slope + ml.fit_top_slope) / 2;
  for (int32_t l = 0; l < n; ++l) {
    FcLine& line = state->lines[l];
    line.active = 1;
    if (l == main || line.member_count > 2) {
      line.top_slope = line.fit_top_slope, line.top_intercept = line.fit_top_intercept;
      line.bottom_slope = line.fit_bottom_slope, line.bottom_intercept = line.fit_bottom_intercept;
      continue;
    }
    std::vector<FcFitPoint> tops, bottoms;
    for (int32_t i = 0; i < line.member_count; ++i) {
      const ImageComponent& c = *line.members[i].component;
      float x = static_cast<float>((c.left + c.right) / 2);
      tops.push_back({x, static_cast<float>(c.top)});
      bottoms.push_back({x, static_cast<float>(c.bottom)});
    }
    line.top_slope = line.bottom_slope = common;
    // Only the height of each edge is fitted, since one or two members say little about the angle.
    if (FcFitIntercept(tops.data(), line.member_count, common, &line.top_intercept) ||
        FcFitIntercept(bottoms.data(), line.member_count, common, &line.bottom_intercept))
      return 39;
  }
  int32_t left = INT32_MAX, right = INT32_MIN, top = 0, bottom = 0;
  int64_t hsum = 0;
  for (int32_t l = 0; l < n; ++l) {
    const FcLine& line = state->lines[l];
    left = std::min(left, line.left);
    right = std::max(right, line.right);
    // Measured at column 0, with 1 for the inclusive last row and 0.5 for rounding: edges at 10.2
    // and 39.9 give 31.2, cut to 31.
    hsum += static_cast<int32_t>(line.bottom_intercept - line.top_intercept + 1.5f);
    if (line.top_intercept < state->lines[top].top_intercept) top = l;
    if (line.bottom_intercept > state->lines[bottom].bottom_intercept) bottom = l;
  }
  state->leftmost_left = left;
  state->rightmost_right = right;
  state->stack_mean_line_height = static_cast<int32_t>(hsum / n);
  // Back to region rows, in hundredths: 60 stack rows at 300 percent give 2000, that is 20 rows.
  state->line_height_hundredths =
      state->vertical_scale > 0 ? state->stack_mean_line_height * 10000 / state->vertical_scale : 0;
  state->top_line = top;
  state->bottom_line = bottom;
  state->top_slope = state->lines[top].top_slope;
  state->top_intercept = state->lines[top].top_intercept;
  state->bottom_slope = state->lines[bottom].bottom_slope;
  state->bottom_intercept = state->lines[bottom].bottom_intercept;
  // The geometry is already stored when four or more lines are refused.
  return n >= 4 ? 31 : 0;
}
