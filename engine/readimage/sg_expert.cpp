// Expert runs over the hypotheses of a segmentation graph.
#include "sg_expert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../font/rc.h"
#include "../image/im_components.h"
#include "context.h"
#include "ri_clock.h"
#include "sg_ink_box.h"

namespace {

DuValue V(const void* p) { return reinterpret_cast<DuValue>(p); }

// Hundredths of a pixel to whole pixels, halves away from zero.
int32_t Round100(int32_t v) { return v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100); }

bool Inside(const ImageArray& a, int32_t row, int32_t column) {
  return row >= 0 && column >= 0 && row < a.height && column < a.width;
}

// Gate for the direct grey8[y][x] reads further down. An empty image fails too, so code behind
// this check can rely on at least one row and one column.
bool Grey8(const ImageArray& a) { return ImArrayValid(a) && a.kind == 1 && a.width > 0 && a.height > 0; }

// Null covers three cases alike: the piece has no result list yet, k is out of range, or the slot
// is still 0 because expert k has not read the piece.
RcReadResult* ResultOfPiece(const SgPiece* p, int32_t k) {
  if (!p->results || k < 0 || k >= p->results->count) return nullptr;
  return reinterpret_cast<RcReadResult*>(DuArrayItems(p->results)[k]);
}

// An existing list is kept whatever its length, so callers must pass the same count each time;
// here that is the run's expert_count. The slots are set to 0 because a zero slot is what marks a
// reading or result as not made yet.
int EnsureSlots(DuArray** list, int32_t count) {
  if (*list) return 0;
  if (DuArrayCreateSized(count, list)) return 3;
  for (int32_t i = 0; i < count; ++i) DuArrayItems(*list)[i] = 0;
  return 0;
}

// Histograms of the grey values under a mask's ink (0) and background (255) pixels.
struct MaskHistogram {
  int64_t ink[256] = {};
  int64_t background[256] = {};
  int64_t ink_total = 0, background_total = 0;
};

// Lays the mask over the grey image with its top left corner at (row, column). Mask pixels that
// fall outside the grey image and mask values other than 0 and 255 are left out, so the two totals
// can add up to less than the mask's area.
MaskHistogram Histogram(const ImageArray& grey, const ImageArray& mask, int32_t row, int32_t column) {
  MaskHistogram h;
  for (int32_t y = 0; y < mask.height; ++y)
    for (int32_t x = 0; x < mask.width; ++x) {
      const int32_t gy = row + y, gx = column + x;
      if (!Inside(grey, gy, gx)) continue;
      const uint8_t m = mask.grey8[y][x];
      const uint8_t g = grey.grey8[gy][gx];
      if (m == 0) {
        ++h.ink[g];
        ++h.ink_total;
      } else if (m == 255) {
        ++h.background[g];
        ++h.background_total;
      }
    }
  return h;
}

// Measures how well one grey threshold separates the mask's ink from its background. Accuracy is
// 100 * (right - wrong) / n at the best threshold, ink being expected at or below it. Balance is
// what calling every pixel the larger class would give. With 40 ink and 60 background pixels and a
// threshold that catches 35 ink and 5 background, value is 2 * (35 - 5) + 60 - 40 = 80, so
// accuracy is 80 against a balance of 20.
void AccuracyAndBalance(const MaskHistogram& h, int32_t* accuracy, int32_t* balance) {
  const int64_t n = h.ink_total + h.background_total;
  // Happens when the mask lies wholly outside the grey image or holds neither 0 nor 255; both
  // results are then 0 instead of a division by zero.
  if (n == 0) {
    *accuracy = *balance = 0;
    return;
  }
  *balance = static_cast<int32_t>(100 * std::llabs(h.background_total - h.ink_total) / n);
  int64_t ink_le = 0, bg_le = 0, best = 0;
  for (int t = 0; t < 256; ++t) {
    ink_le += h.ink[t];
    bg_le += h.background[t];
    const int64_t value = 2 * (ink_le - bg_le) + h.background_total - h.ink_total;
    // The first threshold seeds best because value can be negative when ink is brighter than
    // background.
    if (t == 0 || value > best) best = value;
  }
  *accuracy = static_cast<int32_t>(best * 100 / n);
}

int32_t Percent(int32_t h, int32_t p) { return (h * p + 50) / 100; }

bool IsSpecial(char s) { return s == '?' || s == '#' || s == '-'; }

