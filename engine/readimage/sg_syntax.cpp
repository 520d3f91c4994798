// The syntax stage: every path of every expert, between every pair of cut candidates,
// offered to the syntax check of each country that reads with that expert.
#include "sg_syntax.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../env/du.h"
#include "../font/rc.h"
#include "context.h"
#include "model_table.h"
#include "ri_clock.h"
#include "sg_graph.h"
#include "sg_paths.h"

namespace {

DuValue V(const void* p) { return reinterpret_cast<DuValue>(p); }

// These symbols yield no syntax record and cannot be among the six characters of
// SgSixSymbolChoice.
bool IsSpecial(char s) { return s == '-' || s == '#' || s == '?'; }

SgHypothesis* HypothesisAt(const SgPath* path, int32_t i) {
  return reinterpret_cast<SgHypothesis*>(DuArrayItems(path->hypotheses)[i]);
}

// A path holds hypotheses only; the expert of its set decides which of their readings apply.
int32_t PathExpert(const SgPath* path) { return path->set->expert; }

// The deletable symbols of the environment, at most 15 of them.
void DeletableSymbols(char out[kSgMaxRecordPositions + 1]) {
  const char* text = "s1";
  const char* value = nullptr;
  if (DuEnvGetString("ENV_RI_MAY_ALWAYS_DELETE_SYMBOLS", &value) == kDuOk && value) text = value;
  std::strncpy(out, text, kSgMaxRecordPositions);
  // strncpy writes no terminator when the text fills the whole count, so it is set here.
  out[kSgMaxRecordPositions] = 0;
}

}  // namespace

// Frees the run with its two arrays and the check's result, but not the candidates pointed to,
// which belong to the graph. It also takes a half-built run, whose missing arrays are still null
// from calloc.
void SgFreeSyntaxRun(SgSyntaxRun* run) {
  if (!run) return;
  SyntaxClearResult(&run->result);
  std::free(run->records);
  std::free(run->candidates);
  std::free(run);
}

// Each hit owns its run, while its path is only borrowed and stays. The list pointer is reset, so
// a further call returns at once.
void SgFreeSyntaxResults(SgExpertRun* run) {
  if (!run->syntax_results) return;
  for (int32_t i = 0; i < run->syntax_results->count; ++i) {
    auto* hit = reinterpret_cast<SgSyntaxHit*>(DuArrayItems(run->syntax_results)[i]);
    if (!hit) continue;
    SgFreeSyntaxRun(hit->run);
    std::free(hit);
  }
  ArrayFree(run->syntax_results);
  run->syntax_results = nullptr;
}

void SgCandidateListSizes(const SgPath* path, int32_t* sum, int32_t* product) {
  // Both saturate: long paths of long lists would overflow 32 bits otherwise.
  int64_t s = 0, p = 1;
  // Lists of 3, 4 and 2 candidates give sum 9 and product 24. The product stops at 1001, just
  // enough for the caller's test against 1000 to fail; a non-empty hypothesis without candidates
  // makes it 0 for good.
  const int32_t k = PathExpert(path);
  for (int32_t i = 0; i < path->hypotheses->count; ++i) {
    const SgHypothesis* h = HypothesisAt(path, i);
    if (h->empty) continue;
    const int64_t n = SgCandidateCount(SgResultOf(h, k));
    s = std::min<int64_t>(s + n, INT32_MAX);
    p = std::min<int64_t>(p * n, 1001);
  }
  *sum = static_cast<int32_t>(s);
  *product = static_cast<int32_t>(p);
}

