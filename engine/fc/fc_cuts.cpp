// Rectified votes, horizontal run classes, column codes and the left and right cuts.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fc_internal.h"

namespace {

// Leaves the array marked invalid, so freeing twice does nothing. Steps call it before making a
// new image, which lets them run again on the same state without leaking.
void Free(ImageArray* a) {
  if (ImArrayValid(*a)) ImFreeArray(a);
  *a = kImInvalidArray;
}

// Stands for "no code" and "no marker" in the column records; the values given to columns are all
// positive.
constexpr int32_t kNone = -1;

}  // namespace

// Splits each row into runs of 127 in the ternary image and compares a run's mean grey with the
// pixel just outside each end. Darker than both gives 0, or 4 for a long run; darker than the left
// one only gives 3, than the right one only 2, than neither 1. Other pixels keep the fill value.
int FcRectifiedRunClasses(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& t = s->ternary;
  const ImageArray& g = s->rect_grey;
  int32_t w = t.width, h = t.height;
  Free(&s->horizontal_classes);
  ImageArray out = ImCreateArray(h, w, 1);
  if (!ImArrayValid(out)) return 1;
  ImFillArray(out, 0xFFFFFF);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* tv = t.grey8[y];
    const uint8_t* gv = g.grey8[y];
    int32_t x = 0;
    while (x < w) {
      if (tv[x] != 127) {
        ++x;
        continue;
      }
      int32_t b = x;
      int64_t sum = 0;
      while (x < w && tv[x] == 127) sum += gv[x], ++x;
      int32_t length = x - b;
      // A missing neighbour at the image edge counts as 0, and no sum is below that, so a run
      // touching an edge is not darker on that side.
      int64_t left = b > 0 ? gv[b - 1] : 0, right = x < w ? gv[x] : 0;
      // Compares means without dividing. A run of 4 with sum 200 beside 60 and 45 gives 200 < 240
      // and not 200 < 180, so it is class 3.
      bool dl = sum < left * length, dr = sum < right * length;
      int32_t limit = x < w ? w / 2 : w;
      uint8_t c = dl && dr ? (length < limit ? 0 : 4) : dl ? 3 : dr ? 2 : 1;
      for (int32_t i = b; i < x; ++i) out.grey8[y][i] = c;
    }
  }
  s->horizontal_classes = out;
  return 0;
}

int FcRectifiedSpare(FcConfig*, FcRequest*, FcState* s) {
  // Its image is made and dropped; nothing later reads it.
  ImageArray spare = ImCreateClearedArray(s->ternary.height, s->ternary.width, 1);
  if (!ImArrayValid(spare)) return 1;
  ImFreeArray(&spare);
  return 0;
}

// Adds the two vote images into a third and also raises strong votes to 255 in the two inputs
// themselves, so it must not be run twice on the same votes. The removal image must be at least as
// large as the dark one, whose size bounds the loops.
int FcCombineVotes(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& d = s->rect_dark_votes;
  const ImageArray& n = s->rect_removal_votes;
  Free(&s->combined_votes);
  ImageArray v = ImCreateArray(d.height, d.width, 1);
  if (!ImArrayValid(v)) return 1;
  for (int32_t y = 0; y < d.height; ++y) {
    uint8_t* dr = d.grey8[y];
    uint8_t* nr = n.grey8[y];
    uint8_t* vr = v.grey8[y];
    for (int32_t x = 0; x < d.width; ++x) {
      // Both votes are read before either is changed. With 200 and 190 the sum is 390: the
      // combined vote is 135, the dark vote rises to 255, and the removal vote stays, being below
      // 192.
      int dv = dr[x], nv = nr[x], sum = dv + nv;
      vr[x] = static_cast<uint8_t>(sum >= 447 ? 255 : sum < 255 ? 0 : sum - 255);
      if (dv >= 230 || (dv >= 192 && sum > 381)) dr[x] = 255;
      if (nv >= 230 || (nv >= 192 && sum > 381)) nr[x] = 255;
    }
  }
  s->combined_votes = v;
  return 0;
}

