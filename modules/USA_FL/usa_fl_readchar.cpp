/*
 * Scores one Florida character from its feature vectors, then settles its look-alikes by template
 * match and pixel tests. Scoring joins the outputs of two networks and remaps the result by
 * per-output thresholds. Reading is a resumable procedure: s->step picks the stage, the request
 * carries work out and results back, and s keeps the alternatives between calls. It asks for
 * neural classes, then for a match of the look-alike group's representative, and finally measures
 * corners, tail and side strokes to choose between '8' and 'B' or between '0', 'D' and 'Q'.
 */
#include <algorithm>

#include "neural_net.h"
#include "readchar_partner.h"
#include "usa_fl.h"
#include "../USA_shape/q_tail.h"

namespace {

// A coordinate outside the image is neither ink nor background, so callers may probe past an edge.
// A grey value between 0 and 255 is neither as well. The image is held by reference and must
// outlive this object.
struct Ink {
  const CmImageArray& image;
  bool at(int32_t y, int32_t x) const {
    return y >= 0 && x >= 0 && y < image.height && x < image.width && image.grey8[y][x] == 0;
  }
  bool background(int32_t y, int32_t x) const {
    return y >= 0 && x >= 0 && y < image.height && x < image.width && image.grey8[y][x] == 255;
  }
  int32_t row(int32_t y) const {
    int32_t n = 0;
    for (int32_t x = 0; x < image.width; ++x) n += at(y, x);
    return n;
  }
  int32_t column(int32_t x, int32_t top, int32_t bottom) const {
    int32_t n = 0;
    for (int32_t y = top; y <= bottom; ++y) n += at(y, x);
    return n;
  }
  int32_t area(int32_t top, int32_t bottom, int32_t left, int32_t right) const {
    int32_t n = 0;
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) n += at(y, x);
    return n;
  }
};

// Lower and upper threshold of each output's score remapping.
const int32_t kThresholds[32][2] = {{500, 750}, {550, 950}, {700, 800}, {550, 750}, {800, 800}, {450, 850},
                                    {650, 750}, {600, 750}, {550, 750}, {550, 900}, {800, 800}, {800, 800},
                                    {650, 800}, {650, 800}, {650, 750}, {450, 900}, {500, 750}, {800, 850},
                                    {800, 850}, {750, 900}, {350, 800}, {500, 750}, {800, 850}, {600, 750},
                                    {350, 950}, {550, 750}, {650, 750}, {600, 750}, {550, 800}, {700, 750},
                                    {650, 750}, {650, 750}};

// One more output of the group, from the same template candidate, at half the score.
void AddHalved(CmReadcharState* s, const CmReadcharOperation& op, const CmReadcharResult& r, char symbol,
               int32_t font_index) {
  // Slot 0 must be filled first, as the code and score come from there. The halving reads its
  // score, not its output_score, so a caller that has already halved the latter changes nothing.
  CmReadcharAlternative& a = s->alternatives[s->alternative_count++];
  a.model_code = s->alternatives[0].model_code;
  a.symbol = s->alternatives[0].symbol;
  a.score = s->alternatives[0].score;
  CmReadcharCandidateCopy(&a, op, r, 0);
  a.output_symbol = symbol;
  a.font_index = font_index;
  a.output_score = s->alternatives[0].score / 2;
}

}  // namespace
int32_t UsaFlRemapScore(int32_t output, int32_t raw) {
  if (output < 0 || output >= 32) return 0;
  // With thresholds 500 and 750, raw 499 gives 0, 500 gives 400, 625 gives 600, 749 gives 799, 750
  // gives 850 and 1000 gives 1000. Equal thresholds leave the middle band empty, so its division
  // by hi - lo is not reached.
  const int32_t lo = kThresholds[output][0], hi = kThresholds[output][1];
  if (raw < lo) return 0;
  if (raw < hi) return hi - lo == 1 ? 400 : (raw - lo) * 401 / (hi - lo) + 400;
  return hi >= 1000 ? 850 : (raw - hi) * 151 / (1001 - hi) + 850;
}

int UsaFlScore(const CmModuleDesc& desc, const CmModuleState& state, const int32_t* feature12,
               const int32_t* feature13, CmCharContext*, int32_t* scores) {
  int32_t o1[kCmMaxOutputs], o2[kCmMaxOutputs];
  CmEvaluateTableNetwork(desc.neural.net12, feature12, o1);
  CmEvaluateTableNetwork(desc.neural.net13, feature13, o2);
  int32_t reject = -1;
  bool any = false;
  for (int32_t p = 0; p < state.class_count; ++p) {
    const int32_t k = state.output_map[p];
    // An output number past the network's last marks the reject class, whose score has to wait
    // until the others are known.
    if (k >= desc.neural.net12.outputs) {
      reject = p;
      continue;
    }
    scores[p] = UsaFlRemapScore(k, CmPairScore(o1, o2, k));
    any = any || scores[p] > 0;
  }
  // The reject class wins only when no character scored at all.
  if (reject >= 0) scores[reject] = any ? 0 : 1000;
  return 0;
}