// Lowers the option's score to the cap when the option passes over a position that has a confident
// reading of a symbol not listed as deletable. With the default settings, an option of score 900
// that leaves out an '8' read at 700 drops to 805, while one already below 805 keeps its score.
void SgDeletionTest(const SyntaxInput* input, SyntaxResultEntry* option) {
  const int32_t may_delete = DuEnvIntOr("ENV_RI_MAY_DELETE_CONFIDENCE", 500);
  const int32_t cap = DuEnvIntOr("ENV_RI_MAX_CONFIDENCE_IF_DELETION_VIOLATION", 805);
  char deletable[kSgMaxRecordPositions + 1];
  DeletableSymbols(deletable);
  int32_t n = 0;
  for (int32_t i = 0; i < input->box_count; ++i) n = std::max(n, input->boxes[i].position_index);
  // Positions count from 0, so n is the highest index and the arrays need n + 1 entries. A single
  // position is not tested.
  if (n == 0 || n > kSyntaxMaxRecords) return;
  std::vector<char> keep(static_cast<size_t>(n + 1), 0), used(static_cast<size_t>(n + 1), 0);
  for (int32_t i = 0; i < input->box_count; ++i) {
    const CmCharBox& b = input->boxes[i];
    const char s = static_cast<char>(b.symbol & 0xFF);
    if (b.position_index < 0 || b.position_index > n) continue;
    // The test for a zero symbol comes first because strchr finds the terminator when asked for 0,
    // which would make such a symbol count as deletable.
    if (b.confidence > may_delete && !(s && std::strchr(deletable, s))) keep[static_cast<size_t>(b.position_index)] = 1;
  }
  // The option names records, and several records can be rival readings of one position. Using one
  // of them marks the position as used, so the rivals do not count as deleted.
  for (int32_t i = 0; i < option->ordered_count && i < CM_SYNTAX_MAX_LIST; ++i) {
    const int32_t r = option->ordered[i].record;
    if (r < 0 || r >= input->box_count) continue;
    const int32_t pos = input->boxes[r].position_index;
    if (pos >= 0 && pos <= n) used[static_cast<size_t>(pos)] = 1;
  }
  for (int32_t p = 0; p <= n; ++p)
    if (keep[static_cast<size_t>(p)] && !used[static_cast<size_t>(p)]) {
      option->score1 = std::min(option->score1, cap);
      return;
    }
}

namespace {

// Ink beside the two ends of one text line of an option: its score drops to 0 when either
// window holds too much. The windows stop short of the plate edges the check ran with
// (left_edge and right_edge, -1 where none): the frame at a cut, and whatever lies
// beyond it, is no character the option missed.
bool InkBesideLine(const CmCharBox* const* boxes, int32_t n, int32_t option_count, const ImageArray& ink,
                   int32_t left_edge, int32_t right_edge) {
  // Box edges are in hundredths of a pixel. Top and bottom are rounded to pixels box by box, while
  // widths are summed as they are and rounded once in the mean.
  int64_t top = 0, bottom = 0, width = 0;
  int32_t counted = 0;
  for (int32_t i = 0; i < n; ++i) {
    const CmCharBox* b = boxes[i];
    top += (b->top + 50) / 100;
    bottom += (b->bottom + 50) / 100;
    const char s = static_cast<char>(b->symbol & 0xFF);
    // Narrow characters would pull the mean width down, so they count for the height only; a line
    // of nothing else has no width to judge by and passes.
    if (s != '1' && s != 'I') {
      width += b->right - b->left;
      ++counted;
    }
  }
  if (counted == 0) return false;
  const int32_t a = static_cast<int32_t>(top / n), e = static_cast<int32_t>(bottom / n);
  int32_t c = static_cast<int32_t>((width / counted + 50) / 100);
  // The count is that of the whole option, not of this line: with five characters a mean width of
  // 20 gives windows based on 14.
  if (option_count == 5) c = c * 70 / 100;
  // Lines too small to judge pass, and so do those whose rows leave the image, since the counting
  // loop below indexes rows without clipping.
  if (c < 4 || e - a + 1 < 4 || a < 0 || e >= ink.height) return false;
  const int32_t last_column = ink.width - 1;
  auto limit = [&](int32_t v) { return std::min(v, last_column); };
  // The windows begin one pixel outside the outer boxes. A left edge of 5000 gives d = 49, and
  // with c = 20 the left window covers columns 29 to 49.
  const int32_t d = (boxes[0]->left + 50) / 100 - 1;
  const int32_t g = (boxes[n - 1]->right + 50) / 100 + 1;
  int32_t windows[2][2] = {{limit(std::max(d - c, 0)), limit(std::max(d, 0))},
                           {limit(std::max(g, 0)), limit(std::max(g + c, 0))}};
  // A plate edge at column 35 moves the start of that window to 36. An edge beyond the window's
  // inner end leaves it empty, and it then counts no ink.
  if (left_edge >= 0) windows[0][0] = std::max(windows[0][0], left_edge + 1);
  if (right_edge >= 0) windows[1][1] = std::min(windows[1][1], right_edge - 1);
  // The limit is 15 % of the line height times the character width: 30 rows and a width of 20
  // allow 90 ink pixels in each window.
  const int64_t allowed = int64_t{e - a + 1} * c * 15 / 100;
  for (const auto& w : windows) {
    int64_t count = 0;
    for (int32_t y = a; y <= e; ++y)
      for (int32_t x = w[0]; x <= w[1]; ++x) count += ink.grey8[y][x] == 0;
    if (count > allowed) return true;
  }
  return false;
}

}  // namespace

