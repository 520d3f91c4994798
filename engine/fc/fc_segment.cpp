// The segmentation image of the rectified text, ink verification against the local plate
// contrast, the bright-bar flag and the verified-ink image.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../image/im_components.h"
#include "fc_internal.h"

namespace {

void Free(ImageArray* a) {
  if (ImArrayValid(*a)) ImFreeArray(a);
  *a = kImInvalidArray;
}

// Pixels are stored as x, y pairs in the list, so recolouring one component does not disturb the
// others still to be visited. The image must have the size of the one the list was made from.
void SetComponent(const ImageArray& img, const ImageComponent& c, uint8_t value) {
  for (int32_t p = 0; p < c.count; ++p) img.grey8[c.pixels[2 * p + 1]][c.pixels[2 * p]] = value;
}

int32_t Height(const ImageComponent& c) { return c.bottom - c.top + 1; }
int32_t Width(const ImageComponent& c) { return c.right - c.left + 1; }

// Both sides must be at most h / 7, 5 pixels for h 35, so a long thin stroke survives. Erased ink
// becomes 4, which the later passes no longer see as ink.
int Specks(const ImageArray& seg, int32_t h) {
  ImComponentList list = FcComponents(seg, 0, 1);
  if (list.count < 0) return 1;
  for (int32_t i = 0; i < list.count; ++i)
    if (Height(list.components[i]) <= h / 7 && Width(list.components[i]) <= h / 7)
      SetComponent(seg, list.components[i], 4);
  FreeImageComponents(list.count, list.components);
  return 0;
}

}  // namespace

// The cut columns themselves are excluded. Without a cut the span runs to the image edge. Clamping
// keeps both ends valid as indices, and if xs ends up beyond xe the loops over the span do not
// run.
void FcCutSpan(const FcState* s, int32_t* xs, int32_t* xe) {
  int32_t w = s->ternary.width;
  *xs = s->left_cut_found ? s->left_cut + 1 : 0;
  *xe = s->right_cut_found ? s->right_cut - 1 : w - 1;
  *xs = std::clamp(*xs, 0, std::max(w - 1, 0));
  *xe = std::clamp(*xe, 0, std::max(w - 1, 0));
}

