// Records of one syntax check: the prepared input and the search over one model.
#pragma once

#include <cstdint>
#include <vector>

#include "syntax_internal.h"

struct SyntaxSearchEntry {
  int32_t record;  // index of the input record
  int32_t position;
  int32_t confidence;
  int32_t symbol;  // low byte of the record's symbol
  int32_t group;
};

struct SyntaxSearchGroup {
  int32_t count;
  int32_t has_tilde;
  int32_t best_confidence;
  int32_t best_entry;  // the first entry with the best confidence
  int32_t first;
  int32_t last;
};

// The first field is read by the module checks through the candidate's search pointer.
struct SyntaxSearchInput {
  const SyntaxInput* input;
  int32_t entry_count;
  const SyntaxSearchEntry* entries;
  int32_t group_count;
  const SyntaxSearchGroup* groups;
  int32_t confidences_valid;
  int32_t geometry;
};

struct SyntaxSearchRun {
  const SyntaxOptions* options;
  const SyntaxSearchInput* search;
  const SyntaxModelRow* row;
  int32_t row_index;
  int32_t question;  // 1, 4 or 8
  size_t limit;      // hits allowed for this style
  std::vector<CmSyntaxCandidate>* hits;
};

// Depth-first searches; every hit goes into run->hits (scores set, removed positions gone).
void SyntaxExactSearch(SyntaxSearchRun* run);
void SyntaxApproximateSearch(SyntaxSearchRun* run);