struct Output {
  const SgPiece* piece;
  int32_t piece_index;
  const RcCharacterOutput* o;
};

// The candidate is zeroed and belongs to r->candidates once appended; SgRunExpert frees it from
// there when it rebuilds the options. If the append fails it is freed here and r is unchanged.
int MakeCandidate(SgModelResult* r, SgCandidate** out) {
  auto* c = static_cast<SgCandidate*>(std::calloc(1, sizeof(SgCandidate)));
  if (!c) return 3;
  c->model_result = r;
  c->column_coverage = -1;
  c->reason_name = "ok";
  if (DuArrayAppend(r->candidates, V(c))) {
    std::free(c);
    return 3;
  }
  *out = c;
  return 0;
}

// Fills the candidate's box in 1/100 pixel of the grey image's frame, whereas the output's box is
// relative to the piece. A piece at left 120 with box_left 350 starts from 12350 before the ink
// adjustments. Without an output, or with box_left -1, the whole piece becomes the box.
void SetBox(SgCandidate* c, const SgPiece* p, const RcCharacterOutput* o) {
  const bool box = o && o->box_left != -1;
  int32_t left = box ? o->box_left : 0, right = box ? o->box_right : 0;
  if (box) SgWidenBoxToInk(p->image, o->box_top, o->box_bottom, &left, &right);
  if (box && p->hypothesis && p->hypothesis->line && p->hypothesis->line->run) {
    // The box in the grey image's frame, trimmed to the strokes' core there.
    int32_t l = p->left * 100 + left, r = p->left * 100 + right;
    // Rows are passed as whole pixels with the last one inclusive, hence the - 1: a box_bottom of
    // 2000 ends at row 19 of the piece. The box was widened to the piece's ink first, and the trim
    // then works on that widened box.
    SgTrimBoxToCore(p->hypothesis->line->run->grey, p->top + o->box_top / 100, p->top + (o->box_bottom - 1) / 100,
                    &l, &r);
    left = l - p->left * 100;
    right = r - p->left * 100;
  }
  c->left = p->left * 100 + left;
  c->right = box ? p->left * 100 + right : p->right * 100;
  c->top = p->top * 100 + (box ? o->box_top : 0);
  c->bottom = box ? p->top * 100 + o->box_bottom : p->bottom * 100;
}

// Best score of the symbol among one piece's outputs. An absent symbol also gives 0, so a caller
// that must tell absent from scored 0 needs Present as well.
int32_t ScoreOf(const SgHypothesis* h, int32_t k, int32_t piece, char symbol) {
  const RcReadResult* r = ResultOfPiece(SgGetPiece(h, piece), k);
  if (!r) return 0;
  int32_t best = 0;
  bool seen = false;
  for (int32_t j = 0; j < r->output_count; ++j)
    if (r->outputs[j].symbol == symbol && (!seen || r->outputs[j].score > best)) {
      best = r->outputs[j].score;
      seen = true;
    }
  return best;
}

bool Present(const SgHypothesis* h, int32_t k, int32_t piece, char symbol) {
  const RcReadResult* r = ResultOfPiece(SgGetPiece(h, piece), k);
  if (!r) return false;
  for (int32_t j = 0; j < r->output_count; ++j)
    if (r->outputs[j].symbol == symbol) return true;
  return false;
}

// The per-piece vote among the round shapes of the "USA_FL:NORMAL" font; 0 when no winner.
char RoundShapeWinner(const SgHypothesis* h, int32_t k) {
  // A piece can cast two independent votes, one between 8 and B and one among 0, D and Q. A tie
  // within a group casts none.
  int32_t votes[5] = {};  // 8 B 0 D Q
  for (int32_t i = 0; i < SgPieceCount(h); ++i) {
    const int32_t s0 = ScoreOf(h, k, i, '0'), s8 = ScoreOf(h, k, i, '8'), sb = ScoreOf(h, k, i, 'B'),
                  sd = ScoreOf(h, k, i, 'D'), sq = ScoreOf(h, k, i, 'Q');
    if (Present(h, k, i, '8') || Present(h, k, i, 'B')) {
      if (s8 < sb) ++votes[1];
      else if (sb < s8) ++votes[0];
    }
    if (Present(h, k, i, '0') || Present(h, k, i, 'D')) {
      if (s0 > sd && s0 > sq) ++votes[2];
      else if (sd > s0 && sd > sq) ++votes[3];
      else if (sq > s0 && sq > sd) ++votes[4];
    } else if (Present(h, k, i, 'Q')) {
      if (sq > 0) ++votes[4];
    }
  }
  // The order must match the indexes used in votes.
  const char symbols[5] = {'8', 'B', '0', 'D', 'Q'};
  for (int a = 0; a < 5; ++a) {
    bool wins = true;
    // The winner must beat the other four strictly: votes of 3, 0, 2, 0, 0 give '8', while 2, 0,
    // 2, 0, 0 give no winner even though 8 and 0 were voted on separately.
    for (int b = 0; b < 5; ++b)
      if (b != a && votes[a] <= votes[b]) wins = false;
    if (wins) return symbols[a];
  }
  return 0;
}

}  // namespace

