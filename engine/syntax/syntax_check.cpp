// SyntaxCheck: argument checks, preparation of the search input, the loop over
// the selected styles, and the merging of hits into the caller's result.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "syntax_search.h"

namespace {

// Characters that appear as a blank in the result text for these two countries. The zero test is
// needed because strchr also finds the closing zero of its list.
bool Replaced(const std::string& country, char ch) {
  if (country == "D") return std::strchr("=-:.", ch) != nullptr && ch != '\0';
  if (country == "A") return std::strchr("bknosetvwf-_", ch) != nullptr && ch != '\0';
  return false;
}

// Builds the result entry of a hit; false when the hit does not fit an entry.
bool BuildEntry(const CmSyntaxCandidate& hit, const SyntaxModelRow& row, int32_t row_index, SyntaxResultEntry* e) {
  std::memset(e, 0, sizeof *e);
  int32_t length = 0;
  for (int32_t i = 0; i < hit.position_count; ++i) {
    const CmSyntaxPosition& p = hit.positions[i];
    // Kind 2 goes into both the text and the ordered list, kind 3 into the text only and kind 4
    // into the list only. Kinds 2, 3, 2 give three characters and two ordered symbols with
    // text_index 0 and 2.
    const int32_t kind = p.engine[9];
    const char ch = static_cast<char>(p.symbol & 0xFF);
    if (kind == 2 || kind == 4) {
      if (e->ordered_count == CM_SYNTAX_MAX_LIST) return false;
      SyntaxOrderedSymbol& o = e->ordered[e->ordered_count++];
      // Read before the character is appended below, so length is still this character's own
      // index.
      o.text_index = kind == 2 ? length : -1;
      o.record = p.box_index;
      // Keeps the matched character even where the text shows a blank.
      o.character = static_cast<uint8_t>(ch);
      o.value = p.engine[11];
      for (int32_t& w : o.unused) w = -1;
    }
    if (kind == 2 || kind == 3) {
      // A longer text rejects the whole hit instead of being cut; the last byte is kept for the
      // closing zero.
      if (length == kSyntaxMaxText) return false;
      e->text[length++] = Replaced(row.code, ch) ? ' ' : ch;
    }
  }
  e->text[length] = '\0';
  e->score1 = hit.confidence_min;
  e->score2 = hit.confidence_mean;
  e->country = row.registry_index;
  e->row = row_index;
  e->left = hit.plate_box[0];
  e->right = hit.plate_box[1];
  e->top = hit.plate_box[2];
  e->bottom = hit.plate_box[3];
  e->reserved[0] = hit.engine_words[0];
  e->reserved[1] = hit.engine_words[1];
  e->reserved[2] = hit.engine_word;
  return true;
}

// Adds a hit, lets it replace weaker rivals, or drops it. On equal scores the older entry stays.
void AddResult(const SyntaxOptions& o, bool confidences_valid, const CmSyntaxCandidate& hit,
               const SyntaxModelRow& row, int32_t row_index, std::vector<SyntaxResultEntry>* results) {
  // A score equal to the minimum is dropped too: with 500, a hit of 500 goes and 501 stays. A
  // minimum of 0 or unusable confidences switch the filter off.
  if (o.min_confidence != 0 && confidences_valid && hit.confidence_min <= o.min_confidence) return;
  SyntaxResultEntry entry;
  if (!BuildEntry(hit, row, row_index, &entry)) return;
  const size_t count = results->size();
  // The value count stands for "no rival found".
  size_t r1 = count, r2 = count;
  // The rival is the first entry of the same country, whatever its text.
  if (o.flags & kSyntaxBestPerModel) {
    for (size_t i = 0; i < count; ++i) {
      if ((*results)[i].country != entry.country) continue;
      if ((*results)[i].score1 >= entry.score1) return;
      r1 = i;
      break;
    }
  }
  // Mode 1 merges equal texts across countries, mode 3 only within one country.
  if (o.result_mode == 1 || o.result_mode == 3) {
    for (size_t i = 0; i < count; ++i) {
      const SyntaxResultEntry& old = (*results)[i];
      if (std::strcmp(old.text, entry.text) != 0) continue;
      if (o.result_mode == 3 && old.country != entry.country) continue;
      if (old.score1 >= entry.score1) return;
      r2 = i;
      break;
    }
  }
  if (r1 == count && r2 == count) {
    results->push_back(entry);
    return;
  }
  // The new entry takes the earlier rival's place and a second rival is erased. With r1 = 3 and r2
  // = 1 it goes to 1 and entry 3 is removed. With a single rival, other equals count and nothing
  // is erased.
  const size_t at = std::min(r1, r2), other = std::max(r1, r2);
  (*results)[at] = entry;
  if (other != at && other < count) results->erase(results->begin() + static_cast<std::ptrdiff_t>(other));
}

// Orders the records into search entries and groups (one group per position).
int Prepare(const SyntaxOptions& o, const SyntaxInput& input, std::vector<SyntaxSearchEntry>* entries,
            std::vector<SyntaxSearchGroup>* groups) {
  const int32_t n = input.box_count;
  // In exact mode every record is its own position in input order, and position_index is not used.
  const bool exact = o.flags & kSyntaxExact;
  if (!exact && !(o.flags & (kSyntaxQuestionTwo | kSyntaxApproximate | kSyntaxApproximateChecked)))
    return kSyntaxNoQuestion;
  entries->resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const SyntaxInputRecord& r = input.boxes[i];
    if (!exact && r.position_index < 0) return kSyntaxBadInput;
    (*entries)[i] = {i, exact ? i : r.position_index, r.confidence, r.symbol & 0xFF, 0};
  }
  // The sort is stable, so records of one position keep their input order. With presorted set, the
  // caller's order is taken as it is.
  if (!exact && !o.presorted)
    std::stable_sort(entries->begin(), entries->end(),
                     [](const SyntaxSearchEntry& a, const SyntaxSearchEntry& b) { return a.position < b.position; });
  int32_t group = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Only a change between neighbours starts a group, so positions 2, 2, 5 become groups 0, 0, 1.
    if (i > 0 && (*entries)[i].position != (*entries)[i - 1].position) ++group;
    (*entries)[i].group = group;
  }
  for (int32_t i = 0; i < n; ++i) {
    const SyntaxSearchEntry& e = (*entries)[i];
    // Group numbers rise by at most one per entry, so one new group is enough. The lowest possible
    // start value lets any higher confidence, even -1, become the best.
    if (groups->empty() || static_cast<int32_t>(groups->size()) <= e.group)
      groups->push_back({0, 0, INT32_MIN, i, i, i});
    SyntaxSearchGroup& g = groups->back();
    ++g.count;
    g.last = i;
    if (e.symbol == '~') g.has_tilde = 1;
    // The strict comparison keeps the first of equally confident entries.
    if (e.confidence > g.best_confidence) {
      g.best_confidence = e.confidence;
      g.best_entry = i;
    }
  }
  return kSyntaxOk;
}