// Needs the row labels, text edges and cuts already set. Ink is 0 in the segmentation, and pixels
// that fail become 4. The earlier ink_level, background_level and difference images are replaced
// only once the new ones are complete.
int FcVerifyInk(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& seg = s->segmentation;
  const ImageArray& v = s->combined_votes;
  const ImageArray& dp = s->rect_dark_votes;
  const ImageArray& np = s->rect_removal_votes;
  const ImageArray& g = s->rect_grey;
  const ImageArray& t = s->ternary;
  int32_t w = seg.width, H = seg.height, h = s->mean_line_height;
  int32_t top = s->first_line_top, bottom = s->last_line_bottom, xs, xe;
  FcCutSpan(s, &xs, &xe);
  const int32_t* labels = s->row_labels;
  for (int32_t y = 0; y < H; ++y)
    if (labels[y] == 2)
      for (int32_t x = std::max(0, s->text_left); x <= std::min(w - 1, s->text_right); ++x)
        if (seg.grey8[y][x] == 0) seg.grey8[y][x] = 4;
  // Listed after the rows between lines were cleared, so a mark joining two lines there no longer
  // binds them into one component.
  ImComponentList list = FcComponents(seg, 0, 1);
  if (list.count < 0) return 1;
  if (list.count == 0) return 17;
  // Tells whether a column has ink in the text rows with a combined vote of at most 11. core also
  // asks for a dark vote below the removal vote; the right end of the span is found with that
  // stricter test, the left end without it.
  auto strong = [&](int32_t x, bool core) {
    for (int32_t y = top; y <= bottom; ++y)
      if (seg.grey8[y][x] == 0 && v.grey8[y][x] <= 11 && (!core || dp.grey8[y][x] < np.grey8[y][x])) return true;
    return false;
  };
  int32_t xa = -1, xb = -1;
  for (int32_t x = xs; x <= xe && xa < 0; ++x)
    if (strong(x, false)) xa = x;
  for (int32_t x = xe; x >= xs && xb < 0; --x)
    if (strong(x, true)) xb = x;
  // No strong ink at all counts as a block narrower than a line.
  if (xa < 0 || xb < 0 || xb - xa < h) {
    FreeImageComponents(list.count, list.components);
    return 34;
  }
  // Splits the strong span into thirds: 30 to 330 gives 130 and 230. Contrast is measured per
  // third, so uneven light across the plate does not decide which ink is kept.
  int32_t t1 = (xb + 2 * xa) / 3, t2 = (xa + 2 * xb) / 3;
  ImageArray ink = ImCreateArray(H, w, 1), bg = ImCreateArray(H, w, 1), diff = ImCreateArray(H, w, 1);
  if (!ImArrayValid(ink) || !ImArrayValid(bg) || !ImArrayValid(diff)) {
    Free(&ink), Free(&bg), Free(&diff);
    FreeImageComponents(list.count, list.components);
    return 1;
  }
  ImFillArray(ink, 0xFFFFFF);
  ImFillArray(bg, 0xFFFFFF);
  ImFillArray(diff, 0xFFFFFF);
  auto third = [&](int32_t x) { return x < t1 ? 0 : x < t2 ? 1 : 2; };
  int64_t third_sum[3] = {0, 0, 0}, third_weight[3] = {0, 0, 0};
  struct Sum {
    int64_t s = 0, n = 0;
    void add(int v) { s += v, ++n; }
    int32_t mean(int32_t empty) const { return n ? static_cast<int32_t>(s / n) : empty; }
  };
  std::vector<int32_t> comp_bg(list.count), comp_centre(list.count);
  // Sums over boxes of the light pixels' grey and their count, from summed-area tables.
  const size_t stride = static_cast<size_t>(w) + 1;
  // The extra row and column of zeros let a box at the image edge use the same four reads as an
  // inner one. After the tables are built, a box costs the same whatever its size.
  std::vector<int64_t> area_sum(stride * (H + 1), 0), area_count(stride * (H + 1), 0);
  for (int32_t y = 0; y < H; ++y) {
    int64_t row_sum = 0, row_count = 0;
    for (int32_t x = 0; x < w; ++x) {
      if (t.grey8[y][x] == 255) row_sum += g.grey8[y][x], ++row_count;
      area_sum[(y + 1) * stride + x + 1] = area_sum[y * stride + x + 1] + row_sum;
      area_count[(y + 1) * stride + x + 1] = area_count[y * stride + x + 1] + row_count;
    }
  }
  auto box = [&](int32_t y0, int32_t y1, int32_t x0, int32_t x1, Sum* out) {
    // Empty boxes are expected: a component that lies outside a third gives a reversed range for
    // it.
    if (y0 > y1 || x0 > x1) return;
    auto rect = [&](const std::vector<int64_t>& a) {
      return a[(y1 + 1) * stride + x1 + 1] - a[y0 * stride + x1 + 1] - a[(y1 + 1) * stride + x0] + a[y0 * stride + x0];
    };
    out->s += rect(area_sum);
    out->n += rect(area_count);
  };
  for (int32_t i = 0; i < list.count; ++i) {
    const ImageComponent& c = list.components[i];
    // Grey means are kept apart for core and rim pixels, and for rows inside and outside the text
    // lines, so blurred edges do not lighten the level of the core.
    Sum core_band, core_off, rim_band, rim_off, core_third[3];
    for (int32_t p = 0; p < c.count; ++p) {
      int32_t x = c.pixels[2 * p], y = c.pixels[2 * p + 1];
      if (v.grey8[y][x] >= 12) continue;
      int grey = g.grey8[y][x];
      bool band = labels[y] == 1;
      if (dp.grey8[y][x] < np.grey8[y][x]) {
        (band ? core_band : core_off).add(grey);
        if (y >= top && y <= bottom && x >= xa && x <= xb) core_third[third(x)].add(grey);
      } else {
        (band ? rim_band : rim_off).add(grey);
      }
    }
    int32_t bl = std::max(0, c.left - 1), br = std::min(w - 1, c.right + 2);
    int32_t bt = std::max(0, c.top - 1), bb = std::min(H - 1, c.bottom + 2);
    // A component whose box is lower than three quarters of a line, under 30 rows for h 40, takes
    // its background from the full image height, as a small box may hold too few light pixels.
    if ((bb - bt + 1) * 4 < 3 * h) bt = 0, bb = H - 1;
    Sum light, light_third[3];
    box(bt, bb, bl, br, &light);
    // The thirds of the strong span in the text rows.
    const int32_t third_from[3] = {xa, std::max(xa, t1), std::max(xa, t2)};
    const int32_t third_to[3] = {std::min(xb, t1 - 1), std::min(xb, t2 - 1), xb};
    for (int k = 0; k < 3; ++k)
      box(std::max(bt, top), std::min(bb, bottom), std::max(bl, third_from[k]), std::min(br, third_to[k]),
          &light_third[k]);
    // With no light pixel in the box the background is 0, the difference below cannot exceed 5,
    // and the component is erased.
    int32_t background = light.mean(0);
    comp_bg[i] = background;
    comp_centre[i] = (c.left + c.right) / 2;
    for (int k = 0; k < 3; ++k)
      if (core_third[k].n > 0) {
        int32_t b = light_third[k].n ? light_third[k].mean(0) : background;
        // Weighted by the number of core pixels, so large components decide a third's contrast
        // more than small ones.
        third_sum[k] += (b - core_third[k].mean(255)) * core_third[k].n;
        third_weight[k] += core_third[k].n;
      }
    // A second pass over the pixels, because the means are known only after the first has seen
    // them all. A group without samples gets level 255 and so no contrast.
    for (int32_t p = 0; p < c.count; ++p) {
      int32_t x = c.pixels[2 * p], y = c.pixels[2 * p + 1];
      bool band = labels[y] == 1;
      int32_t level = dp.grey8[y][x] < np.grey8[y][x] ? (band ? core_band : core_off).mean(255)
                                                       : (band ? rim_band : rim_off).mean(255);
      ink.grey8[y][x] = static_cast<uint8_t>(level);
      bg.grey8[y][x] = static_cast<uint8_t>(background);
      // 127 stands for no difference: background 180 and level 120 give 187. The upper limit of
      // 254 keeps 255 free for pixels that belong to no component, which FcVerifiedInkImage relies
      // on.
      diff.grey8[y][x] = static_cast<uint8_t>(std::clamp(background - level + 127, 0, 254));
    }
  }
  int32_t contrast[3];
  for (int k = 0; k < 3; ++k) contrast[k] = third_weight[k] ? static_cast<int32_t>(third_sum[k] / third_weight[k]) : 0;
  double ca = (xa + t1) / 2, cm = (t1 + t2) / 2, cb = (xb + t2) / 2;
  for (int32_t i = 0; i < list.count; ++i) {
    const ImageComponent& c = list.components[i];
    int32_t x = comp_centre[i];
    // Contrast is interpolated between the centres of the thirds and held constant beyond the
    // outer two. Equal centres take the mean, which avoids a division by zero.
    double b;
    if (x <= ca) b = contrast[0];
    else if (x >= cb) b = contrast[2];
    else if (x <= cm) b = cm == ca ? (contrast[0] + contrast[1]) / 2.0 : contrast[0] + (contrast[1] - contrast[0]) * (x - ca) / (cm - ca);
    else b = cb == cm ? (contrast[1] + contrast[2]) / 2.0 : contrast[1] + (contrast[2] - contrast[1]) * (x - cm) / (cb - cm);
    for (int32_t p = 0; p < c.count; ++p) {
      int32_t px = c.pixels[2 * p], py = c.pixels[2 * p + 1];
      int32_t d = comp_bg[i] - ink.grey8[py][px];
      // d must exceed 5, and from 6 to 10 it also needs a dark vote under 64. Where the local
      // contrast b is above 40, d must be at least half of it, and two thirds of it or 30: b 42
      // asks for 28, b 90 for 45.
      bool keep = d > 5 && (b <= 40 || ((3 * d >= 2 * b || d >= 30) && 2 * d >= b)) &&
                  (d > 10 || dp.grey8[py][px] < 64);
      if (!keep) seg.grey8[py][px] = 4;
    }
  }
  FreeImageComponents(list.count, list.components);
  Free(&s->ink_level);
  Free(&s->background_level);
  Free(&s->difference);
  s->ink_level = ink;
  s->background_level = bg;
  s->difference = diff;
  s->left_contrast = contrast[0];
  s->middle_contrast = contrast[1];
  s->right_contrast = contrast[2];
  return 0;
}