// Places the template on the piece at its box, rounded to whole pixels, and counts pixels where
// one is pure ink and the other pure background. Values between 0 and 255 never count as a
// mismatch. If either image is unusable both differences become 100, which SgCombineOptions does
// not accept as a close template because their sum reaches 200.
void SgOutputDifferences(const ImageArray& piece, RcCharacterOutput* o) {
  const ImageArray& t = o->template_image;
  if (!Grey8(t) || !Grey8(piece)) {
    o->inside_difference = o->outside_difference = 100;
    return;
  }
  const int32_t r0 = Round100(o->box_top), c0 = Round100(o->box_left);
  int64_t inside = 0, outside = 0, n = 0;
  for (int32_t y = 0; y < piece.height; ++y)
    for (int32_t x = 0; x < piece.width; ++x) {
      const int32_t ty = y - r0, tx = x - c0;
      const bool overlap = Inside(t, ty, tx);
      // Beyond the template the piece is compared with background, so ink there adds to the
      // outside difference.
      const uint8_t tv = overlap ? t.grey8[ty][tx] : 255;
      const uint8_t iv = piece.grey8[y][x];
      const bool mismatch = (tv == 255 && iv == 0) || (tv == 0 && iv == 255);
      if (overlap) ++n;
      if (mismatch) (overlap ? inside : outside) += 1;
    }
  // Template columns left or right of the piece were not visited above; their ink counts as
  // outside too.
  for (int32_t tx = 0; tx < t.width; ++tx) {
    const int32_t x = tx + c0;
    if (x >= 0 && x < piece.width) continue;
    for (int32_t ty = 0; ty < t.height; ++ty)
      if (t.grey8[ty][tx] == 0) ++outside;
  }
  // Both counts are divided by the overlap area, so the outside figure can exceed 100: with 400
  // overlapping pixels, 20 mismatches inside give 5 and 600 outside give 150. Without overlap the
  // raw counts stay.
  if (n > 0) {
    inside = 100 * inside / n;
    outside = 100 * outside / n;
  }
  o->inside_difference = static_cast<int32_t>(std::min<int64_t>(inside, INT32_MAX));
  o->outside_difference = static_cast<int32_t>(std::min<int64_t>(outside, INT32_MAX));
}

// Lowers the score when the segmentation has a large connected patch of ink where the template
// expects background. Unusable images and failed allocations leave the score as it was.
int32_t SgBlobPenaltyScore(const ImageArray& t, const ImageArray& segmentation, int32_t row, int32_t column,
                           int32_t score) {
  if (!Grey8(t) || !Grey8(segmentation)) return score;
  ImageArray background = ImThresholdBand(t, 128, 255);
  if (!ImArrayValid(background)) return score;
  // Pulls the background back from the template's strokes, so that ink just beside a stroke, from
  // a slightly thicker or shifted character, is not counted.
  ImageArray shrunk = ImErodeNonZero(background, 5, 5);
  ImFreeArray(&background);
  if (!ImArrayValid(shrunk)) return score;
  ImageArray outside_ink = ImCreateArray(t.height, t.width, 1);
  if (!ImArrayValid(outside_ink)) {
    ImFreeArray(&shrunk);
    return score;
  }
  for (int32_t y = 0; y < t.height; ++y)
    for (int32_t x = 0; x < t.width; ++x) {
      const int32_t sy = row + y, sx = column + x;
      const bool ink = shrunk.grey8[y][x] != 0 && Inside(segmentation, sy, sx) && segmentation.grey8[sy][sx] == 0;
      outside_ink.grey8[y][x] = ink ? 0 : 255;
    }
  ImFreeArray(&shrunk);
  ImComponentList groups = GetImageComponents4(outside_ink, 1, 0, 0);
  ImFreeArray(&outside_ink);
  int32_t largest = 0;
  for (int32_t i = 0; i < groups.count; ++i) largest = std::max(largest, groups.components[i].count);
  if (groups.count > 0) FreeImageComponents(groups.count, groups.components);
  // Only the largest group matters, so scattered specks do not add up. A count of 50 or less costs
  // nothing, 75 costs 25 percent (a score of 800 becomes 600), and from 90 on the cost stays at 40
  // percent.
  const int32_t penalty = largest <= 50 ? 0 : std::min(40, largest - 50);
  return (100 - penalty) * score / 100;
}