// Corner is 1 for round left corners and 0 for square ones, tail 1 for present and 0 for absent;
// -1 means undecided, which is also what the early returns leave. Mode 1 judges the corners alone,
// while mode 0 reports a corner only where it is consistent with the tail finding.
void UsaFlShapeTest(const CmImageArray* image, int32_t mode, int32_t* corner, int32_t* tail) {
  *corner = -1;
  *tail = -1;
  if (!image || image->kind != 1 || !image->grey8 || image->width < 1) return;
  const Ink ink{*image};
  const int32_t H = image->height, W = image->width;
  if (H < 18) return;
  const int32_t rH = H / 6, cW = W / 6;
  int32_t top = -1, bottom = -1;
  for (int32_t y = 0; y < rH && top < 0; ++y)
    if (ink.row(y) * 100 > 40 * W) top = y;
  for (int32_t y = H - 1; y >= H - rH && bottom < 0; --y)
    if (ink.row(y) * 100 > 40 * W) bottom = y;
  if (top < 0 || bottom < 0 || cW == 0) return;
  const int32_t span = bottom - top + 1;
  auto inked = [&](int32_t x) { return ink.column(x, top, bottom) * 100 > 50 * span; };
  auto open = [&](int32_t x) { return ink.column(x, top, bottom) * 100 < 50 * span; };
  int32_t left = -1, right = -1;
  for (int32_t x = 0; x < cW && left < 0; ++x)
    if (inked(x)) left = x;
  for (int32_t x = W - 1; x >= W - cW && right < 0; --x)
    if (inked(x)) right = x;
  if (left < 0 || right < 0) return;

  // Takes three pixels at each left corner: the corner and its neighbours along both edges. Four
  // or more inked of the six mean square, two or fewer round, three undecided.
  const int32_t corners = ink.at(top, left) + ink.at(top, left + 1) + ink.at(top + 1, left) + ink.at(bottom, left) +
                          ink.at(bottom - 1, left) + ink.at(bottom, left + 1);
  const int32_t c = corners >= 4 ? 0 : corners <= 2 ? 1 : -1;
  if (mode == 1) {
    *corner = c;
    return;
  }

  // The inner edges of the two side strokes.
  if (left + 1 >= right) return;
  int32_t first_open = -1, last_open = -1;
  for (int32_t x = left + 1; x <= right - 1 && first_open < 0; ++x)
    if (open(x)) first_open = x;
  for (int32_t x = right - 1; x >= left + 1 && last_open < 0; --x)
    if (open(x)) last_open = x;
  if (first_open < 0 || last_open < 0) return;
  const int32_t L = first_open - 1, R = last_open + 1;

  // The top row of the bottom stroke, looked for within twice the stroke size.
  const int32_t m = ((L - left + 1) + (right - R + 1)) / 2;
  const int32_t low = std::max(0, bottom - 2 * m);
  // This is the row where a bottom stroke of thickness m would begin. With bottom = 59 and m = 6
  // the scan runs from row 54 up to 47; if row 53 is the first with a white pixel, e becomes 54.
  const int32_t start = bottom + 1 - m;
  if (start < low) return;
  int32_t e = -1;
  for (int32_t y = start; y >= low && e < 0; --y)
    for (int32_t x = L + 1; x <= R; ++x)
      if (ink.background(y, x)) {
        e = y + 1;
        break;
      }
  if (e < 0) return;

  // The band above the bottom stroke, where a 'Q' tail crosses the inside.
  const int32_t limit = e + ((e - bottom) * 140) / 100;
  if (limit < H / 3) return;
  // Two midpoints keep the halves equally wide when L + R is odd: L = 5 and R = 20 give 12 and 13,
  // so columns 6 to 11 and 14 to 19.
  const int32_t mid1 = (L + R) / 2, mid2 = (L + R + 1) / 2;
  if (L + 1 >= mid1) return;
  const int32_t band_rows = e - limit - 1;
  const int32_t area = band_rows > 0 ? (mid1 - L - 1) * band_rows : 0;
  if (area < 15) return;
  // Ink to the right of the right stroke is added to that in the band's right half, so p can
  // exceed 100. With area 36, 12 pixels give 33 and no tail, 24 give 66 and a tail.
  const int32_t tail_ink = ink.area(e + 1, bottom - 1, right + 1, W - 1) + ink.area(limit + 1, e - 1, mid2 + 1, R - 1);
  const int32_t p = tail_ink * 100 / area;
  const int32_t t = p <= 35 ? 0 : p <= 64 ? -1 : 1;

  // Other combinations, such as square corners with a tail or round ones with an undecided tail,
  // leave both outputs at -1.
  if (c == 1 && t == 0) {
    *corner = 1, *tail = 0;
  } else if (t == 1 && c != 0) {
    *corner = 1, *tail = 1;
  } else if (c == 0 && t != 1) {
    *corner = 0, *tail = -1;
  }
}

