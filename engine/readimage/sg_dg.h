// The layout of orange dangerous-goods plates: the hazard identification number above the
// UN number, matched against the dangerous-goods list for the "X_DG:NORMAL" expert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sg_graph.h"

struct RecognitionContext;

struct SgDgRecord {
  int32_t selected;
  int32_t index;  // in the collected hypotheses
  int32_t row;    // 1 upper, 2 lower
  char symbol;
  int32_t score;
  int32_t left, right;  // 1/100 pixel
  int32_t top, bottom;  // the line's rows
  int32_t centre, width;
};

// 0, or 3 when memory runs out.
int SgDangerousGoodsLayout(const RecognitionContext* context, SgExpertRun* run);

// The picked text ("33/1203") with the record of each text position (-1 for the '/').
struct SgDgText {
  std::string text;
  std::vector<int32_t> records;
};

// Selects the records of the best-matching list entry; the index of that entry or -1.
int32_t SgDgChooseCode(std::vector<SgDgRecord>& records, int32_t image_width, int32_t* best_value);
// Cost of the cheapest alignment of the entry to the text within the bound (1000 when none or
// when the aligned records fail the geometry test); aligned[j] the text position of entry
// character j, -1 when inserted.
int32_t SgDgAlign(const SgDgText& text, const std::vector<SgDgRecord>& records, const char* entry, int32_t bound,
                  std::vector<int32_t>* aligned);
// 1000 when the aligned records have the layout of a plate, else 0.
int32_t SgDgGeometryOk(const std::vector<const SgDgRecord*>& aligned);