// Asks whether the template's ink is really darker than its background in the grey image, and
// compares that with how well the piece's own ink mask separates. SgOutputDifferences must have
// run before, because the differences it stored are adjusted here.
int SgStrokeContrastCheck(const ImageArray& grey, const ImageArray& piece, int32_t piece_row, int32_t piece_column,
                          int32_t min_score, int32_t strict, RcCharacterOutput* o) {
  const ImageArray& t = o->template_image;
  if (!Grey8(grey) || !Grey8(t) || !Grey8(piece)) return 0;
  int32_t a = 0, b = 0, p = 0, unused = 0;
  const MaskHistogram th =
      Histogram(grey, t, piece_row + Round100(o->box_top), piece_column + Round100(o->box_left));
  AccuracyAndBalance(th, &a, &b);
  AccuracyAndBalance(Histogram(grey, piece, piece_row, piece_column), &p, &unused);
  // A template of ink alone reaches a == b == 100 without showing any contrast. This flag lets
  // strict mode tell that case from a real template that separates no better than the larger
  // class.
  bool both = false;
  {
    bool ink = false, background = false;
    for (int32_t y = 0; y < t.height; ++y)
      for (int32_t x = 0; x < t.width; ++x) {
        ink |= t.grey8[y][x] == 0;
        background |= t.grey8[y][x] == 255;
      }
    both = ink && background;
  }
  // A low accuracy rejects only if the piece's own mask does better, so a faint print is not held
  // against the template. Falling below the balance always rejects; equalling it rejects too,
  // except in strict mode for a template of one kind of pixel.
  const bool rejected = (a < min_score && a < p) || a < b || (a == b && (strict == 0 || both));
  if (rejected) {
    // With '#' the output becomes a special symbol, which SgCombineOptions uses only when no
    // ordinary symbol is left.
    o->score = 0;
    o->symbol = '#';
    return 1;
  }
  // Weak contrast keeps the differences from looking very good, and strong contrast overrides
  // them: an accuracy of 98 leaves at most 2 inside and 0 outside. From 80 to 96 they stay as
  // measured.
  if (a < 80) {
    o->inside_difference = std::max(o->inside_difference, 10);
    o->outside_difference = std::max(o->outside_difference, 10);
  } else if (a > 96) {
    o->inside_difference = std::min(100 - a, o->inside_difference);
    o->outside_difference = 0;
  }
  return 0;
}

// Looks for a break in the right-hand stroke. The darkest grey under the template's ink is taken
// for each row of the right half, and the middle rows are compared with the bands at 15 to 30 and
// 70 to 85 percent of the height.
int SgDoubtfulO(const ImageArray& grey, const ImageArray& t, int32_t row, int32_t column) {
  if (!Grey8(grey) || !Grey8(t)) return 0;
  const int32_t h = t.height, w = t.width;
  const int32_t p15 = Percent(h, 15), p30 = Percent(h, 30), p70 = Percent(h, 70), p85 = Percent(h, 85);
  // Small templates are not judged. A height of 40 just passes, with marks at rows 6, 12, 28 and
  // 34.
  if (p30 - p15 < 6 || p85 - p70 < 6) return 0;
  const int32_t first = p15 + 1, last = p85 - 1;
  if (last < first) return 0;
  int32_t m[1024];
  // m is indexed by the template row itself, so the last row must fit its 1024 entries.
  if (last >= 1024) return 0;
  for (int32_t y = first; y <= last; ++y) {
    int32_t darkest = 255;
    for (int32_t x = w / 2 + 1; x <= w - 1; ++x) {
      if (y >= h || t.grey8[y][x] >= 127) continue;
      const int32_t gy = row + y, gx = column + x;
      if (Inside(grey, gy, gx)) darkest = std::min<int32_t>(darkest, grey.grey8[gy][gx]);
    }
    m[y] = darkest;
    // A row without template ink in the right half, or with nothing darker than white under it,
    // ends the test as not doubtful.
    if (darkest >= 255) return 0;
  }
  int32_t upper = 0, lower = 0;
  for (int32_t y = p15 + 1; y <= p30 - 1; ++y) upper += m[y];
  upper /= p30 - p15 - 1;
  for (int32_t y = p70 + 1; y <= p85 - 1; ++y) lower += m[y];
  lower /= p85 - p70 - 1;
  // The more the two bands differ, the more is tolerated. Averages of 60 and 70 give a margin of
  // 20 and a limit of 90, and three successive middle rows averaging above 90 make the symbol
  // doubtful.
  const int32_t margin = std::max(15, 2 * std::abs(upper - lower));
  const int32_t reference = std::max(upper, lower);
  int doubtful = 0;
  if (p30 + 3 < p70)
    for (int32_t y = p30 + 1; y <= p70 - 3; ++y)
      if ((m[y] + m[y + 1] + m[y + 2]) / 3 > reference + margin) {
        m[y] = 255;
        doubtful = 1;
      }
  return doubtful;
}

