// Dangerous-goods plate layout.
#include "sg_dg.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "sg_dg_codes.h"

namespace {

// A quarter of the largest value, so the sum of two such costs still fits in 32 bits before it is
// capped.
constexpr int32_t kInfinite = INT32_MAX / 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Record columns are in hundredths of a pixel: 1250 is column 12. Both ends are clamped to the
// image, so a box outside it can give a last column before the first, which the loops below treat
// as empty.
int32_t SpanFirst(const SgDgRecord& r) { return std::max(r.left / 100, 0); }
int32_t SpanLast(const SgDgRecord& r, int32_t width) { return std::min(r.right / 100, width - 1); }

int32_t Occupied(const std::vector<char>& occupancy, int32_t first, int32_t last) {
  int32_t n = 0;
  for (int32_t c = first; c <= last; ++c) n += occupancy[static_cast<size_t>(c)] != 0;
  return n;
}

void Occupy(std::vector<char>& occupancy, int32_t first, int32_t last) {
  for (int32_t c = first; c <= last; ++c) occupancy[static_cast<size_t>(c)] = 1;
}

// Price of leaving a text character unmatched: 15 for a '1' or a reading below 600, 50 for a
// stronger one. Under the bound of 250 used below, five strong characters may be skipped, while a
// single replaced or missing one (500) is already too much.
int32_t SkipCost(const SgDgText& text, const std::vector<SgDgRecord>& records, size_t i) {
  const int32_t r = text.records[i];
  if (text.text[i] == '1') return 15;
  if (r >= 0 && records[static_cast<size_t>(r)].score < 600) return 15;
  return 50;
}

}  // namespace

// Answers 1000 when the characters stand like a plate's one or two rows, else 0. Within each row
// the records must come in left to right order, since gaps are taken between neighbours and the
// row's ends from its first and last record.
int32_t SgDgGeometryOk(const std::vector<const SgDgRecord*>& aligned) {
  std::vector<const SgDgRecord*> upper, lower;
  for (const SgDgRecord* r : aligned) (r->row == 1 ? upper : lower).push_back(r);
  auto centre = [](const SgDgRecord* r) { return (r->left + r->right) / 2; };
  std::vector<int32_t> gaps;
  for (const auto* row : {&upper, &lower})
    for (size_t i = 1; i < row->size(); ++i) gaps.push_back(centre((*row)[i]) - centre((*row)[i - 1]));
  // Without two characters in the same row there is no spacing to judge.
  if (gaps.empty()) return 0;
  std::vector<int32_t> sorted = gaps;
  std::sort(sorted.begin(), sorted.end(), std::greater<int32_t>());
  // Sorted from large to small, so with an even number of gaps the smaller middle one is taken:
  // 60, 50, 40, 30 gives 40.
  const int32_t a = sorted[sorted.size() / 2];
  // A median gap of 0 (characters on top of each other) is no plate layout.
  if (a <= 0) return 0;
  // Each gap may differ from the median by up to 32 percent, rounded down: with a median of 50 a
  // gap of 66 passes and 67 fails.
  for (int32_t g : gaps)
    if (int64_t{std::abs(g - a)} * 100 / a > 32) return 0;
  int32_t ones = 0;
  for (const SgDgRecord* r : lower) ones += r->symbol == '1';
  // With exactly four ones below, none may be centred, within a fifth of the median gap, on the
  // space between two neighbouring upper characters.
  if (ones == 4) {
    for (const SgDgRecord* r : lower)
      for (size_t i = 1; i < upper.size() && r->symbol == '1'; ++i) {
        const int32_t middle = (upper[i - 1]->right + upper[i]->left) / 2;
        if (std::abs(centre(r) - middle) < a / 5) return 0;
      }
  }
  // With only one row present, even spacing is all that can be asked.
  if (upper.empty() || lower.empty()) return 1000;
  const int32_t c = centre(lower.front()), d = centre(lower.back());
  // The upper row has to lie within the lower one, give or take 8 percent of its length: lower
  // centres from 1000 to 5000 allow upper centres from 680 to 5320.
  const int32_t e = (d - c) * 8 / 100;
  return centre(upper.front()) >= c - e && centre(upper.back()) <= d + e ? 1000 : 0;
}