void SgMarginTest(const SyntaxInput* input, const ImageArray& ink, SyntaxResultEntry* option) {
  // Options scoring below 200 keep their score untested, as do all options when there is no usable
  // ink image.
  if (option->score1 < 200 || !ImArrayValid(ink) || ink.kind != 1) return;
  const CmCharBox* boxes[CM_SYNTAX_MAX_LIST];
  int32_t n = 0;
  for (int32_t i = 0; i < option->ordered_count && i < CM_SYNTAX_MAX_LIST; ++i) {
    const int32_t r = option->ordered[i].record;
    // Record numbers outside the input are dropped, so n can be smaller than the option's own
    // count; the tests on n below use the number of boxes really found.
    if (r >= 0 && r < input->box_count) boxes[n++] = &input->boxes[r];
  }
  if (n < 1 || n > 5) return;
  // On a two-row plate each line has its own ends: the windows beside the upper line's ends
  // would otherwise span the lower line's rows and count its characters as stray ink. Lines
  // are runs of the boxes, from starts[l] to starts[l + 1].
  int32_t starts[CM_SYNTAX_MAX_LIST + 1] = {0};
  int32_t lines = 1;
  for (int32_t i = 1; i < n; ++i) {
    const CmCharBox* b = boxes[i];
    const CmCharBox* previous = boxes[i - 1];
    // A box starts a new line when its top lies at or below the middle of the box before it,
    // compared doubled to avoid halving. After a box from 1000 to 3000, a top of 2000 starts a
    // line and 1900 does not. This relies on the option listing the upper line first.
    if (input->two_lines == 1 && int64_t{b->top} * 2 >= int64_t{previous->top} + previous->bottom) starts[lines++] = i;
  }
  // The closing entry lets the last line take its length from starts[l + 1] like the others.
  starts[lines] = n;
  // A cut stands for the plate's edge only beside a reading whose every character is read
  // well; a weak reading that ends at a cut is as likely a piece of the text.
  const bool sure = option->score1 > 600;
  for (int32_t l = 0; l < lines; ++l)
    if (InkBesideLine(boxes + starts[l], starts[l + 1] - starts[l], n, ink, sure ? input->left_edge : -1,
                      sure ? input->right_edge : -1)) {
      option->score1 = 0;
      return;
    }
}