// Compares the darkness of the right-hand stroke at 73 percent of the height with that at 55
// percent, where it may be missing.
int SgDoubtfulG(const ImageArray& grey, const ImageArray& t, int32_t row, int32_t column) {
  if (!Grey8(grey) || !Grey8(t)) return 0;
  const int32_t h = t.height, w = t.width;
  const int32_t y73 = Percent(h, 73), y55 = Percent(h, 55);
  if (y73 >= h) return 0;
  int32_t first = -1, last = -1;
  for (int32_t x = w / 2 + 1; x <= w - 1; ++x)
    if (t.grey8[y73][x] < 200) {
      if (first < 0) first = x;
      last = x;
    }
  // first and last are the outermost template columns darker than 200 at the lower row; a span of
  // one or two columns is too narrow to judge.
  if (first < 0 || last - first + 1 <= 2) return 0;
  const int32_t r73 = row + y73, r55 = row + y55;
  if (r73 < 1 || r73 > grey.height - 1 || r55 < 1 || r55 > grey.height - 1) return 0;
  // Leaves room for the shift of up to 3 columns either way, so the sums below stay within the
  // grey image.
  if (column + first - 3 < 0 || column + last + 3 >= grey.width) return 0;
  const int32_t n = last - first + 1;
  int64_t s73 = 0;
  int32_t best_offset = 0;
  // The print may lie slightly beside the template, so the shift with the darkest lower row is
  // taken and reused for the upper row.
  for (int32_t off = -3; off <= 3; ++off) {
    int64_t s = 0;
    for (int32_t x = first; x <= last; ++x) s += grey.grey8[r73][column + x + off];
    if (off == -3 || s < s73) {
      s73 = s;
      best_offset = off;
    }
  }
  // Only the right half of the span, rounded up, is summed at the upper row: 4 of 7 columns.
  const int32_t k = n - n / 2;
  int64_t s55 = 0;
  for (int32_t x = last - k + 1; x <= last; ++x) s55 += grey.grey8[r55][column + x + best_offset];
  // Cross-multiplied test for a lower mean below half the upper mean. With n = 7 and k = 4, means
  // of 40 and 100 give 112000 < 140000, so the symbol is doubtful.
  return k * s73 * 100 < s55 * n * 50 ? 1 : 0;
}