// Draws where the plate is light: 4 for a light pixel, 2 for a column that is light through all
// text rows, 0 elsewhere. FcFindCuts later writes 1 beyond the cuts into the same image.
int FcLightGapImage(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& t = s->ternary;
  int32_t w = t.width, h = t.height;
  Free(&s->light_gap);
  Free(&s->light_gap_spare);
  s->light_gap = ImCreateClearedArray(h, w, 1);
  s->light_gap_spare = ImCreateClearedArray(h, w, 1);
  if (!ImArrayValid(s->light_gap) || !ImArrayValid(s->light_gap_spare)) return 1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (t.grey8[y][x] == 255) s->light_gap.grey8[y][x] = 4;
  // The text rows are clamped to the image. If none remain, the test below has nothing to refute
  // it and every column counts as a gap.
  int32_t top = std::max(0, s->first_line_top), bottom = std::min(h - 1, s->last_line_bottom);
  for (int32_t x = 0; x < w; ++x) {
    bool gap = true;
    for (int32_t y = top; y <= bottom && gap; ++y) gap = t.grey8[y][x] == 255;
    // Fills the full height, so dark pixels above or below the text are overwritten too.
    if (gap)
      for (int32_t y = 0; y < h; ++y) s->light_gap.grey8[y][x] = 2;
  }
  return 0;
}

int FcPolarityCheck(FcConfig*, FcRequest*, FcState* s) {
  // Marks dark columns over the text; nothing downstream uses the marking yet.
  const ImageArray& lg = s->light_gap;
  int32_t w = lg.width, h = lg.height;
  auto* marks = static_cast<int32_t*>(std::calloc(static_cast<size_t>(std::max(w, 1)), sizeof(int32_t)));
  if (!marks) return 1;
  int32_t text_height = s->last_line_bottom - s->first_line_top + 1;
  for (int32_t x = std::max(0, s->text_left); x <= std::min(w - 1, s->text_right); ++x) {
    int32_t run = 0, best = 0;
    for (int32_t y = 0; y < h; ++y) {
      run = lg.grey8[y][x] == 0 ? run + 1 : 0;
      best = std::max(best, run);
    }
    // True when the longest unbroken stretch reaches 120 percent of the text height, 60 rows for a
    // text of 50, or fills the column.
    marks[x] = best * 100 >= text_height * 120 || best == h;
  }
  std::free(marks);
  return 0;
}

namespace {

// Replaces the old records with arrays for w columns, all set to "nothing found". If one
// allocation fails, the whole set is released, so no half-built record is left.
int AllocColumns(FcColumnRecords* c, int32_t w) {
  FcFreeColumnRecords(c);
  int32_t** arrays[] = {&c->code,        &c->marker,      &c->dark_first,  &c->dark_last, &c->class2_first,
                        &c->class2_last, &c->class3_first, &c->class3_last, &c->light_run, &c->coded_count};
  for (int32_t** a : arrays) {
    *a = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(std::max(w, 1))));
    if (!*a) {
      FcFreeColumnRecords(c);
      return 1;
    }
  }
  c->width = w;
  for (int32_t x = 0; x < w; ++x) {
    c->code[x] = c->marker[x] = kNone;
    c->dark_first[x] = c->dark_last[x] = c->class2_first[x] = c->class2_last[x] = -1;
    c->class3_first[x] = c->class3_last[x] = -1;
    c->light_run[x] = 0;
    c->coded_count[x] = 0;
  }
  return 0;
}

// Longest run of rows where pred holds in column x: first and last row, -1 when none.
template <typename Pred>
void LongestRun(int32_t h, Pred pred, int32_t* first, int32_t* last, int32_t* count) {
  *first = *last = -1;
  *count = 0;
  int32_t best = 0, start = -1;
  // Goes one row past the end on purpose: there pred isn't asked, and a run reaching the last row
  // is closed like the others.
  for (int32_t y = 0; y <= h; ++y) {
    bool in = y < h && pred(y);
    if (in) {
      ++*count;
      if (start < 0) start = y;
      continue;
    }
    // Of runs with equal length the upper one is kept. The count covers all matching rows, not
    // just this run.
    if (start >= 0 && y - start > best) best = y - start, *first = start, *last = y - 1;
    start = -1;
  }
}

}  // namespace