// The working vectors of a check, kept by each thread from check to check: the engine checks
// thousands of record sets a frame. A module's check may itself check a syntax; that inner
// check takes vectors of its own.
struct Scratch {
  std::vector<SyntaxSearchEntry> entries;
  std::vector<SyntaxSearchGroup> groups;
  std::vector<SyntaxResultEntry> results;
  std::vector<CmSyntaxCandidate> hits;
  // Set while a check on this thread uses the vectors; an inner check sees it and falls back to
  // its own.
  bool busy = false;
};
thread_local Scratch t_scratch;

class ScratchUse {
 public:
  ScratchUse() : s_(t_scratch.busy ? &own_ : &t_scratch) {
    s_->busy = true;
    // Clearing keeps the allocated memory, which is what makes reuse worthwhile.
    s_->entries.clear();
    s_->groups.clear();
    s_->results.clear();
    s_->hits.clear();
  }
  // Also runs when an exception leaves Run, so the thread's vectors do not stay marked as busy.
  ~ScratchUse() { s_->busy = false; }
  // A copy's s_ could point into another object's own_, so copying is ruled out.
  ScratchUse(const ScratchUse&) = delete;
  ScratchUse& operator=(const ScratchUse&) = delete;
  Scratch& operator*() { return *s_; }

 private:
  Scratch own_;
  Scratch* s_;
};