// Reads the pieces that expert k has not read yet, corrects the outputs and then rebuilds the
// hypothesis's options. An expert index out of range does nothing and returns 0.
int SgRunExpert(const RecognitionContext* context, SgHypothesis* h, int32_t k) {
  SgLine* line = h->line;
  SgExpertRun* run = line->run;
  if (k < 0 || k >= run->expert_count) return 0;
  const int32_t usa_fl = RcGetFontIndex("USA_FL:NORMAL");
  const int32_t s2002 = RcGetFontIndex("S:2002");
  // The defaults of a request look a model up by name: once for all pieces.
  RcReadRequest defaults;
  RcInitReadRequest(&defaults);
  for (int32_t i = 0; i < SgPieceCount(h); ++i) {
    SgPiece* p = SgGetPiece(h, i);
    if (EnsureSlots(&p->results, run->expert_count)) return 3;
    // The character is made once per piece and reused by later experts. The line's top and bottom
    // are passed relative to the piece.
    if (!p->character &&
        RcCreateCharacter(&p->image, line->top - p->top, line->bottom - p->top, &p->character) != 0) {
      p->character = nullptr;
      return 3;
    }
    // A stored reading is kept with its corrected scores, so the corrections are not applied to it
    // twice.
    if (ResultOfPiece(p, k)) continue;
    auto* outputs = static_cast<RcCharacterOutput*>(std::calloc(kSgMaxOptions, sizeof(RcCharacterOutput)));
    auto* holder = static_cast<RcReadResult*>(std::calloc(1, sizeof(RcReadResult)));
    if (!outputs || !holder) {
      std::free(outputs);
      std::free(holder);
      return 3;
    }
    // Marks the templates as absent, so that ImArrayValid below tells whether the reader supplied
    // one.
    for (int32_t j = 0; j < kSgMaxOptions; ++j) outputs[j].template_image = kImInvalidArray;
    holder->outputs = outputs;
    RcReadRequest request = defaults;
    request.max_outputs = kSgMaxOptions;
    request.model_id = run->model_ids[k];
    request.holder = holder;
    CmCharContext char_context;
    RcInitCharContext(&char_context, &p->image);
    RcReadCharacter(p->character, &request, &char_context, holder, outputs);
    for (int32_t j = 0; j < holder->output_count; ++j) {
      RcCharacterOutput* o = &outputs[j];
      SgOutputDifferences(p->image, o);
      const bool has_template = ImArrayValid(o->template_image);
      // Position of the template in the frame of the whole image. The contrast check gets the
      // piece's position instead because it adds the box offset itself.
      const int32_t row = p->top + Round100(o->box_top), column = p->left + Round100(o->box_left);
      if (context->detect_blobs != 0 && has_template)
        o->score = SgBlobPenaltyScore(o->template_image, run->segmentation, row, column, o->score);
      if (usa_fl >= 0 && o->font_index == usa_fl && has_template)
        SgStrokeContrastCheck(run->grey, p->image, p->top, p->left, context->template_min_score,
                              context->strict_template_compare, o);
      if (s2002 >= 0 && o->font_index == s2002 && has_template) {
        // A doubtful symbol keeps its name with a score of 1, unlike a contrast rejection, which
        // turns it into '#'.
        if (o->symbol == 'O' && SgDoubtfulO(run->grey, o->template_image, row, column)) o->score = 1;
        if (o->symbol == 'G' && SgDoubtfulG(run->grey, o->template_image, row, column)) o->score = 1;
      }
    }
    DuArrayItems(p->results)[k] = V(holder);
    RcClearMatchCache(p->character);
  }
  // SgCombineOptions returns at once when a result exists, so the old one has to be freed and its
  // slot cleared before the options can be rebuilt.
  if (SgModelResult* old = SgResultOf(h, k)) {
    for (int32_t i = 0; i < SgCandidateCount(old); ++i) std::free(SgGetCandidate(old, i));
    ArrayFree(old->candidates);
    std::free(old);
    DuArrayItems(h->results)[k] = 0;
  }
  return SgCombineOptions(context, h, k);
}