// Finds the six characters of the path whose spacing fits a pattern of three, a wide gap and three
// best. Returns the largest deviation of any gap in that choice, in units of the width w, or 100
// when there is no choice; chosen is then left untouched.
float SgSixSymbolChoice(const SgPath* path, int32_t k, int32_t chosen[6]) {
  const float best_none = 100.0f;
  const int32_t n = path->hypotheses->count;
  std::vector<int32_t> listed;
  // Scores of 900 and up are tried first, and only when they give fewer than six characters is the
  // limit lowered to 700. The list is rebuilt on each pass, so the strong ones are in it again.
  for (int32_t limit : {899, 699}) {
    listed.clear();
    for (int32_t i = 0; i < n; ++i) {
      const SgHypothesis* h = HypothesisAt(path, i);
      const SgCandidate* c = h->empty ? nullptr : SgReadingOf(h, k);
      if (c && !IsSpecial(c->symbol) && c->score > limit) listed.push_back(i);
    }
    if (listed.size() >= 6) break;
  }
  // At most 8 listed characters keep the search to 28 combinations.
  if (listed.size() < 6 || listed.size() > 8) return best_none;
  const int32_t m = static_cast<int32_t>(listed.size());
  float best = 100.0f;
  int32_t p[6];
  // The indices rise strictly, so each combination is tried once and its characters stay in path
  // order.
  for (p[0] = 0; p[0] < m; ++p[0])
    for (p[1] = p[0] + 1; p[1] < m; ++p[1])
      for (p[2] = p[1] + 1; p[2] < m; ++p[2])
        for (p[3] = p[2] + 1; p[3] < m; ++p[3])
          for (p[4] = p[3] + 1; p[4] < m; ++p[4])
            for (p[5] = p[4] + 1; p[5] < m; ++p[5]) {
              const SgCandidate* c[6];
              for (int q = 0; q < 6; ++q) c[q] = SgReadingOf(HypothesisAt(path, listed[p[q]]), k);
              // The unit is derived from the span of the six: a span of 1038 gives w = 100, so the
              // gap after the third character should be 302 and the others 34. A gap of 44 in
              // place of 34 then deviates by 0.1.
              const float w = static_cast<float>(c[5]->right - c[0]->left) * 0.09633911401033401f;
              float value = 0.0f;
              for (int q = 0; q < 5; ++q) {
                const float gap = static_cast<float>(c[q + 1]->left - c[q]->right);
                const float expected = (q == 2 ? 3.02f : 0.34f) * w;
                // A span near or below zero must not be divided by; twice the best value so far
                // can never beat it, so the combination drops out.
                const float deviation = w < 0.0001f ? 2.0f * best : std::fabs(expected - gap) / w;
                value = std::max(value, deviation);
              }
              if (value < best) {
                // Only a strictly smaller value replaces the choice, so the first of equals stays.
                // What is stored are positions in the path, not in the list, so the caller can set
                // its mask with them.
                best = value;
                for (int q = 0; q < 6; ++q) chosen[q] = listed[p[q]];
              }
            }
  return best;
}

namespace {

// What every check of one syntax stage looks up by name, looked up once for the stage.
struct StageLookups {
  int32_t end_font;     // "X_XX:NORMAL", whose candidate ends a hypothesis's records
  int32_t usa_fl;       // the expert of "USA_FL:NORMAL"
  bool deletions_test;  // ENV_RI_ENABLE_DELETIONS_TEST
};

StageLookups LookUp(const SgExpertRun* run) {
  return {RcGetFontIndex("X_XX:NORMAL"), SgExpertOfFont(run, "USA_FL:NORMAL"),
          DuEnvIntOr("ENV_RI_ENABLE_DELETIONS_TEST", 0) == 1};
}

// Writes one record for each usable candidate of the masked hypotheses and returns the number of
// positions. A position is used up only by a hypothesis that gave a record, so the numbering has
// no holes: hypotheses giving 2, 0 and 3 records get positions 0, 0, 1, 1, 1, and the result is 2.
int32_t BuildRecords(const SgPath* path, const uint8_t* mask, const RiModelTable* table, int32_t capacity,
                     int32_t end_font, SyntaxInputRecord* records, SgCandidate** candidates, int32_t* out_count) {
  const int32_t k = PathExpert(path);
  int32_t position = 0, count = 0;
  for (int32_t i = 0; i < path->hypotheses->count; ++i) {
    if (!mask[i]) continue;
    SgHypothesis* h = HypothesisAt(path, i);
    const SgModelResult* r = SgResultOf(h, k);
    bool gave = false;
    for (int32_t j = 0; j < SgCandidateCount(r); ++j) {
      SgCandidate* c = SgGetCandidate(r, j);
      if (!IsSpecial(c->symbol) && c->symbol != '*') {
        // Once the arrays are full, no later hypothesis adds a record either, and the count stays
        // at capacity.
        if (count >= capacity) break;
        SyntaxInputRecord& rec = records[count];
        rec.symbol = static_cast<unsigned char>(c->symbol);
        rec.position_index = position;
        // A font index outside the table, or a table without styles, gives the code -1 instead of
        // a read past the array.
        rec.font_code = (c->font_index >= 0 && c->font_index <= table->largest_font_index && table->font_style)
                            ? table->font_style[c->font_index]
                            : -1;
        rec.confidence = c->score;
        rec.left = c->left;
        rec.right = c->right;
        rec.top = c->top;
        rec.bottom = c->bottom;
        rec.extra[0] = rec.extra[1] = -1;
        // Both arrays share their index, so a record number in an option leads straight back to
        // the graph's candidate.
        candidates[count++] = c;
        gave = true;
      }
      // The candidate of the end font is still taken when its symbol allows; those listed after it
      // are dropped.
      if (end_font >= 0 && c->font_index == end_font) break;
    }
    if (gave) ++position;
  }
  *out_count = count;
  return position;
}

}  // namespace