// Gives the percentage of the ink box's rows whose outermost ink lies within a tenth of the box
// width, but at least one pixel, of its left and right sides. Both stay -1 without ink or when the
// box is under 12 rows or 4 columns.
void UsaFlSideStraightness(const CmImageArray* image, int32_t* left_share, int32_t* right_share) {
  *left_share = *right_share = -1;
  if (!image || image->kind != 1 || !image->grey8 || image->width < 1 || image->height < 1) return;
  const Ink ink{*image};
  int32_t top = -1, bottom = -1, left = image->width, right = -1;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x)
      if (ink.at(y, x)) {
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (top < 0) return;
  const int32_t H = bottom - top + 1, W = right - left + 1;
  if (H < 12 || W < 4) return;
  const int32_t near = std::max<int32_t>(1, W / 10);
  int32_t on_left = 0, on_right = 0;
  for (int32_t y = top; y <= bottom; ++y) {
    int32_t first = -1, last = -1;
    for (int32_t x = left; x <= right; ++x)
      if (ink.at(y, x)) {
        if (first < 0) first = x;
        last = x;
      }
    // A blank row still counts in H, so a gap in the glyph lowers both shares.
    if (first < 0) continue;
    on_left += first <= left + near;
    on_right += last >= right - near;
  }
  *left_share = on_left * 100 / H;
  *right_share = on_right * 100 / H;
}

int UsaFlReadchar(const CmModuleDesc& desc, const CmModuleState& state, CmReadcharState* s, CmCharContext* context,
                  CmReadcharRequest* request) {
  switch (s->step) {
    case 0:
      return CmReadcharAskNeural(desc, 1, s, request);
    case 1: {
      const CmReadcharResult& result = request->results[0];
      if (CmReadcharClassCount(result) < 1)
        return CmReadcharNothing(s, request);
      const CmNeuralCandidate best = result.classes[0];
      CmReadcharAlternative& a = s->alternatives[0];
      a.model_code = request->operations[0].model_code;
      a.score = best.score;
      // Each look-alike group is verified against one template set.
      a.symbol = best.symbol == 'B' || best.symbol == '8'                         ? '8'
                 : best.symbol == '0' || best.symbol == 'D' || best.symbol == 'Q' ? '0'
                                                                                  : best.symbol;
      s->alternative_count = 1;
      return CmReadcharMatchOne(desc, a.symbol, s, request);
    }
    case 2: {
      const CmReadcharOperation op = request->operations[0];
      const CmReadcharResult& r = request->results[0];
      const int32_t font_index = CmReadcharFontIndex(desc, state);
      // Dropping the neural entry here means that a match without candidates hands out no
      // alternative.
      s->alternative_count = 0;
      if (CmReadcharCandidateCount(r) >= 1) {
        CmReadcharAlternative& a = s->alternatives[0];
        s->alternative_count = 1;
        CmReadcharCandidateCopy(&a, op, r, 0);
        a.output_symbol = a.match.symbol;
        a.font_index = font_index;
        a.output_score = a.score;
        const CmImageArray* image = context ? context->image : nullptr;
        int32_t corner = -1, tail = -1;
        if (a.match.symbol == '8') {
          UsaFlShapeTest(image, 1, &corner, &tail);
          if (corner == 0) {
            a.output_symbol = 'B';
          } else if (corner == -1) {
            AddHalved(s, op, r, 'B', font_index);
            a.output_score = a.score / 2;
          }
        } else if (a.match.symbol == '0') {
          UsaFlShapeTest(image, 0, &corner, &tail);
          // The band test leaves many a plate 'Q' undecided or round; the lowest rows' offset
          // from the centre line shows its tail too, unless the left corners are square ('D').
          int32_t square = -1, unused = -1;
          UsaFlShapeTest(image, 1, &square, &unused);
          // A stem down the whole left side, straighter than the right, is a 'D' whose corners
          // the binarisation rounded; the plates' '0' curves on both sides.
          int32_t straight_left = -1, straight_right = -1;
          UsaFlSideStraightness(image, &straight_left, &straight_right);
          // 97 against 85 makes a stem, 97 against 90 does not; the -1 of an unmeasured image
          // fails the first condition.
          const bool stem = straight_left >= 95 && straight_left - straight_right >= 10;
          // The order sets the priority: the offset tail goes first, then the stem, which also
          // outranks a tail found by the band test. Round corners without a tail match no branch
          // and keep '0'.
          if (square != 0 && UsaQTailVerdict(image) == 1) {
            a.output_symbol = 'Q';
          } else if (stem && corner != 0) {
            a.output_symbol = 'D';
          } else if (corner == -1) {
            AddHalved(s, op, r, 'D', font_index);
            AddHalved(s, op, r, 'Q', font_index);
            // A score of 900 goes out as three alternatives of 450.
            a.output_score = a.score / 2;
          } else if (corner == 0) {
            a.output_symbol = 'D';
          } else if (tail == 1) {
            a.output_symbol = 'Q';
          }
        }
      }
      return CmReadcharHandOut(CM_READCHAR_OUTPUT_VERIFIED, s, request);
    }
    default:
      return CmReadcharFinished(request);
  }
}
