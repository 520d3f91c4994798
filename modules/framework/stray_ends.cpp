// Pieces at the end of a text line that are no characters of the plate: the band of a
// European plate (its edge, stars or country letters), a frame or a screw beside the text.
// They stand apart from the line by a gap wider than a character, and the reader is unsure
// of them or their boxes are not as tall as the line's characters. Inside a line, a mark
// between two groups read unsurely as a character, not as tall as the characters, goes too.
#include <algorithm>
#include <cstdint>

#include "syntax_check.h"

namespace {

struct Item {
  int32_t index;  // list index
  const CmCharBox* box;
  int32_t confidence;
};

int64_t Height(const CmCharBox& b) { return int64_t{b.bottom} - b.top; }

template <typename T>
T MedianOf(T* v, int32_t n) {
  std::sort(v, v + n);
  return v[n / 2];
}

// Whether the run [first, last] of the line is to be dropped, judged against the rest [rest_first, rest_last].
bool Stray(const Item* line, int32_t first, int32_t last, int32_t rest_first, int32_t rest_last, int64_t gap) {
  const int32_t run = last - first + 1, rest = rest_last - rest_first + 1;
  if (run > kCmStrayMaxRun || rest < 2 || run >= rest) return false;
  int64_t heights[CM_SYNTAX_MAX_LIST];
  int32_t confidences[CM_SYNTAX_MAX_LIST];
  int32_t sure = 0;
  for (int32_t k = rest_first; k <= rest_last; ++k) {
    heights[k - rest_first] = Height(*line[k].box);
    if (line[k].confidence >= 0) confidences[sure++] = line[k].confidence;
  }
  const int64_t height = MedianOf(heights, rest);
  if (height <= 0 || gap * 100 < kCmStrayGapPercent * height) return false;
  const int32_t confidence = sure ? MedianOf(confidences, sure) : -1;
  for (int32_t k = first; k <= last; ++k) {
    const int64_t h = Height(*line[k].box);
    const bool unsure = CmUnsure(line[k].confidence, confidence);
    const bool off_size = h * 100 < (100 - kCmStrayHeightPercent) * height || h * 100 > (100 + kCmStrayHeightPercent) * height;
    if (!unsure && !off_size) return false;
  }
  return true;
}

// Whether item k inside the line is a mark between two groups (a dot, a dash, a sticker's
// edge) read as a character: unsure, lower or taller than the line's characters beyond what
// a character may be, and on the side of a gap that parts groups.
bool Mark(const Item* line, int32_t count, int32_t k) {
  // Most characters are read surely: that test comes first, before the heights and gaps
  // are sorted (every test must pass, so their order changes nothing).
  int32_t confidences[CM_SYNTAX_MAX_LIST];
  int32_t sure = 0;
  for (int32_t j = 0; j < count; ++j)
    if (j != k && line[j].confidence >= 0) confidences[sure++] = line[j].confidence;
  const int32_t confidence = sure ? MedianOf(confidences, sure) : -1;
  if (!CmUnsure(line[k].confidence, confidence)) return false;
  int64_t heights[CM_SYNTAX_MAX_LIST], gaps[CM_SYNTAX_MAX_LIST];
  int32_t others = 0, gap_count = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (j + 1 < count) gaps[gap_count++] = int64_t{line[j + 1].box->left} - line[j].box->right;
    if (j == k) continue;
    heights[others++] = Height(*line[j].box);
  }
  const int64_t height = MedianOf(heights, others);
  if (height <= 0) return false;
  const int64_t h = Height(*line[k].box);
  if (h * 100 >= (100 - kCmMarkHeightPercent) * height && h * 100 <= (100 + kCmMarkHeightPercent) * height)
    return false;
  const int64_t usual = CmUsualGap(gaps, gap_count);
  const int64_t before = int64_t{line[k].box->left} - line[k - 1].box->right;
  const int64_t after = int64_t{line[k + 1].box->left} - line[k].box->right;
  return (std::max(before, after) - usual) * 100 > kCmGroupGapPercent * height;
}

}  // namespace

// The reading keeps the doubt of what was cut: a cut mends its text but never lifts it
// above the readings it lost to.
void CmKeepDoubt(CmSyntaxCandidate* c, int32_t doubt) {
  if (doubt < 0) return;
  const int32_t n = std::clamp(c->list_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_LIST));
  CmSyntaxPosition* lowest = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    if (!CmItemBox(*c, i)) continue;
    CmSyntaxPosition& p = c->positions[c->list[i]];
    if (p.confidence >= 0 && (!lowest || p.confidence < lowest->confidence)) lowest = &p;
  }
  if (lowest) lowest->confidence = std::min(lowest->confidence, doubt);
}

int32_t CmDropStrayEnds(CmSyntaxCandidate* c, int32_t min_kept, int32_t* keep_doubt) {
  const int32_t n = std::clamp(c->list_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_LIST));
  bool drop[CM_SYNTAX_MAX_LIST] = {};
  Item line[CM_SYNTAX_MAX_LIST];
  int32_t count = 0;
  // One line at a time: boxed items until one starts a lower line or lies wholly left of the
  // one before (the reader's order goes on with the next line); an item without a box (an
  // inserted mark) ends the line's runs too.
  auto judge = [&]() {
    if (count >= 3) {
      for (int side = 0; side < 2; ++side) {
        // The widest gap among the first (last) few items parts the run from the rest.
        int64_t widest = -1;
        int32_t at = -1;
        for (int32_t r = 1; r <= std::min(kCmStrayMaxRun, count - 1); ++r) {
          const CmCharBox& a = *line[side == 0 ? r - 1 : count - 1 - r].box;
          const CmCharBox& b = *line[side == 0 ? r : count - r].box;
          const int64_t gap = int64_t{b.left} - a.right;
          if (gap > widest) widest = gap, at = r;
        }
        if (at < 0) continue;
        const bool stray = side == 0 ? Stray(line, 0, at - 1, at, count - 1, widest)
                                     : Stray(line, count - at, count - 1, 0, count - 1 - at, widest);
        if (!stray) continue;
        for (int32_t k = 0; k < at; ++k) drop[line[side == 0 ? k : count - 1 - k].index] = true;
      }
      for (int32_t k = 1; k + 1 < count; ++k)
        if (Mark(line, count, k)) drop[line[k].index] = true;
    }
    count = 0;
  };
  for (int32_t i = 0; i < n; ++i) {
    const CmCharBox* box = CmItemBox(*c, i);
    if (!box) {
      judge();
      continue;
    }
    if (count > 0 && (CmStartsLowerLine(*line[count - 1].box, *box) || box->right <= line[count - 1].box->left))
      judge();
    line[count++] = {i, box, c->positions[c->list[i]].confidence};
  }
  judge();
  int32_t kept = 0, dropped = 0, doubt = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (!drop[i]) continue;
    ++dropped;
    const int32_t conf = c->positions[c->list[i]].confidence;
    if (conf >= 0 && (doubt < 0 || conf < doubt)) doubt = conf;
  }
  // A reading cut below what the module reads is no reading of its plates: keep it whole.
  if (keep_doubt) *keep_doubt = -1;
  if (dropped == 0 || n - dropped < min_kept) return 0;
  for (int32_t i = 0; i < n; ++i) {
    if (drop[i]) {
      c->positions[c->list[i]].box_index = -2;  // deleted: the engine leaves it out of the text
      continue;
    }
    c->list[kept++] = c->list[i];
  }
  c->list_count = kept;
  if (keep_doubt) *keep_doubt = doubt;
  else CmKeepDoubt(c, doubt);
  return dropped;
}