// Looks the end font up on each call, unlike the stage itself, which passes its stored one. Both
// arrays must have room for capacity entries.
int32_t SgBuildSyntaxRecords(const SgPath* path, const uint8_t* mask, const RiModelTable* table, int32_t capacity,
                             SyntaxInputRecord* records, SgCandidate** candidates, int32_t* out_count) {
  return BuildRecords(path, mask, table, capacity, RcGetFontIndex("X_XX:NORMAL"), records, candidates, out_count);
}

int32_t SgBoxErrorUnits(const SgExpertRun* run) {
  constexpr int32_t kOnePixel = 100;
  if (!run || run->line_height <= 0 || !run->lines || run->lines->count <= 0) return kOnePixel;
  // The boxes are in the rectified frame, which enlarges a small region several times: a
  // pixel of the region is the mean rectified line height over the line's height there.
  int64_t rows = 0;
  for (int32_t i = 0; i < run->lines->count; ++i) {
    const SgLine* line = static_cast<SgLine* const*>(run->lines->items)[i];
    rows += int64_t{line->bottom} - line->top + 1;
  }
  // A mean of 60 rows and a line_height of 2000 give 60 * 10000 / 2000 = 300, three pixels in
  // hundredths. The clamp below keeps the result between one pixel and a hundred.
  const int64_t units = rows * 100 * 100 / (int64_t{run->lines->count} * run->line_height);
  return static_cast<int32_t>(std::clamp<int64_t>(units, kOnePixel, 100 * kOnePixel));
}