// Gives each column a code from its dark and class runs, then scans outwards from the text middle
// and turns blocks of codes into markers. The nearest strong marker outside the text becomes the
// cut on each side, unless a border gives a better one. Last, the light-gap image is blanked
// beyond the cuts and the remaining markers are listed. The row labels, run classes and light-gap
// image must already exist.
int FcFindCuts(FcConfig*, FcRequest*, FcState* s) {
  const ImageArray& t = s->ternary;
  const ImageArray& hc = s->horizontal_classes;
  int32_t w = t.width, H = t.height;
  if (AllocColumns(&s->columns, w)) return 1;
  FcColumnRecords& col = s->columns;
  int32_t h = s->mean_line_height, top = s->first_line_top, bottom = s->last_line_bottom;
  int32_t left = s->text_left, right = s->text_right, c = (left + right) / 2;
  const int32_t* labels = s->row_labels;
  int32_t nb = 0, na = 0, nw = 0, n2 = 0;
  for (int32_t y = 0; y < H; ++y) {
    nb += labels[y] == 1;
    na += labels[y] == 3;
    nw += labels[y] == 4;
    n2 += labels[y] == 2;
  }
  int32_t k;
  if (s->line_row_count == 1) {
    // k is how many columns in a row must agree before a marker is set. For one line with h = 40,
    // nine rows each of labels 3 and 4 give 2, seven each give 3, and six of either give 4.
    if (na * 100 > 20 * h && nw * 100 > 20 * h) k = 2;
    else if (na * 100 <= 15 * h) k = 4;
    else k = nw * 100 <= 15 * h ? 4 : 3;
  } else {
    k = 4;
  }
  // Looks at the middle half of the text only: top 20 and bottom 59 give r0 = 29 and 20 rows, 29
  // to 48.
  int32_t r0 = (3 * top + bottom) / 4, rows = (bottom - top + 1) / 2;
  for (int32_t y = std::max(0, r0); y < std::min(H, r0 + rows); ++y) {
    int32_t x = 0;
    while (x < w) {
      if (t.grey8[y][x] != 255) {
        ++x;
        continue;
      }
      int32_t b = x;
      while (x < w && t.grey8[y][x] == 255) ++x;
      int32_t len = std::min(x - b, 255);
      // Each column keeps the widest light run that crosses it in these rows, capped at 255.
      for (int32_t i = b; i < x; ++i) col.light_run[i] = std::max(col.light_run[i], len);
    }
  }
  bool any_close = s->top_close || s->bottom_close;
  for (int32_t x = 0; x < w; ++x) {
    int32_t nd, c2, c3;
    LongestRun(H, [&](int32_t y) { return t.grey8[y][x] == 127; }, &col.dark_first[x], &col.dark_last[x], &nd);
    LongestRun(H, [&](int32_t y) { return hc.grey8[y][x] == 2; }, &col.class2_first[x], &col.class2_last[x], &c2);
    LongestRun(H, [&](int32_t y) { return hc.grey8[y][x] == 3; }, &col.class3_first[x], &col.class3_last[x], &c3);
    int32_t nm = 0, e2 = 0, e3 = 0, em = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
    for (int32_t y = 0; y < H; ++y) {
      nm += t.grey8[y][x] == 0;
      if (labels[y] == 1) {
        e2 += hc.grey8[y][x] == 2;
        e3 += hc.grey8[y][x] == 3;
        em += t.grey8[y][x] == 0;
      }
    }
    int32_t df = col.dark_first[x], dl = col.dark_last[x];
    // Counts the row labels within the longest dark run alone. With no dark row df is -1 and the
    // loop doesn't start.
    for (int32_t y = df; y >= 0 && y <= dl; ++y) {
      a1 += labels[y] == 1;
      a2 += labels[y] == 2;
      a3 += labels[y] == 3;
      a4 += labels[y] == 4;
    }
    int32_t code = kNone;
    // The first test that fits decides, so the order ranks the codes: the nearly full columns come
    // first, and later branches may rely on the earlier ones having failed.
    if (df < 0) {
      code = nm == H ? 98 : kNone;
    } else if (c2 * 10 >= 9 * H) {
      code = 100;
    } else if (c3 * 10 >= 9 * H) {
      code = 99;
    } else if (nm == H || (nm > 0 && nm + nd == H)) {
      code = 97;
    } else if (c2 * 2 >= H && 9 * c2 - 9 * e2 >= c2) {
      // Asks that at least a ninth of the class 2 rows lie outside the rows labelled 1. With 45
      // such rows, 40 inside pass (9 * 5 >= 45) and 41 don't.
      code = 92;
    } else if (c3 * 2 >= H && 9 * c3 - 9 * e3 >= c3) {
      code = 91;
    } else if (a1 + a2 + a3 + a4 == H) {
      code = 1;
    } else if (em * 10 >= 4 * nb) {
      code = 80;
    } else if (e2 * 2 >= nb || e3 * 2 >= nb) {
      code = 10;
    } else if (a3 * 4 >= h && a4 * 4 >= h) {
      code = 30;
    } else if (a1 * 2 > 3 * h) {
      code = (4 * c3 < H && 4 * c2 < H) ? 2 : 22;
    } else if (a1 * 2 <= h || s->bottom_close || a4 < 6) {
      bool all_rows = a1 == nb && a2 == n2 && !any_close && na > 4 && nw > 4;
      if (all_rows) {
        auto not_dark = [&](int32_t y) { return t.grey8[y][x] != 127; };
        // The dark run may stop up to two rows short of the image edge, provided those rows aren't
        // dark themselves. The bottom test mirrors this.
        bool top_ok = df == 0 || (df == 1 && not_dark(0)) || (df == 2 && not_dark(0) && not_dark(1));
        bool bottom_ok = dl == H - 1 || (dl == H - 2 && not_dark(H - 1)) ||
                         (dl == H - 3 && not_dark(H - 1) && not_dark(H - 2));
        code = top_ok && bottom_ok ? 1 : kNone;
      } else {
        code = em * 100 >= 25 * nb ? 79 : kNone;
      }
    } else if (4 * c3 >= H || 4 * c2 >= H) {
      code = 23;
    } else if (s->contrast > 25) {
      code = 3;
    }
    // A light run wider than 4/3 of the line height overrules the code, and also gives one to a
    // column that had none: for h = 30 it takes 41 columns. Codes 1, 98, 99 and 100 withstand it.
    if (code != 1 && code != 98 && code != 99 && code != 100 && 4 * h < 3 * col.light_run[x]) code = 90;
    col.code[x] = code;
  }
  // A running count, so the codes must be final by now. It lets coded_between answer for a range
  // with one subtraction.
  for (int32_t x = 0; x < w; ++x) col.coded_count[x] = (x > 0 ? col.coded_count[x - 1] : 0) + (col.code[x] != kNone);
  // Coded columns in [a, b]; the count before column 0 is 0.
  auto coded_between = [&](int32_t a, int32_t b) {
    a = std::max(a, 0);
    b = std::min(b, w - 1);
    if (b < a) return 0;
    return col.coded_count[b] - (a > 0 ? col.coded_count[a - 1] : 0);
  };
  auto in = [](int32_t code, std::initializer_list<int32_t> set) {
    for (int32_t v : set)
      if (v == code) return true;
    return false;
  };
  // One scan outwards from the text middle; dir +1 to the right, -1 to the left.
  auto scan = [&](int dir) {
    int32_t e = c + dir;
    while (e >= 0 && e < w) {
      int32_t m = col.code[e];
      if (m == kNone) {
        e += dir;
        continue;
      }
      // Measures the unbroken block of coded columns from e outwards; after is the first column
      // beyond it.
      int32_t j = 0;
      while (e + dir * j >= 0 && e + dir * j < w && col.code[e + dir * j] != kNone) ++j;
      int32_t after = e + dir * j;
      // Up to k consecutive columns from e whose codes are in the set: true when k or the edge.
      auto run_of = [&](std::initializer_list<int32_t> set) {
        int32_t n = 0, x = e;
        while (n < k && x >= 0 && x < w && in(col.code[x], set)) ++n, x += dir;
        // Reaching the image edge counts as success even with fewer than k columns, since no more
        // could follow.
        return n >= k || x < 0 || x >= w;
      };
      bool marked = false;
      if (m == 97 || m == 98) {
        if (run_of({97, 98})) col.marker[e] = 994, marked = true;
      } else if (m == 99) {
        col.marker[e] = 999, marked = true;
      } else if (m == 100) {
        col.marker[e] = 1000, marked = true;
      } else if (m == 92) {
        bool ok = dir > 0 ? run_of({10, 92, 97, 98}) : run_of({92, 98});
        if (ok) col.marker[e] = 1000, marked = true;
      } else if (m == 91) {
        bool ok = dir > 0 ? run_of({10, 91, 97, 98}) : run_of({91, 97, 98});
        if (ok) col.marker[e] = 999, marked = true;
      } else if (m == 1) {
        bool ok = dir > 0 ? run_of({1, 98}) : run_of({1, 97, 98});
        // Marked either way, but 500 is the weak value that the choice of cuts below passes over.
        col.marker[e] = ok ? 900 : 500;
        marked = true;
      } else if ((m == 79 && j > h / 2) || (m == 80 && j > h) || (m == 3 && j > 3)) {
        col.marker[e] = 500, marked = true;
      } else if (m != 79 && m != 80 && m != 90 && j >= 4) {
        int32_t i = dir > 0 ? std::min(e + 15, w - 1) : std::max(e - 15, 0);
        int32_t coded = dir > 0 ? coded_between(e, i) : coded_between(i, e);
        // Accepts a block that is nearly solid: of the 16 columns from e to e + 15, at least 12
        // must be coded. The scan then skips past the rest of the block.
        if (coded >= std::abs(i - e) - 3) {
          col.marker[e] = 900;
          int32_t x = i;
          while (x >= 0 && x < w && col.code[x] != kNone) x += dir;
          e = (x == i) ? i + dir : x;
          continue;
        }
      }
      // After a marker the rest of the block is skipped, so it is marked once, at its end nearer
      // the text. Otherwise the next column gets its own try.
      e = marked ? after : e + dir;
    }
  };
  scan(1);
  scan(-1);
  auto marked = [&](int32_t x) { return col.marker[x] != kNone; };
  int32_t right_cut = -1, left_cut = -1;
  // Walks outwards and stops at the first strong marker beyond the text's right end, keeping clear
  // of the last four columns.
  for (int32_t x = c + 1; x <= w - 5 && right_cut < 0; ++x)
    if (x >= 0 && marked(x) && col.marker[x] != 500 && x >= right + 1) right_cut = x;
  for (int32_t x = c - 1; x >= 4 && left_cut < 0; --x)
    if (x < w && marked(x) && col.marker[x] != 500 && x <= left - 1) left_cut = x;
  int32_t forced_right = -1, forced_left = -1;
  // If no marker lies from one column inside the right end to five outside, a weak one is put two
  // columns outside. It comes after the choice above and can't become that cut, but it does enter
  // the list of cuts below. The left side mirrors this.
  if (right >= 1 && right + 5 < w - 4) {
    bool free = true;
    for (int32_t x = right - 1; x <= right + 5; ++x) free = free && !marked(x);
    if (free) forced_right = right + 2, col.marker[forced_right] = 500;
  }
  if (left - 5 > 3 && left + 1 < w) {
    bool free = true;
    for (int32_t x = left - 5; x <= left + 1; ++x) free = free && !marked(x);
    if (free) forced_left = left - 2, col.marker[forced_left] = 500;
  }
  // Returns the marked column nearest to b within the range, the lower one on a tie, or -1. The
  // forced marker is left out, as no evidence in the image stands behind it.
  auto closest = [&](int32_t b, int32_t lo, int32_t hi, int32_t forced) {
    int32_t best = -1, dist = INT32_MAX;
    for (int32_t x = std::max(lo, 0); x <= std::min(hi, w - 1); ++x)
      if (marked(x) && x != forced && std::abs(x - b) < dist) dist = std::abs(x - b), best = x;
    return best;
  };
  // A border found inside the text (one line of a rolled plate's frame ending early) would
  // cut the end character off; the text's own ends bound the border cuts.
  const int32_t inside = std::max(1, h / 10);
  {
    int32_t cand = -1;
    for (int32_t b : {s->border_top_right, s->border_bottom_right}) {
      if (b < 0 || b <= c + 1) continue;
      int32_t x = closest(b, std::max(b - 10, c + 1), std::min(b + 10, w - 1), forced_right);
      // With right = 200 and h = 40, inside is 4, so a border marker left of column 196 is
      // ignored.
      if (x >= 0 && x < right - inside) continue;
      if (x >= 0 && (cand < 0 || x < cand)) cand = x;
    }
    if (cand >= 0 && (right_cut < 0 || cand < right_cut)) right_cut = cand;
  }
  {
    int32_t cand = -1;
    for (int32_t b : {s->border_top_left, s->border_bottom_left}) {
      if (b < 0) continue;
      int32_t x = closest(b, std::max(b - 10, 0), std::min(b + 10, c - 1), forced_left);
      if (x > left + inside) continue;
      if (x >= 0 && x > cand) cand = x;
    }
    // A border cut wins when it is nearer the text. On this side it also wins from further out if
    // the present cut rests on a 900 marker.
    if (cand >= 0 && (left_cut < 0 || left_cut < cand || (cand < left_cut && col.marker[left_cut] == 900))) {
      left_cut = cand;
      int32_t last = -1;
      // Moves the cut inwards to the last strong marker within 14 columns, but stays at least
      // three columns away from the text.
      for (int32_t x = cand; x <= std::min(cand + 14, left - 3) && x < w; ++x)
        if (marked(x) && col.marker[x] != 500) last = x;
      if (last >= 0) left_cut = last;
    }
  }
  const ImageArray& lg = s->light_gap;
  for (int32_t y = 0; y < lg.height; ++y) {
    if (right_cut >= 0)
      for (int32_t x = right_cut; x < w; ++x) lg.grey8[y][x] = 1;
    if (left_cut >= 0)
      for (int32_t x = 0; x <= left_cut && x < w; ++x) lg.grey8[y][x] = 1;
  }
  if (right_cut >= 0 && (right_cut < c + 1 || right_cut >= w - 2)) right_cut = -1;
  if (left_cut >= 0 && (left_cut < 2 || left_cut > c - 1)) left_cut = -1;
  std::free(s->left_cuts);
  std::free(s->right_cuts);
  // Each column adds at most one entry to a list, so w entries suffice.
  s->left_cuts = static_cast<FcCutEntry*>(std::malloc(sizeof(FcCutEntry) * static_cast<size_t>(std::max(w, 1))));
  s->right_cuts = static_cast<FcCutEntry*>(std::malloc(sizeof(FcCutEntry) * static_cast<size_t>(std::max(w, 1))));
  s->left_cut_count = s->right_cut_count = 0;
  if (!s->left_cuts || !s->right_cuts) return 1;
  // Lists the markers from the cut inwards to the text middle, weak ones included. Without a cut
  // the list starts near the image edge.
  for (int32_t x = right_cut >= 0 ? right_cut : w - 3; x >= c + 1; --x)
    if (x >= 0 && x < w && marked(x)) s->right_cuts[s->right_cut_count++] = FcCutEntry{col.marker[x], x, col.marker[x]};
  for (int32_t x = left_cut >= 0 ? left_cut : 2; x <= c - 1; ++x)
    if (x >= 0 && x < w && marked(x)) s->left_cuts[s->left_cut_count++] = FcCutEntry{col.marker[x], x, col.marker[x]};
  s->right_cut_found = right_cut >= 0;
  s->left_cut_found = left_cut >= 0;
  s->right_cut = right_cut;
  s->left_cut = left_cut;
  return 0;
}

// Reports text that lies too near the region's edge with no cut found there, but only if the full
// image has more room on that side: 27 for the left, 28 for the right, 0 otherwise. With a line
// height of 70, q is 40; text starting at 12 gives 27 for a region offset of 30 (42 >= 40) but not
// for 20.
int FcCloseToEdgeTest(FcConfig*, FcRequest*, FcState* s) {
  int32_t q = 4 * s->mean_line_height / 7;
  int32_t w = s->ternary.width;
  if (!s->left_cut_found && s->text_left < q && s->text_left + s->region_column_offset >= q) return 27;
  // Without the full-image width the region's right edge is taken for the image's.
  int32_t full = s->full_image_width ? *s->full_image_width : s->region_column_offset + s->region_width;
  if (!s->right_cut_found && w - s->text_right < q && full - s->region_column_offset - s->text_right >= q) return 28;
  return 0;
}