int FcGleCleaning(FcConfig* config, FcRequest*, FcState* s) {
  const ImageArray& seg = s->segmentation;
  const ImageArray& g = s->rect_grey;
  const ImageArray& t = s->ternary;
  int32_t w = seg.width, H = seg.height, xs, xe;
  FcCutSpan(s, &xs, &xe);
  int32_t top = std::max(0, s->first_line_top), bottom = std::min(H - 1, s->last_line_bottom);
  ImageArray bin = ImCreateArray(H, w, 1);
  if (!ImArrayValid(bin)) return 1;
  int64_t hist[256] = {0}, n = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int grey = g.grey8[y][x];
      bool ink = seg.grey8[y][x] == 0;
      // This fixed threshold is the fallback, used when the histogram stays empty.
      bin.grey8[y][x] = (!ink || grey > 47) ? 255 : 0;
      if (y < top || y > bottom || x < xs || x > xe) continue;
      int tri;
      if (grey <= config->must_be_black_gray_value) tri = 0;
      else if (grey >= config->must_be_white_gray_value) tri = 255;
      else if (t.grey8[y][x] != 0) tri = ink ? 0 : 255;
      else tri = 127;
      // Only pixels judged black enter the histogram, so the threshold splits dark ink from
      // lighter ink and not ink from plate.
      if (tri == 0) ++hist[grey], ++n;
    }
  if (n > 0) {
    double m = 0;
    for (int k = 0; k < 256; ++k) m += k * (double(hist[k]) / n);
    double w0 = 0, m0 = 0, best = -1;
    int threshold = 0;
    // Picks the threshold with the largest variance between the two classes, as in Otsu's method.
    // w0 is the share of pixels below th, and the branches on 0 and 1 avoid dividing by an empty
    // class. On a tie the highest threshold wins.
    for (int th = 0; th < 256; ++th) {
      if (th > 0) w0 += double(hist[th - 1]) / n, m0 += (th - 1) * (double(hist[th - 1]) / n);
      double a = w0 == 0 ? m0 : m0 / w0, b = w0 == 1 ? m - m0 : (m - m0) / (1 - w0);
      double score = (1 - w0) * w0 * (b - a) * (b - a);
      if (score >= best) best = score, threshold = th;
    }
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < w; ++x)
        bin.grey8[y][x] = (seg.grey8[y][x] != 0 || g.grey8[y][x] >= threshold) ? 255 : 0;
  }
  std::vector<uint8_t> line(static_cast<size_t>(std::max(w, H)));
  auto median_pass = [&](int32_t len, auto get, auto set) {
    // The line is copied first so that each median reads unfiltered neighbours and not values just
    // written.
    for (int32_t i = 0; i < len; ++i) line[i] = get(i);
    for (int32_t i = 0; i < len; ++i) {
      uint8_t v;
      if (i == 0 || i == len - 1) {
        int32_t j = i == 0 ? std::min(1, len - 1) : std::max(len - 2, 0);
        // An end has one neighbour only and takes the darker of the two, so ink at the image edge
        // is not worn away.
        v = std::min(line[i], line[j]);
      } else {
        uint8_t a = line[i - 1], b = line[i], c = line[i + 1];
        // Median of three: 255, 0, 255 gives 255 and removes a lone dark pixel, while 0, 255, 0
        // gives 0 and closes a gap.
        v = std::max(std::min(a, b), std::min(std::max(a, b), c));
      }
      set(i, v);
    }
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t y = 0; y < H; ++y)
      median_pass(w, [&](int32_t i) { return bin.grey8[y][i]; }, [&](int32_t i, uint8_t v) { bin.grey8[y][i] = v; });
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t x = 0; x < w; ++x)
      median_pass(H, [&](int32_t i) { return bin.grey8[i][x]; }, [&](int32_t i, uint8_t v) { bin.grey8[i][x] = v; });
  // The mask can only take ink away; gaps closed by the median do not become ink in the
  // segmentation.
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (seg.grey8[y][x] == 0 && bin.grey8[y][x] != 0) seg.grey8[y][x] = 4;
  ImFreeArray(&bin);
  return 0;
}