namespace {

// Runs one country's check on the masked hypotheses of a path and appends a hit when options come
// back. Too few positions, a failed check or no options all answer 0, so the stage goes on with
// the next combination; 3 is kept for memory.
int CheckExpert(const StageLookups& names, int32_t capacity, const RecognitionContext* context, SgExpertRun* run,
                int32_t country, SgPath* path, const uint8_t* mask, int32_t left_column, int32_t left_marker,
                int32_t right_column, int32_t right_marker) {
  const bool deletions = names.deletions_test;
  const RiModelTable* table = context->model_table;
  if (capacity < 1) capacity = 1;
  // The records are gathered and checked on the stack; only a check with options keeps them
  // in a run of its own. More records than the check takes end it either way, so room for
  // one more than that decides as much as room for all.
  constexpr int32_t kRoom = 64;
  static_assert(kRoom > kSyntaxMaxRecords, "a record set too large for the check must still show as such");
  SyntaxInputRecord records[kRoom];
  SgCandidate* candidates[kRoom];
  int32_t count = 0;
  const int32_t position =
      BuildRecords(path, mask, table, std::min(capacity, kRoom), names.end_font, records, candidates, &count);
  // Fewer than three positions are not worth a check, and the upper limits are those of the
  // position and record counts the check works with.
  if (position < 3 || position > kSgMaxRecordPositions || count > kSyntaxMaxRecords) return 0;
  SyntaxInput in;
  std::memset(&in, 0, sizeof(in));
  in.box_count = count;
  in.boxes = records;
  // The modules' spacing checks judge each box edge up to a pixel of the picture it was seen in.
  in.context0 = SgBoxErrorUnits(run);
  in.polarity_class = run->polarity == 1 ? 2 : 1;
  in.left_edge = left_column;
  // A right column equal to the image width stands for no cut and is passed on as -1, the value
  // the left side already uses for that.
  in.right_edge = right_column == run->image_width ? -1 : right_column;
  in.left_edge_confidence = left_marker;
  in.right_edge_confidence = right_marker;
  in.context2[2] = 3;
  // The value 1 means two rows here and 2 means one; SgMarginTest relies on this when it splits an
  // option into lines.
  in.two_lines = run->rows == 1 ? 2 : 1;
  SyntaxOptions* options = table->syntax[country];
  // The options belong to the model table and are shared by all checks of the country, so the
  // threshold is set anew before each one; a negative setting counts as 0.
  SyntaxSetMinConfidence(options, context->reject_confidence < 0 ? 0 : context->reject_confidence);
  SyntaxResult result{};
  if (SyntaxCheck(options, &in, &result) != 0) {
    SyntaxClearResult(&result);
    return 0;
  }
  // Both tests change score1 in place. The margin test comes second and so judges by the score
  // that the deletion test may have lowered.
  for (int32_t i = 0; i < result.count; ++i) {
    if (deletions) SgDeletionTest(&in, &result.entries[i]);
    SgMarginTest(&in, run->verified_ink, &result.entries[i]);
  }
  if (result.count < 1) {
    SyntaxClearResult(&result);
    return 0;
  }
  auto* s = static_cast<SgSyntaxRun*>(std::calloc(1, sizeof(SgSyntaxRun)));
  if (!s) {
    SyntaxClearResult(&result);
    return 3;
  }
  // From here the run owns the result, so the error paths below free it through SgFreeSyntaxRun
  // and must not clear it a second time.
  s->result = result;
  s->records = static_cast<SyntaxInputRecord*>(std::calloc(static_cast<size_t>(capacity), sizeof(SyntaxInputRecord)));
  s->candidates = static_cast<SgCandidate**>(std::calloc(static_cast<size_t>(capacity), sizeof(SgCandidate*)));
  if (!s->records || !s->candidates) {
    SgFreeSyntaxRun(s);
    return 3;
  }
  // The copies fit because count never exceeds the smaller of capacity and kRoom.
  std::memcpy(s->records, records, sizeof(SyntaxInputRecord) * static_cast<size_t>(count));
  std::memcpy(s->candidates, candidates, sizeof(SgCandidate*) * static_cast<size_t>(count));
  s->record_count = count;
  s->input = in;
  // The copied input still points at the records on the stack, which end with this call, so it is
  // turned to the run's own copy.
  s->input.boxes = s->records;
  auto* hit = static_cast<SgSyntaxHit*>(std::calloc(1, sizeof(SgSyntaxHit)));
  // Until the append succeeds nothing else holds the hit, so both it and the run are freed here.
  // Afterwards the list owns them and SgFreeSyntaxResults releases them.
  if (!hit || DuArrayAppend(run->syntax_results, V(hit))) {
    std::free(hit);
    SgFreeSyntaxRun(s);
    return 3;
  }
  hit->country = country;
  hit->path = path;
  hit->run = s;
  return 0;
}

// Offers one path to one country's check for each pair of left and right cuts, then once more with
// six chosen characters for one expert. Sets progress to -1 when the time is up, and all later
// calls with the same counter then return at once.
int Expert(const StageLookups& names, const RecognitionContext* context, SgExpertRun* run, int32_t country,
           SgPath* path, int64_t start, int32_t* progress) {
  const int32_t usa_fl = names.usa_fl;
  if (*progress == -1) return 0;
  const int32_t k = PathExpert(path);
  int32_t sum = 0, product = 0;
  SgCandidateListSizes(path, &sum, &product);
  // Fewer than three candidates cannot fill three positions, and more than 1000 combinations would
  // cost the check too much. The sum serves below as the capacity, since no mask can give more
  // records than that.
  if (sum < 3 || product > 1000) return 0;
  const int32_t n = path->hypotheses->count;
  std::vector<uint8_t> mask(static_cast<size_t>(n > 0 ? n : 1), 0);
  const bool limited = context->max_time != -1;
  // Index -1 stands for no cut on that side and is tried only when no cut was found for certain;
  // the right side follows the same rule.
  for (int32_t t = run->left_cut_found ? 0 : -1; t < run->left_cut_count; ++t) {
    const int32_t f = t < 0 ? -1 : run->left_cuts[t].column;
    const int32_t left_marker = t < 0 ? 0 : run->left_cuts[t].marker;
    for (int32_t b = run->right_cut_found ? 0 : -1; b < run->right_cut_count; ++b) {
      const int32_t g = b < 0 ? run->image_width : run->right_cuts[b].column;
      const int32_t right_marker = b < 0 ? 0 : run->right_cuts[b].marker;
      // The clock is read only after eleven checks, and the counter runs on across paths and
      // countries, so many short paths are timed as well.
      if (limited && *progress > 10) {
        *progress = 0;
        if (RiTimeExceeded(start, context->max_time)) {
          *progress = -1;
          // Running out of time is no error: the hits gathered so far stay in the list.
          return 0;
        }
      }
      for (int32_t i = 0; i < n; ++i) {
        const SgHypothesis* h = HypothesisAt(path, i);
        const int64_t w = h->start, v = h->end, ht = h->bottom - h->top;
        // A hypothesis stays when less than 80 % of its width lies beyond a cut and, if a cut
        // crosses it, the rest is wider than a third of its height. For columns 100 to 120 and
        // height 30, a left cut at 105 leaves 15, more than 10, and keeps it; a cut at 112 leaves
        // 8 and drops it.
        mask[static_cast<size_t>(i)] = !h->empty && (f - w) * 20 < (v - f) * 80 && (v - g) * 20 < (g - w) * 80 &&
                                       (f < w || ht / 3 < v - f) && (v < g || ht / 3 < g - w);
      }
      if (CheckExpert(names, sum, context, run, country, path, mask.data(), f, left_marker, g, right_marker))
        return 3;
      if (limited) ++*progress;
    }
  }
  if (k != usa_fl || usa_fl < 0) return 0;
  int32_t chosen[6] = {};
  const float best = SgSixSymbolChoice(path, k, chosen);
  // Written as a negated comparison so that a value that is not a number also ends here.
  if (!(best < 0.7f)) return 0;
  std::fill(mask.begin(), mask.end(), 0);
  for (int q = 0; q < 6; ++q) mask[static_cast<size_t>(chosen[q])] = 1;
  // This check runs without plate edges: -1 on the right differs from the image width and passes
  // through unchanged as no edge. Its hit is added to those of the cut pairs and replaces none.
  return CheckExpert(names, sum, context, run, country, path, mask.data(), -1, 0, -1, 0);
}

}  // namespace