// Merges the piece readings of expert k into at most kSgMaxOptions options with distinct symbols,
// or a single special one. Existing options are left untouched.
int SgCombineOptions(const RecognitionContext* context, SgHypothesis* h, int32_t k) {
  SgExpertRun* run = h->line->run;
  if (EnsureSlots(&h->results, run->expert_count)) return 3;
  if (SgResultOf(h, k)) return 0;
  auto* r = static_cast<SgModelResult*>(std::calloc(1, sizeof(SgModelResult)));
  if (!r || DuArrayCreate(&r->candidates)) {
    std::free(r);
    return 3;
  }
  r->hypothesis = h;
  r->expert = k;
  // Stored before any option is made, so a later return of 3 leaves the partial result owned by
  // the hypothesis.
  DuArrayItems(h->results)[k] = V(r);

  // Every output of every piece, in piece order.
  std::vector<Output> all;
  for (int32_t i = 0; i < SgPieceCount(h); ++i) {
    const SgPiece* p = SgGetPiece(h, i);
    const RcReadResult* res = ResultOfPiece(p, k);
    if (!res) continue;
    for (int32_t j = 0; j < res->output_count; ++j) all.push_back({p, i, &res->outputs[j]});
  }
  const int32_t count = static_cast<int32_t>(all.size());
  const Output* special[3] = {nullptr, nullptr, nullptr};  // '?', '#', '-'
  for (int32_t i = 0; i < count; ++i) {
    const char s = all[i].o->symbol;
    const int slot = s == '?' ? 0 : s == '#' ? 1 : s == '-' ? 2 : -1;
    // Keeps the lowest-scoring output of each special symbol. The pointers into all stay valid
    // because the vector no longer grows.
    if (slot >= 0 && (!special[slot] || all[i].o->score < special[slot]->o->score)) special[slot] = &all[i];
  }
  // Each round adds one symbol that is not an option yet. It looks for the highest score and the
  // closest template separately, and these may be different symbols from different pieces.
  while (SgCandidateCount(r) < kSgMaxOptions) {
    const Output* best_score = nullptr;
    const Output* best_fit = nullptr;
    for (int32_t i = 0; i < count; ++i) {
      const Output& c = all[i];
      const char s = c.o->symbol;
      if (IsSpecial(s)) continue;
      bool taken = false;
      for (int32_t j = 0; j < SgCandidateCount(r); ++j) taken |= SgGetCandidate(r, j)->symbol == s;
      if (taken) continue;
      if (!best_score || c.o->score > best_score->o->score) best_score = &c;
      if (!best_fit) {
        best_fit = &c;
        continue;
      }
      const int32_t e = c.o->inside_difference, d = c.o->outside_difference;
      const int32_t e0 = best_fit->o->inside_difference, d0 = best_fit->o->outside_difference;
      // The smaller sum of differences wins, and an equal sum goes to the piece with the higher
      // fill: 3 + 4 beats 5 + 3.
      if ((e < e0 && d <= d0) || (e == e0 && d < d0) || (e + d < e0 + d0) ||
          (e + d == e0 + d0 && c.piece->fill > best_fit->piece->fill))
        best_fit = &c;
    }
    if (!best_score) break;
    SgCandidate* option = nullptr;
    if (MakeCandidate(r, &option)) return 3;
    const int32_t fe = best_fit->o->inside_difference, fd = best_fit->o->outside_difference;
    // A template close enough on all these limits takes the round even if another symbol scored
    // higher. Its score is then derived from the fit, so differences of 2 and 3 give 995.
    if (fe + fd <= context->boost_max_diff_sum && fe <= context->boost_max_diff_in &&
        fd <= context->boost_max_diff_out && best_fit->o->score >= context->boost_min_confidence) {
      option->symbol = best_fit->o->symbol;
      option->font_index = best_fit->o->font_index;
      option->piece_index = option->difference_piece = best_fit->piece_index;
      option->column_coverage = best_fit->o->column_coverage;
      SetBox(option, best_fit->piece, best_fit->o);
      option->inside_difference = fe;
      option->outside_difference = fd;
      option->score = 1000 - fe - fd;
    } else {
      option->symbol = best_score->o->symbol;
      option->score = best_score->o->score;
      option->font_index = best_score->o->font_index;
      option->piece_index = best_score->piece_index;
      // The score winner takes its differences and box from the closest output of the same symbol.
      // That may come from another piece, which is why difference_piece is kept apart from
      // piece_index.
      const Output* closest = nullptr;
      for (int32_t i = 0; i < count; ++i) {
        const Output& c = all[i];
        if (c.o->symbol != option->symbol) continue;
        const int32_t sum = c.o->inside_difference + c.o->outside_difference;
        if (sum < 200 && (!closest || sum < closest->o->inside_difference + closest->o->outside_difference))
          closest = &c;
      }
      if (closest) {
        const int32_t in = closest->o->inside_difference, out = closest->o->outside_difference;
        option->inside_difference = in;
        option->outside_difference = out;
        option->column_coverage = closest->o->column_coverage;
        option->difference_piece = closest->piece_index;
        SetBox(option, closest->piece, closest->o);
        // A poor fit caps the score whatever the reader said: an inside difference of 30 leaves at
        // most 170.
        if (in > 20) option->score = std::min(option->score, 200 - in);
        if (in <= context->boost_max_diff_in && out <= context->boost_max_diff_out)
          option->score = std::min(option->score, 1000 - in - out);
      } else {
        option->inside_difference = option->outside_difference = 100;
        option->column_coverage = best_score->o->column_coverage;
        option->difference_piece = best_score->piece_index;
        SetBox(option, best_score->piece, best_score->o);
      }
    }
    if (option->score > 800 && option->symbol != '-' && option->symbol != '#') h->best_mark = 1000;
  }
  // Special symbols are a last resort. The first one present in the order '?', '#', '-' becomes
  // the only option, with the whole piece as its box.
  if (SgCandidateCount(r) == 0) {
    for (const Output* s : special) {
      if (!s) continue;
      SgCandidate* option = nullptr;
      if (MakeCandidate(r, &option)) return 3;
      option->symbol = s->o->symbol;
      option->score = s->o->score;
      option->font_index = s->o->font_index;
      option->piece_index = option->difference_piece = s->piece_index;
      option->column_coverage = -1;
      option->inside_difference = s->o->inside_difference;
      option->outside_difference = s->o->outside_difference;
      SetBox(option, s->piece, nullptr);
      break;
    }
  }
  // Highest score first; the first of equal scores moves up.
  const int32_t n = SgCandidateCount(r);
  DuValue* items = DuArrayItems(r->candidates);
  for (int32_t i = 0; i < n; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < n; ++j)
      if (SgGetCandidate(r, j)->score > SgGetCandidate(r, best)->score) best = j;
    std::swap(items[i], items[best]);
  }
  if (n >= 2) {
    SgCandidate* first = SgGetCandidate(r, 0);
    SgCandidate* second = SgGetCandidate(r, 1);
    // A lead below 5 is treated as a tie and settled by other evidence.
    if (std::abs(first->score - second->score) < 5) {
      const int32_t usa_fl = RcGetFontIndex("USA_FL:NORMAL");
      // strchr also finds the terminating zero, so a zero symbol has to be excluded separately.
      if (usa_fl >= 0 && first->font_index == usa_fl && std::strchr("8B0DQ", first->symbol) && first->symbol) {
        const char winner = RoundShapeWinner(h, k);
        if (winner) {
          if (first->symbol != winner) {
            // Only the symbols change places; score, box and differences stay with their options.
            // If the winner is not among the options, the last one gives up its symbol for the old
            // first.
            SgCandidate* holder = SgGetCandidate(r, n - 1);
            for (int32_t j = 1; j < n; ++j)
              if (SgGetCandidate(r, j)->symbol == winner) {
                holder = SgGetCandidate(r, j);
                break;
              }
            holder->symbol = first->symbol;
            first->symbol = winner;
          }
          // Makes the decision clear to later ranking: 990 and 988 become 990 and 494.
          for (int32_t j = 1; j < n; ++j) SgGetCandidate(r, j)->score /= 2;
        }
      } else {
        const int32_t f1 = SgGetPiece(h, first->difference_piece)->fill;
        const int32_t f2 = SgGetPiece(h, second->difference_piece)->fill;
        // The runner-up moves ahead when its piece is filled over 10 more, or when it scores above
        // 985 and the fills lie on either side of 60 and 80.
        if (f2 - f1 > 10 || (second->score > 985 && f1 < 60 && f2 > 80)) {
          std::swap(items[0], items[1]);
          // The new first keeps its own score and the other drops just below it: 990 and 988 end
          // as 988 and 987.
          SgGetCandidate(r, 1)->score = SgGetCandidate(r, 0)->score - 1;
        }
      }
    }
  }
  // best_mark belongs to the hypothesis, not to this expert, so a good reading by an earlier
  // expert also marks the columns. The end column is included.
  if (h->best_mark > 500) {
    SgLine* line = h->line;
    for (int32_t c = std::max(0, h->start); c <= h->end && c < run->image_width; ++c) line->well_read[c] = 1;
  }
  return 0;
}

// Runs the experts over the non-empty hypotheses line by line. When time runs out it stops with 0,
// and the remaining hypotheses simply have no result for the experts not run.
int SgRecognize(const RecognitionContext* context, SgExpertRun* run, int64_t start) {
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    const int32_t edges = SgEdgeCount(line);
    for (int32_t i = 0; i < edges; ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      if (h->empty) continue;
      // Wide means a width above 1.2 times the height: at a height of 50 this starts at 61
      // columns.
      const bool wide = 12 * (h->bottom - h->top) < 10 * (h->end - h->start);
      for (int32_t k = 0; k < run->expert_count; ++k) {
        // The clock is read before each expert for wide hypotheses but only at experts 3, 7, 11
        // and so on for the others. A max_time of -1 switches the limit off.
        if (context->max_time != -1 && (wide || k % 4 == 3) && RiTimeExceeded(start, context->max_time)) return 0;
        if (SgRunExpert(context, h, k)) return 3;
      }
    }
  }
  return 0;
}
