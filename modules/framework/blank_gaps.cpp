#include "blank_gaps.h"

#include <algorithm>
#include <cstdint>

#include "syntax_check.h"

namespace {

bool IsBlank(const CmSyntaxCandidate& c, int32_t i) { return CmItemSymbol(c, i) == '_' && !CmItemBox(c, i); }

}  // namespace

int CmBlanksAtGroupGaps(const CmSyntaxCandidate& c) {
  const int32_t n = std::clamp(c.list_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_LIST));
  // The boxed items in order, each with the gap before it when its neighbour stands on its line.
  const CmCharBox* box[CM_SYNTAX_MAX_LIST];
  bool blank_before[CM_SYNTAX_MAX_LIST] = {}, joined[CM_SYNTAX_MAX_LIST] = {};
  int32_t line[CM_SYNTAX_MAX_LIST] = {};
  int64_t gap[CM_SYNTAX_MAX_LIST] = {}, heights[CM_SYNTAX_MAX_LIST], sorted[CM_SYNTAX_MAX_LIST];
  int32_t m = 0, gaps = 0, lines = 0;
  bool blank = false, any_blank = false;
  for (int32_t i = 0; i < n; ++i) {
    if (IsBlank(c, i)) {
      blank = any_blank = true;
      continue;
    }
    const CmCharBox* b = CmItemBox(c, i);
    if (!b) {
      blank = false;  // another mark: its gap is not the blank's
      continue;
    }
    box[m] = b;
    heights[m] = int64_t{b->bottom} - b->top;
    if (m > 0 && !CmStartsLowerLine(*box[m - 1], *b) && !CmStartsLowerLine(*b, *box[m - 1])) {
      joined[m] = true;
      gap[m] = int64_t{b->left} - box[m - 1]->right;
      sorted[gaps++] = gap[m];
    } else if (m > 0) {
      ++lines;
    }
    line[m] = lines;
    blank_before[m] = blank && m > 0;
    blank = false;
    ++m;
  }
  if (!any_blank || m < 2 || gaps == 0) return 1;
  std::sort(heights, heights + m);
  const int64_t height = heights[m / 2];
  const int64_t usual = CmUsualGap(sorted, gaps);
  const int64_t apart = kCmGroupGapPercent * height;
  for (int32_t k = 1; k < m; ++k) {
    if (!blank_before[k] || !joined[k] || (gap[k] - usual) * 100 > apart) continue;
    // A close gap holds the blank: refused when the line parts its groups elsewhere.
    for (int32_t j = 1; j < m; ++j)
      if (j != k && joined[j] && line[j] == line[k] && (gap[j] - usual) * 100 > apart) return 0;
  }
  return 1;
}

int CmCheckSyntaxKeepAllGroupBlanks(const CmModuleDesc&, CmSyntaxCandidate* c) {
  if (!CmBlanksAtGroupGaps(*c)) return 0;
  CmWriteReadingBox(c);
  return 1;
}