// Returns the cost of the chosen alignment, at most `bound`, or 1000 when there is none; `aligned`
// is then left untouched. Otherwise it holds, for each entry character, its index in the text or
// -1 where nothing was matched.
int32_t SgDgAlign(const SgDgText& text, const std::vector<SgDgRecord>& records, const char* entry, int32_t bound,
                  std::vector<int32_t>* aligned) {
  // The cheapest alignment by a table of the cheapest completions; among equally cheap ones
  // the one a depth-first search trying align, skip, insert in this order meets first.
  const size_t n = text.text.size(), m = std::strlen(entry);
  // Cell (i, j) holds the cheapest cost of finishing from text position i and entry position j.
  // Filling from the end backwards has the three cells each step needs ready.
  std::vector<int32_t> rest((n + 1) * (m + 1), kInfinite);
  auto at = [&](size_t i, size_t j) -> int32_t& { return rest[i * (m + 1) + j]; };
  auto add = [](int32_t a, int32_t b) { return std::min(kInfinite, a + b); };
  for (size_t i = n + 1; i-- > 0;)
    for (size_t j = m + 1; j-- > 0;) {
      int32_t best = kInfinite;
      if (i == n && j == m) {
        best = 0;
      } else if (i == n) {
        best = static_cast<int32_t>((m - j) * 500);
      } else if (j == m) {
        best = 0;
        // Left-over text can only be skipped, and a '/' cannot be skipped, so one in the remainder
        // rules the cell out.
        for (size_t q = i; q < n && best < kInfinite; ++q)
          best = text.text[q] == '/' ? kInfinite : add(best, SkipCost(text, records, q));
      } else if (text.text[i] == '/' && entry[j] == '/') {
        // Two separators always pair at no cost, and no other step consumes one while both strings
        // last, which keeps upper characters from matching lower ones.
        best = at(i + 1, j + 1);
      } else {
        if (text.text[i] != '/' && entry[j] != '/')
          best = std::min(best, add(text.text[i] == entry[j] ? 0 : 500, at(i + 1, j + 1)));
        if (text.text[i] != '/') best = std::min(best, add(SkipCost(text, records, i), at(i + 1, j)));
        if (entry[j] != '/') best = std::min(best, add(500, at(i, j + 1)));
      }
      // Costs never shrink along an alignment, so a completion dearer than the bound can be
      // dropped here already.
      at(i, j) = best > bound ? kInfinite : best;
    }
  const int32_t cost = at(0, 0);
  if (cost > bound) return 1000;
  std::vector<int32_t> positions(m, -1);
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    // Retraces the table from the start: the first step, in the order align, skip, insert, whose
    // cost adds up to this cell is the one taken.
    const int32_t here = at(i, j);
    if (i == n) {
      ++j;
    } else if (j == m) {
      ++i;
    } else if (text.text[i] == '/' && entry[j] == '/') {
      positions[j] = static_cast<int32_t>(i);
      ++i;
      ++j;
    } else if (text.text[i] != '/' && entry[j] != '/' &&
               add(text.text[i] == entry[j] ? 0 : 500, at(i + 1, j + 1)) == here) {
      positions[j] = static_cast<int32_t>(i);
      ++i;
      ++j;
    } else if (text.text[i] != '/' && add(SkipCost(text, records, i), at(i + 1, j)) == here) {
      ++i;
    } else {
      ++j;
    }
  }
  // Judges only matched characters that have a record; the separator's record is -1 and drops out.
  auto geometry = [&](const std::vector<int32_t>& at_text) {
    std::vector<const SgDgRecord*> chosen;
    for (size_t q = 0; q < m; ++q)
      if (at_text[q] >= 0 && text.records[static_cast<size_t>(at_text[q])] >= 0)
        chosen.push_back(&records[static_cast<size_t>(text.records[static_cast<size_t>(at_text[q])])]);
    return SgDgGeometryOk(chosen) == 1000;
  };
  if (geometry(positions)) {
    if (aligned) *aligned = positions;
    return cost;
  }
  // The cheapest alignment has no plate layout: search the dearer ones in the same order,
  // pruned by the table (no branch that cannot finish cheaper than the best so far is
  // entered) and by a work limit, so that hostile texts stay cheap.
  int32_t best = bound + 1;
  std::vector<int32_t> best_positions, current(m, -1);
  // Counts calls of Run. Once it is used up, the best alignment found so far stands, even if a
  // cheaper one was not reached.
  int64_t budget = 200000;
  struct Search {
    static void Run(size_t i, size_t j, int32_t so_far, const SgDgText& text, const std::vector<SgDgRecord>& records,
                    const char* entry, size_t n, size_t m, const std::vector<int32_t>& rest,
                    std::vector<int32_t>& current, int32_t& best, std::vector<int32_t>& best_positions,
                    int64_t& budget, const std::function<bool(const std::vector<int32_t>&)>& geometry) {
      if (--budget < 0) return;
      const int32_t lower = rest[i * (m + 1) + j];
      // Only strictly cheaper alignments go on, so among equal costs the one met first is kept.
      if (lower >= kInfinite || so_far + lower >= best) return;
      if (i == n || j == m) {
        // The remainder is fixed: inserted entry characters or skipped text characters.
        if (geometry(current)) {
          // The table's value is the exact cost of the fixed remainder, so no further steps are
          // needed to price it.
          best = so_far + lower;
          best_positions = current;
        }
        return;
      }
      if (text.text[i] == '/' && entry[j] == '/') {
        current[j] = static_cast<int32_t>(i);
        Run(i + 1, j + 1, so_far, text, records, entry, n, m, rest, current, best, best_positions, budget, geometry);
        // `current` is shared by all branches, so each entry is put back to -1 before another
        // branch uses it.
        current[j] = -1;
        return;
      }
      if (text.text[i] != '/' && entry[j] != '/') {
        current[j] = static_cast<int32_t>(i);
        Run(i + 1, j + 1, so_far + (text.text[i] == entry[j] ? 0 : 500), text, records, entry, n, m, rest, current,
            best, best_positions, budget, geometry);
        current[j] = -1;
      }
      if (text.text[i] != '/')
        Run(i + 1, j, so_far + SkipCost(text, records, i), text, records, entry, n, m, rest, current, best,
            best_positions, budget, geometry);
      if (entry[j] != '/')
        Run(i, j + 1, so_far + 500, text, records, entry, n, m, rest, current, best, best_positions, budget, geometry);
    }
  };
  const std::function<bool(const std::vector<int32_t>&)> check = geometry;
  Search::Run(0, 0, 0, text, records, entry, n, m, rest, current, best, best_positions, budget, check);
  if (best > bound) return 1000;
  if (aligned) *aligned = best_positions;
  return best;
}