int Run(const SyntaxOptions& o, const SyntaxInput& input, SyntaxResult* result) {
  ScratchUse use;
  std::vector<SyntaxSearchEntry>& entries = (*use).entries;
  std::vector<SyntaxSearchGroup>& groups = (*use).groups;
  if (int rc = Prepare(o, input, &entries, &groups)) return rc;
  SyntaxSearchInput search{&input, static_cast<int32_t>(entries.size()), entries.data(),
                           static_cast<int32_t>(groups.size()), groups.data(), 1, 1};
  // One record is enough to clear a flag for the whole search. Records made by the exports carry
  // -1 in all these fields, so their checks run with both flags cleared.
  for (int32_t i = 0; i < input.box_count; ++i) {
    const SyntaxInputRecord& r = input.boxes[i];
    if (r.confidence < 0 || r.confidence > 1000) search.confidences_valid = 0;
    if (r.extra[0] < 0 || r.extra[1] < 0) search.geometry = 0;
  }
  // If several mode bits are set, the first in this order wins. Prepare has already refused a word
  // with none.
  const int32_t question = (o.flags & kSyntaxExact)        ? kSyntaxExact
                           : (o.flags & kSyntaxQuestionTwo) ? kSyntaxQuestionTwo
                           : (o.flags & kSyntaxApproximate) ? kSyntaxApproximate
                                                            : kSyntaxApproximateChecked;
  const std::vector<SyntaxModelRow>& rows = SyntaxRows();
  std::vector<SyntaxResultEntry>& results = (*use).results;
  std::vector<CmSyntaxCandidate>& hits = (*use).hits;
  for (int32_t s = 0; s < o.style_count; ++s) {
    const int32_t row_index = o.styles[s].row;
    if (row_index < 0 || row_index >= static_cast<int32_t>(rows.size())) continue;
    size_t limit = SIZE_MAX;
    // The limit is the room left after merging: with max_options 5 and 3 results, this style may
    // add 2 hits. Zero or less means no limit.
    if (o.max_options > 0) {
      int64_t remaining = int64_t{o.max_options} - static_cast<int64_t>(results.size());
      if (remaining < 1) break;
      limit = static_cast<size_t>(remaining);
    }
    if (question == kSyntaxQuestionTwo) return kSyntaxQuestion2;
    hits.clear();
    SyntaxSearchRun run{&o, &search, &rows[row_index], row_index, question, limit, &hits};
    if (question == kSyntaxExact)
      SyntaxExactSearch(&run);
    else
      SyntaxApproximateSearch(&run);
    for (const CmSyntaxCandidate& hit : hits)
      AddResult(o, search.confidences_valid, hit, rows[row_index], row_index, &results);
  }
  if (results.empty()) return kSyntaxOk;
  // Allocated with malloc because SyntaxClearResult releases it with free.
  auto* array = static_cast<SyntaxResultEntry*>(std::malloc(results.size() * sizeof(SyntaxResultEntry)));
  if (!array) return kSyntaxOk;  // options that cannot be handed out are dropped like any other lost hit
  std::memcpy(array, results.data(), results.size() * sizeof(SyntaxResultEntry));
  result->entries = array;
  result->count = static_cast<int32_t>(results.size());
  return kSyntaxOk;
}

}  // namespace

// The order of the tests decides which code is answered when several arguments are bad. The result
// is written only after all of them pass, so a caller that clears it in any case must start with a
// zeroed one. Finding nothing is kSyntaxOk with a count of 0.
int SyntaxCheck(const SyntaxOptions* options, const SyntaxInput* input, SyntaxResult* result) {
  if (!SyntaxIsInitialized()) return kSyntaxNotInitialized;
  if (!result) return kSyntaxNoResultHolder;
  if (!SyntaxOptionsValid(options) || !input) return kSyntaxBadHandle;
  // The unsigned cast turns a negative count into a huge one, so -1 is refused here as well.
  if (static_cast<uint32_t>(input->box_count) > kSyntaxMaxRecords) return kSyntaxTooManyRecords;
  if (input->box_count == 0) return kSyntaxNoRecords;
  if (!input->boxes) return kSyntaxNoQuestion;
  // This option picks winners by score, and scores are meaningful only when every confidence lies
  // in 0 to 1000.
  if (options->flags & kSyntaxBestPerModel)
    for (int32_t i = 0; i < input->box_count; ++i)
      if (input->boxes[i].confidence < 0 || input->boxes[i].confidence > 1000) return kSyntaxBadInput;
  result->count = 0;
  result->entries = nullptr;
  try {
    return Run(*options, *input, result);
  } catch (const std::bad_alloc&) {
    return kSyntaxNoMemory;
  }
}

// Frees the entries but not the holder, and may be called again because the pointer is reset.
void SyntaxClearResult(SyntaxResult* result) {
  if (!result) return;
  std::free(result->entries);
  result->entries = nullptr;
  result->count = 0;
}