// Runs the stages in a fixed order and returns the first non-zero code. Cuts must be known before
// the span is taken, and ink is verified before small remains are removed. progress is set ahead
// of the optional and later stages, so it shows how far a failed run came.
int FcSegmentRectified(FcConfig* config, FcRequest* request, FcState* s) {
  int r = FcLightGapImage(config, request, s);
  if (r) return r;
  if (!config->disable_polarity_check) {
    s->progress = 2052;
    if ((r = FcPolarityCheck(config, request, s))) return r;
  }
  s->progress = 2053;
  if ((r = FcFindCuts(config, request, s))) return r;
  if (config->disable_close_to_edge_test != 1) {
    s->progress = 2054;
    if ((r = FcCloseToEdgeTest(config, request, s))) return r;
  }
  s->progress = 2055;
  Free(&s->segmentation);
  // Works on a copy, since the stages below recolour pixels and light_gap has to stay as it is.
  s->segmentation = ImCopyArray(s->light_gap);
  if (!ImArrayValid(s->segmentation)) return 1;
  const ImageArray& seg = s->segmentation;
  const ImageArray& t = s->ternary;
  int32_t w = seg.width, H = seg.height, h = s->mean_line_height, xs, xe;
  int32_t top = s->first_line_top, bottom = s->last_line_bottom;
  FcCutSpan(s, &xs, &xe);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = xs; x <= xe; ++x)
      if (t.grey8[y][x] == 0) seg.grey8[y][x] = 4;
  for (int32_t x = xs; x <= xe; ++x) {
    // Upwards the walk ends at the top row: a column of ink up to the edge trims nothing.
    int32_t k = top;
    while (k >= 0 && seg.grey8[k][x] == 0) --k;
    // Ink joined to the text row stays, even where it rises above it; everything from the first
    // gap outwards becomes 2.
    for (int32_t y = 0; y <= k; ++y) seg.grey8[y][x] = 2;
    int32_t l = bottom;
    while (l < H && seg.grey8[l][x] == 0) ++l;
    for (int32_t y = l + 1; y < H; ++y) seg.grey8[y][x] = 2;
  }
  {
    ImComponentList list = FcComponents(seg, 0, 1);
    if (list.count < 0) return 1;
    int32_t g = bottom - top + 1;
    for (int32_t i = 0; i < list.count; ++i) {
      const ImageComponent& c = list.components[i];
      int32_t f = c.top, e = c.bottom, above, inside;
      if (e < top + g / 2 && f < top && e >= top) {
        // Compares the rows outside the text band with those inside. With top 10, band height 40
        // and a component from row 4 to 14, 7 rows lie outside and 5 inside, so it is set to 2.
        // The other cases set inside to the full height, which keeps the component.
        above = top - f + 1, inside = e - top + 1;
      } else if (f > top + g / 2) {
        if (bottom >= e || bottom < f) above = 0, inside = g;
        else above = e - bottom + 1, inside = bottom - f + 1;
      } else {
        above = 0, inside = g;
      }
      if (inside < g / 7 || above >= inside) SetComponent(seg, c, 2);
    }
    FreeImageComponents(list.count, list.components);
  }
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (seg.grey8[y][x] == 0 && s->combined_votes.grey8[y][x] == 255) seg.grey8[y][x] = 4;
  const int32_t* labels = s->row_labels;
  // Cleans the h / 7 columns next to a cut. Outside the text rows all of them are cleared; inside,
  // each run of ink is judged separately by whether it goes on past the window.
  auto near_cut = [&](int32_t from, int32_t to, int dir, auto beyond_text) {
    // Window columns from..to (walking dir), clipped to the image.
    for (int32_t y = 0; y < H; ++y) {
      if (labels[y] != 1) {
        for (int32_t x = from; dir > 0 ? x <= to : x >= to; x += dir)
          if (x >= 0 && x < w) seg.grey8[y][x] = 4;
        continue;
      }
      int32_t x = from;
      while (dir > 0 ? x <= to : x >= to) {
        if (x < 0 || x >= w || seg.grey8[y][x] != 0) {
          x += dir;
          continue;
        }
        int32_t b = x;
        while ((dir > 0 ? x <= to : x >= to) && x >= 0 && x < w && seg.grey8[y][x] == 0) x += dir;
        int32_t last = x - dir;
        // A run that reaches the end of the window and continues beyond it belongs to a character
        // and is kept. Any other run loses the pixels that lie outside the text edge.
        bool ends_inside = dir > 0 ? last < to : last > to;
        bool next_not_ink = x < 0 || x >= w || seg.grey8[y][x] != 0;
        if (ends_inside || next_not_ink)
          for (int32_t i = b; i != x; i += dir)
            if (beyond_text(i)) seg.grey8[y][i] = 4;
      }
    }
  };
  if (s->left_cut_found)
    near_cut(s->left_cut + 1, s->left_cut + h / 7, 1, [&](int32_t x) { return x < s->text_left; });
  if (s->right_cut_found)
    near_cut(s->right_cut - 1, s->right_cut - h / 7, -1, [&](int32_t x) { return x > s->text_right; });
  {
    // The list is made again because the steps above have split or removed components.
    ImComponentList list = FcComponents(seg, 0, 1);
    if (list.count < 0) return 1;
    for (int32_t i = 0; i < list.count; ++i) {
      const ImageComponent& c = list.components[i];
      bool between = false;
      // Removes components lying wholly above the first line, between two lines or below the last.
      // Touching a line's edge row still counts as outside; reaching one row further in saves the
      // component.
      for (int32_t b = 0; b < s->line_row_count && !between; ++b) {
        int32_t upper = b == 0 ? 0 : s->line_rows[b - 1].bottom;
        between = c.top >= upper && c.bottom <= s->line_rows[b].top;
      }
      if (s->line_row_count > 0 && c.top >= s->line_rows[s->line_row_count - 1].bottom) between = true;
      if (between) SetComponent(seg, c, 2);
    }
    FreeImageComponents(list.count, list.components);
  }
  if ((r = FcVerifyInk(config, request, s))) return r;
  if (config->enable_gle_cleaning && (r = FcGleCleaning(config, request, s))) return r;
  if (Specks(seg, h)) return 1;
  // Stray marks beside the text matter only where a line height of room remains and at least one
  // side has no cut to bound it.
  if ((s->text_left >= h || w - s->text_right >= h) && !(s->left_cut_found && s->right_cut_found)) {
    ImComponentList list = FcComponents(seg, 0, 1);
    if (list.count < 0) return 1;
    std::vector<ImageComponent*> order;
    for (int32_t i = 0; i < list.count; ++i) order.push_back(&list.components[i]);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->left < b->left; });
    int32_t r0 = s->text_right;
    // Walks outwards from the text, moving r0 along with each component that joins. For h 40 a
    // mark is erased beyond a gap of 40, or beyond 20 if it is under 10 rows high. An erased mark
    // leaves r0 in place, so it cannot serve as a bridge to the next one.
    for (ImageComponent* c : order) {
      if (c->right < r0) continue;
      if (c->left >= r0 && (c->left - r0 > h || (c->left - r0 > h / 2 && Height(*c) * 4 < h)))
        SetComponent(seg, *c, 4);
      else
        r0 = c->right;
    }
    // The same walk to the left, in order of right edges; here a mark counts as low below a third
    // of the line height.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->right > b->right; });
    int32_t l0 = s->text_left;
    for (ImageComponent* c : order) {
      if (c->left > l0) continue;
      if (c->right <= l0 && (l0 - c->right > h || (l0 - c->right > h / 2 && Height(*c) * 3 < h)))
        SetComponent(seg, *c, 4);
      else
        l0 = c->left;
    }
    FreeImageComponents(list.count, list.components);
  }
  if (Specks(seg, h)) return 1;
  if (config->remove_small_components) {
    ImComponentList list = FcComponents(seg, 0, 1);
    if (list.count < 0) return 1;
    // Removes what is not taller than about two thirds of a line: for h 40 the limit is 40 - 13 =
    // 27 rows.
    for (int32_t i = 0; i < list.count; ++i)
      if (Height(list.components[i]) <= h - h / 3) SetComponent(seg, list.components[i], 4);
    FreeImageComponents(list.count, list.components);
  }
  return 0;
}

