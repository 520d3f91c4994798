// The check of the modules that keep every reading: only the plate box is written.
#include <cstdint>

#include "syntax_check.h"

namespace {

// Mean of one coordinate over the list items with a box; 0 when none has one.
template <typename Coordinate>
int32_t MeanOverBoxes(const CmSyntaxCandidate& c, Coordinate coordinate) {
  int64_t sum = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < c.list_count && i < CM_SYNTAX_MAX_LIST; ++i)
    if (const CmCharBox* b = CmItemBox(c, i)) {
      sum += coordinate(*b);
      ++n;
    }
  return n ? static_cast<int32_t>(sum / n) : 0;
}

}  // namespace

int32_t CmMeanBoxTop(const CmSyntaxCandidate& c) {
  return MeanOverBoxes(c, [](const CmCharBox& b) { return b.top; });
}

int32_t CmMeanBoxBottom(const CmSyntaxCandidate& c) {
  return MeanOverBoxes(c, [](const CmCharBox& b) { return b.bottom; });
}

void CmWriteReadingBox(CmSyntaxCandidate* c) {
  const int32_t items = c->list_count < 0 ? 0 : c->list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c->list_count;
  const CmCharBox* first = nullptr;
  const CmCharBox* last = nullptr;
  for (int32_t i = 0; i < items; ++i)
    if (const CmCharBox* b = CmItemBox(*c, i)) {
      if (!first) first = b;
      last = b;
    }
  c->plate_box[0] = first ? first->left : 0;
  c->plate_box[1] = last ? last->right : 0;
  c->plate_box[2] = CmMeanBoxTop(*c);
  c->plate_box[3] = CmMeanBoxBottom(*c);
}

int CmCheckSyntaxKeepAll(const CmModuleDesc&, CmSyntaxCandidate* c) {
  CmWriteReadingBox(c);
  return 1;
}