// Picks the most trustworthy characters, joins them into a text and compares it with every code
// that has a hazard number. Returns the index of the best code, or -1, with its value out of 1000.
// On return `selected` is set only for the records matched to that code.
int32_t SgDgChooseCode(std::vector<SgDgRecord>& records, int32_t image_width, int32_t* best_value) {
  *best_value = -1;
  const size_t count = records.size();
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  // Orders indices by falling score and leaves the records in place, since the text refers to them
  // by position.
  for (size_t i = 0; i < count; ++i)
    for (size_t j = i + 1; j < count; ++j)
      if (records[order[j]].score > records[order[i]].score) std::swap(order[i], order[j]);
  std::vector<char> occupancy(static_cast<size_t>(image_width > 0 ? image_width : 1), 0);
  std::vector<char> picked(count, 0);
  int32_t upper = 0, total = 0;
  // The upper row takes its three best digits or 'X', leaving out ones, which are not picked for
  // this row at all.
  for (size_t q : order) {
    const SgDgRecord& r = records[q];
    if (upper >= 3) break;
    if (!r.selected || r.row != 1 || !((IsDigit(r.symbol) && r.symbol != '1') || r.symbol == 'X')) continue;
    const int32_t first = SpanFirst(r), last = SpanLast(r, image_width);
    const int32_t n = last - first + 1;
    // Up to a third of a character's own columns may already be taken: of 12 columns, 4 are
    // tolerated and 5 are not.
    if (Occupied(occupancy, first, last) > (n > 0 ? n / 3 : 0)) continue;
    Occupy(occupancy, first, last);
    picked[q] = 1;
    ++upper;
    ++total;
  }
  // The lower row shares column numbers with the upper one, so it has to start from an empty map.
  std::fill(occupancy.begin(), occupancy.end(), 0);
  for (size_t q : order) {
    const SgDgRecord& r = records[q];
    if (!r.selected || r.row != 2) continue;
    // Scores only fall from here on, so the first one below 500 ends the pass. The limit of 15
    // includes the upper characters.
    if (r.score < 500 || total >= 15) break;
    if (!IsDigit(r.symbol) || r.symbol == '1') continue;
    const int32_t first = SpanFirst(r), last = SpanLast(r, image_width);
    const int32_t n = last - first + 1;
    if (Occupied(occupancy, first, last) > (n > 0 ? n / 3 : 0)) continue;
    Occupy(occupancy, first, last);
    picked[q] = 1;
    ++total;
  }
  // Ones come last and get only columns that no other picked character of the row holds; here a
  // single shared column is too much.
  for (size_t q : order) {
    const SgDgRecord& r = records[q];
    if (!r.selected || r.row != 2) continue;
    if (r.score < 500 || total >= 15) break;
    if (r.symbol != '1') continue;
    const int32_t first = SpanFirst(r), last = SpanLast(r, image_width);
    // A box that is empty after clamping has no columns to compare, so it is kept without marking
    // any.
    if (last < first) {
      picked[q] = 1;
      ++total;
      continue;
    }
    if (Occupied(occupancy, first, last) > 0) continue;
    Occupy(occupancy, first, last);
    picked[q] = 1;
    ++total;
  }
  // The text reads left to right within each row.
  std::vector<size_t> reading;
  // From here `selected` means picked for the text and no longer fit to be considered.
  for (size_t q = 0; q < count; ++q) {
    records[q].selected = picked[q];
    if (picked[q]) reading.push_back(q);
  }
  std::stable_sort(reading.begin(), reading.end(),
                   [&](size_t a, size_t b) { return records[a].left < records[b].left; });
  SgDgText text;
  for (int32_t row = 1; row <= 2; ++row) {
    // The separator gets the record -1, so text and records stay the same length. Upper 3, 3 and
    // lower 1, 2, 0, 3 give "33/1203".
    if (row == 2) {
      text.text += '/';
      text.records.push_back(-1);
    }
    for (size_t q : reading)
      if (records[q].row == row) {
        text.text += records[q].symbol;
        text.records.push_back(static_cast<int32_t>(q));
      }
  }
  int32_t best = -1;
  for (int32_t e = 0; e < kSgDgCodesWithHazard; ++e) {
    const int32_t cost = SgDgAlign(text, records, kSgDgCodes[e], 250, nullptr);
    // A cost of 30 gives 970. No alignment costs 1000 and gives 0, which fails the test below; on
    // equal values the earlier code stays.
    const int32_t value = 1000 - cost;
    if (cost <= 1000 && value > 749 && value > *best_value) {
      *best_value = value;
      best = e;
    }
  }
  for (SgDgRecord& r : records) r.selected = 0;
  if (best >= 0) {
    std::vector<int32_t> aligned;
    // The first round asked only for costs; this repeat for the winner fetches the positions.
    SgDgAlign(text, records, kSgDgCodes[best], 250, &aligned);
    for (int32_t p : aligned)
      if (p >= 0 && text.records[static_cast<size_t>(p)] >= 0)
        records[static_cast<size_t>(text.records[static_cast<size_t>(p)])].selected = 1;
  }
  return best;
}