int FcDetectBrightBar(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& in = s->rect_input;
  const ImageArray& hc = s->horizontal_classes;
  int32_t w = in.width, H = in.height, h = s->mean_line_height;
  // Without a cut the limits lie just outside the image, so the tests below accept any column.
  int32_t cl = s->left_cut_found ? s->left_cut : -1, cr = s->right_cut_found ? s->right_cut : w;
  ImageArray bright = ImCreateArray(H, w, 1);
  if (!ImArrayValid(bright)) return 1;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < w; ++x) bright.grey8[y][x] = in.grey8[y][x] > 252 ? 0 : 255;
  ImComponentList list = FcComponents(bright, 0, 0);
  ImFreeArray(&bright);
  if (list.count < 0) return 1;
  bool raised = false, spoilt = false;
  for (int32_t i = 0; i < list.count; ++i) {
    const ImageComponent& c = list.components[i];
    int32_t cw = Width(c), ch = Height(c);
    // A narrow, tall bright component between the cuts raises the flag, while any wide or low one,
    // wherever it stands, spoils it. For h 42 the bar is at most 5 wide and more than 14 high.
    if (cw < h / 7 && ch > h / 3 && c.right >= cl && c.left <= cr) raised = true;
    if (cw > h / 7 || ch <= h / 3) spoilt = true;
  }
  FreeImageComponents(list.count, list.components);
  // The second test looks for a bar by its edges when no bright component showed one. It begins
  // five columns inside the image and right of the left cut.
  if (!raised) {
    int32_t x = cl + 1 <= 5 ? 5 : cl + 1;
    bool previous_candidate = false;
    for (; x <= std::min(w - 6, cr - 1); ++x) {
      bool candidate = true;
      for (int32_t y = 0; y < H && candidate; ++y) candidate = hc.grey8[y][x] == 255;
      if (!candidate) {
        previous_candidate = false;
        continue;
      }
      // Only the first column of a run of empty columns is examined.
      if (previous_candidate) continue;
      previous_candidate = true;
      int32_t hits = 0;
      for (int32_t y = 0; y < H; ++y) {
        // Finds the nearest class other than 255 within 11 columns to the left and 15 to the
        // right. A row counts when that is 2 on the left and 3 on the right, and more than three
        // quarters of the rows must agree.
        int lc = 255, rc = 255;
        for (int32_t i = x - 1; i >= std::max(0, x - 11) && lc == 255; --i) lc = hc.grey8[y][i];
        for (int32_t i = x + 1; i <= std::min(w - 1, x + 15) && rc == 255; ++i) rc = hc.grey8[y][i];
        hits += lc == 2 && rc == 3;
      }
      if (hits * 4 > H * 3) {
        raised = true;
        // Evidence from the edges stands by itself, so wide or low bright areas noted earlier no
        // longer count against it.
        spoilt = false;
        break;
      }
    }
  }
  s->bright_bar = raised && !spoilt;
  return 0;
}