int SgSyntaxCheckExpert(int32_t capacity, const RecognitionContext* context, SgExpertRun* run, int32_t country,
                        SgPath* path, const uint8_t* mask, int32_t left_column, int32_t left_marker,
                        int32_t right_column, int32_t right_marker) {
  return CheckExpert(LookUp(run), capacity, context, run, country, path, mask, left_column, left_marker, right_column,
                     right_marker);
}

// The caller keeps progress from call to call, starting at 0; a fresh counter for each path would
// put off reading the clock.
int SgSyntaxExpert(const RecognitionContext* context, SgExpertRun* run, int32_t country, SgPath* path,
                   int64_t start, int32_t* progress) {
  return Expert(LookUp(run), context, run, country, path, start, progress);
}

// Rebuilds the list of hits from nothing. Without a model table or path sets it answers 0 with an
// empty list rather than a null one.
int SgSyntax(const RecognitionContext* context, int64_t start, SgExpertRun* run) {
  SgFreeSyntaxResults(run);
  if (DuArrayCreate(&run->syntax_results)) return 3;
  const RiModelTable* table = context->model_table;
  if (!table || !run->path_sets) return 0;
  int32_t progress = 0;
  const StageLookups names = LookUp(run);
  for (int32_t i = 0; i < table->country_count; ++i) {
    const int32_t polarity = table->polarities ? table->polarities[i] : 0;
    const int32_t rows = table->row_classes ? table->row_classes[i] : 0;
    // A country's class 1 or 2 shuts out the runs with that same value, and any other class takes
    // both kinds; the row classes below work alike.
    if ((polarity == 2 && run->polarity == 2) || (polarity == 1 && run->polarity == 1)) continue;
    if ((rows == 2 && run->rows == 2) || (rows == 1 && run->rows == 1)) continue;
    for (int32_t j = 0; j < table->model_counts[i]; ++j) {
      const int32_t id = table->model_ids[i][j];
      if (id < 0 || id > table->largest_model_id) continue;
      // Model ids lead to experts through the compact table, and an id without an expert in this
      // run is skipped. Countries can share an expert, whose paths are then checked once under
      // each country's syntax.
      const int32_t k = table->model_compact[id];
      if (k < 0 || k >= run->expert_count) continue;
      const SgPathSet* set = run->path_sets[k];
      for (int32_t p = 0; p < SgPathCount(set); ++p) {
        if (Expert(names, context, run, i, SgGetPath(set, p), start, &progress)) return 3;
        // Tested after each path so that an expired time limit leaves all four loops at once,
        // still answering 0.
        if (progress == -1) return 0;
      }
    }
  }
  return 0;
}