// Keeps the readings of the dangerous-goods expert that fit a known code and turns down its
// others. Without that expert, or with fewer than two usable readings, the graph is left as it is.
int SgDangerousGoodsLayout(const RecognitionContext* context, SgExpertRun* run) {
  (void)context;
  const int32_t k = SgExpertOfFont(run, "X_DG:NORMAL");
  if (k < 0) return 0;
  std::vector<SgHypothesis*> collected;
  std::vector<int32_t> rows;
  const int32_t lines = std::min(SgLineCount(run), 2);
  for (int32_t li = 0; li < lines; ++li) {
    SgLine* line = SgGetLine(run, li);
    for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      if (h->empty) continue;
      collected.push_back(h);
      rows.push_back(SgLineCount(run) == 1 ? 1 : li + 1);
    }
  }
  std::vector<SgDgRecord> records;
  int64_t width_sum = 0;
  int32_t readings = 0;
  for (size_t i = 0; i < collected.size(); ++i) {
    const SgCandidate* c = SgReadingOf(collected[i], k);
    if (!c) continue;
    SgDgRecord r{};
    r.selected = 1;
    // Hypotheses without a reading get no record, so this index is the way back from a record to
    // its hypothesis.
    r.index = static_cast<int32_t>(i);
    r.row = rows[i];
    r.symbol = c->symbol;
    r.score = c->score;
    r.left = c->left;
    r.right = c->right;
    r.top = collected[i]->line->top;
    r.bottom = collected[i]->line->bottom;
    r.centre = (c->left + c->right) / 2;
    r.width = c->right - c->left + 1;
    records.push_back(r);
    if (c->symbol != 'X') {
      // A '1' counts at twice its width so that narrow ones do not pull the mean down; 'X' is left
      // out of the mean.
      width_sum += c->symbol == '1' ? 2 * int64_t{r.width} : r.width;
      ++readings;
    }
  }
  if (records.size() > 1 && readings > 1) {
    const int64_t w = width_sum / readings;
    // Boxes much wider than the mean are set aside: over 1.6 times, or over twice for a '0'. With
    // a mean of 500 the limits are 800 and 1000.
    for (SgDgRecord& r : records)
      if (r.symbol == '0' ? int64_t{r.width} * 10 > w * 20 : int64_t{r.width} * 10 > w * 16) r.selected = 0;
  }
  int32_t remaining = 0;
  for (const SgDgRecord& r : records) remaining += r.selected;
  if (remaining <= 1) return 0;
  int32_t value = 0;
  // The returned code index is not needed; the result used below is the `selected` flag of each
  // record. When no code fits, all are 0 and every reading is handled as unselected.
  SgDgChooseCode(records, run->image_width, &value);
  const int32_t width = run->image_width > 0 ? run->image_width : 1;
  std::vector<char> occupancy[2] = {std::vector<char>(static_cast<size_t>(width), 0),
                                    std::vector<char>(static_cast<size_t>(width), 0)};
  for (const SgDgRecord& r : records)
    if (r.selected) Occupy(occupancy[r.row - 1], SpanFirst(r), SpanLast(r, width));
  // This also covers the records set aside for their width.
  for (const SgDgRecord& r : records) {
    if (r.selected) continue;
    SgHypothesis* h = collected[static_cast<size_t>(r.index)];
    const int32_t first = SpanFirst(r), last = SpanLast(r, width);
    // A reading that shares a column with a selected character of its own row is rejected, as that
    // place is already taken. One standing free goes to SgCutToFirst with '?' instead.
    if (last >= first && Occupied(occupancy[r.row - 1], first, last) > 0) SgRejectCandidate(h, k);
    else SgCutToFirst(h, k, '?');
  }
  return 0;
}