// Needs the difference image of FcVerifyInk, in which 127 means no contrast and 255 no component.
// Writes 0 for ink, 255 for none, 2 for doubtful, and 1 where a pixel without a measured
// difference is accepted as ink by its grey.
int FcVerifiedInkImage(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& seg = s->segmentation;
  const ImageArray& diff = s->difference;
  const ImageArray& v = s->combined_votes;
  const ImageArray& g = s->rect_grey;
  int32_t w = seg.width, H = seg.height, xs, xe;
  FcCutSpan(s, &xs, &xe);
  int64_t sum = 0, n = 0;
  for (int32_t y = 0; y < H; ++y) {
    if (s->row_labels[y] != 1) continue;
    for (int32_t x = xs; x <= xe; ++x)
      if (seg.grey8[y][x] == 0 && diff.grey8[y][x] >= 128) sum += diff.grey8[y][x], ++n;
  }
  // Mean contrast of the remaining ink in the text rows: a mean difference of 187 gives 60.
  // Without such ink it is 0.
  int32_t c = n ? static_cast<int32_t>(sum / n) - 127 : 0;
  Free(&s->verified_ink);
  ImageArray out = ImCreateArray(H, w, 1);
  if (!ImArrayValid(out)) return 1;
  ImFillArray(out, 0xFFFFFF);
  for (int32_t b = 0; b < s->line_row_count; ++b)
    for (int32_t y = s->line_rows[b].top; y <= s->line_rows[b].bottom; ++y)
      for (int32_t x = xs; x <= xe; ++x) {
        if (v.grey8[y][x] >= 63) continue;
        // The order of the tests matters. With c 60, a q of 160 is 33 above neutral, within half
        // of c, and gives 0; a q of 150 is 23 above and gives 2. With c 90, a q of 145 gives 255,
        // because strong contrast elsewhere makes faint ink implausible.
        int q = diff.grey8[y][x];
        uint8_t r;
        if (q == 255) r = 1;
        else if (q <= 136) r = 255;
        else if (q > 167) r = 0;
        else if (q - 127 > c) r = 0;
        else if (std::abs(q - 127 - c) * 100 < 50 * c) r = 0;
        else if ((c > 80 && q < 147) || (c > 100 && q < 157)) r = 255;
        else r = 2;
        out.grey8[y][x] = r;
      }
  ImageArray ones = ImCreateArray(H, w, 1);
  if (!ImArrayValid(ones)) {
    ImFreeArray(&out);
    return 1;
  }
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < w; ++x) ones.grey8[y][x] = out.grey8[y][x] == 1 ? 0 : 255;
  ImComponentList list = FcComponents(ones, 0, 1);
  ImFreeArray(&ones);
  if (list.count < 0) {
    ImFreeArray(&out);
    return 1;
  }
  for (int32_t i = 0; i < list.count; ++i) {
    const ImageComponent& comp = list.components[i];
    int64_t s1 = 0, n1 = 0, s0 = 0, n0 = 0;
    // Compares the mean grey of the pixels marked 1 with that of the others in the box, one pixel
    // wider on each side. Components dropped earlier already count among the others.
    for (int32_t y = std::max(0, comp.top - 1); y <= std::min(H - 1, comp.bottom + 1); ++y)
      for (int32_t x = std::max(0, comp.left - 1); x <= std::min(w - 1, comp.right + 1); ++x)
        if (out.grey8[y][x] == 1) s1 += g.grey8[y][x], ++n1;
        else s0 += g.grey8[y][x], ++n0;
    bool drop = n1 == 0 || n0 == 0;
    if (!drop) {
      // The surroundings must be lighter by at least 10, by 20 when c is above 80 and by 30 when
      // it is above 100. A box without both kinds of pixel has nothing to compare and is dropped.
      int64_t m = s0 / n0 - s1 / n1;
      drop = m < 10 || (c > 80 && m < 20) || (c > 100 && m < 30);
    }
    if (drop) SetComponent(out, comp, 255);
  }
  FreeImageComponents(list.count, list.components);
  // Ownership of the image passes to the state here; the failure paths above free it themselves.
  s->verified_ink = out;
  s->contrast_excess = c;
  return 0;
}
