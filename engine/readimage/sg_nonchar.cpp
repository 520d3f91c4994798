// Non-character detection over the hypotheses of each text line.
#include "sg_nonchar.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Compares the ink of each line's hypotheses with what is typical of that line and turns misfits
// into '?' with score 1. SgDetectNonCharacters takes one line at a time: ApplyQualityRules
// measures pieces and flags candidates, then a hypothesis's best candidate gives ten values, whose
// medians over the line feed the rows of kSgNonCharRules. Verdicts travel in nonchar, reason_bits
// and deviation_sum of the hypothesis, and ApplyNonCharacter acts on them last. The quality step
// has to come first, since it can lower the scores that choose the best candidate.
constexpr int32_t kMaxPerLine = 50;
constexpr int32_t kBins = 50;
constexpr int32_t kFeatures = 10;

bool Readable(char s) { return (s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9'); }

// The sets "#" and "NOT" match every symbol as whole words, so "NOT" does not mean the letters N,
// O and T. A leading '!' inverts the rest: "!68BRWNM" takes 'A' and refuses '8'. The plain case
// tests s because strchr also finds the terminating zero.
bool InSet(const char* set, char s) {
  if (std::strcmp(set, "#") == 0 || std::strcmp(set, "NOT") == 0) return true;
  if (set[0] == '!') return std::strchr(set + 1, s) == nullptr;
  return s && std::strchr(set, s) != nullptr;
}

struct QualityRule {
  int32_t low, high, mode, bit;
  const char* symbols;
  const char* name;
  int which;  // 0 the piece's symbol quality (kept 0), 1 the I-measure
};

// An I-measure from 0 to 550 flags an 'I' or '1': 550 is caught, 551 passes, and so does the -1 of
// a piece too short to measure.
const QualityRule kQualityRules[] = {
    {0, 1000, 2, 2048, "#", "quality-X", 0},
    {0, 450, 2, 4096, "I1", "quality-I", 0},
    {0, 550, 1, 8192, "I1", "quality-T", 1},
};

SgPiece* PieceOf(const SgHypothesis* h, const SgCandidate* c) {
  return c->piece_index >= 0 && c->piece_index < SgPieceCount(h) ? SgGetPiece(h, c->piece_index) : nullptr;
}

// 0, or the code of a measure that failed.
int ApplyQualityRules(SgHypothesis* h, const ImageArray& grey) {
  if (!h->results) return 0;
  for (int32_t k = 0; k < h->results->count; ++k) {
    SgModelResult* r = SgResultOf(h, k);
    for (int32_t j = 0; j < SgCandidateCount(r); ++j) {
      SgCandidate* c = SgGetCandidate(r, j);
      c->quality_flag = 0;
      c->reason_name = "ok";
      c->reason_bits = 0;
      SgPiece* p = PieceOf(h, c);
      if (!Readable(c->symbol) || !p) continue;
      if (!p->grey_done)
        if (int rc = SgPieceGreyMeasures(p, grey)) return rc;
      int32_t unused = 0;
      if (!p->side_done)
        if (int rc = SgPieceSideAsymmetry(p, grey, c->symbol, &unused)) return rc;
      if ((c->symbol == 'I' || c->symbol == '1') && p->i_measure < 0) {
        const int rc = SgPieceStrokeEnds(p, grey);
        if (rc != 0 && rc != 5) return rc;  // a short piece simply has no measure
      }
      for (const QualityRule& q : kQualityRules) {
        if (!InSet(q.symbols, c->symbol)) continue;
        const int32_t v = q.which == 1 ? p->i_measure : 0;
        const bool inside = v >= q.low && v <= q.high;
        // Mode 1 flags a value inside the range, mode 2 one outside it. Bits add up over the
        // rules, while the name and tested value are those of the last rule that hit.
        if (q.mode == 1 ? inside : !inside) {
          c->quality_flag = 1;
          c->reason_name = q.name;
          c->reason_bits |= q.bit;
          c->tested_value = v;
          c->score = 1;
        }
      }
    }
  }
  return 0;
}

// Rejects on the line's verdict, or when there is at least one candidate and every one is flagged;
// any keeps results without candidates from counting as all flagged. If only some are flagged, the
// readings stay and the last flagged candidate's bits replace those of the hypothesis.
void ApplyNonCharacter(SgHypothesis* h) {
  bool all_flagged = h->results != nullptr;
  bool any = false;
  const SgCandidate* last_flagged = nullptr;
  for (int32_t k = 0; h->results && k < h->results->count; ++k) {
    const SgModelResult* r = SgResultOf(h, k);
    for (int32_t j = 0; j < SgCandidateCount(r); ++j) {
      const SgCandidate* c = SgGetCandidate(r, j);
      any = true;
      if (c->quality_flag) last_flagged = c;
      else all_flagged = false;
    }
  }
  if (h->nonchar == 1 || (any && all_flagged)) {
    for (int32_t k = 0; h->results && k < h->results->count; ++k) {
      SgModelResult* r = SgResultOf(h, k);
      if (SgCandidateCount(r) == 0) continue;
      SgCutToFirst(h, k, '?');
      SgCandidate* first = SgGetCandidate(r, 0);
      first->score = 1;
      if (h->reason_bits == 0) {
        h->reason_bits = first->reason_bits;
        h->deviation_sum = 0;
      }
    }
  } else if (last_flagged) {
    h->reason_bits = last_flagged->reason_bits;
  }
}

}  // namespace

// Row i is tested against medians[i] and values[i], so a moved row needs the same move in the
// values of Kept. The "NOT" row stands last because it lifts the verdicts of the rows before it:
// with a median score of 900, a score of 950 exceeds 930 and releases the character.
const SgNonCharRule kSgNonCharRules[10] = {
    {50, 1000, 1, 0, 0, 0, 0, 500, 2000, 2, 1, "#", "contrast-all"},
    {0, 1000, 1, 0, 0, 0, 0, 700, 1300, 2, 2, "#", "symbol-height"},
    {0, 400, 1, 0, 450, 510, 2, 0, 1500, 2, 4, "!68BRWNM", "dark-frc all"},
    {0, 400, 1, 0, 450, 600, 2, 0, 1500, 2, 8, "68BRWNM", "dark-frc spec"},
    {0, 5, 1, 0, 10, 50, 2, 0, 2000, 2, 16, "#", "dark-rest-fraction"},
    {0, 500, 1, 0, 400, 500, 2, 0, 4000, 2, 32, "LWHI1", "contrast-LR-1"},
    {0, 500, 1, 0, 0, 250, 2, 0, 6000, 2, 64, "LWHI1", "contrast-LR-2"},
    {0, 500, 1, 0, 600, 750, 2, 0, 0, 2, 128, "LWHI1", "contrast-LR-3"},
    {0, 1, 1, 0, 0, 5, 2, 0, 0, 2, 512, "#", "pieces"},
    {800, 1000, 1, 0, 0, 930, 2, 0, 0, 2, 1024, "NOT", "confidence"},
};

// The gates come in order: symbol, median, value, then ratio to the median. For 'A' in "dark-frc
// all" with median 300, value 480 lies within 0..510 and passes, yet leaves deviation (480 - 450)
// * 1000 / 60 = 500. Value 520 gives deviation 1000 and ratio 1733, above 1500, so the row fails.
int SgEvaluateNonCharRule(const SgNonCharRule& rule, int32_t m, int32_t v, char s, int32_t* deviation) {
  *deviation = 0;
  if (!InSet(rule.symbols, s)) return 0;
  const bool median_inside = m >= rule.median_low && m <= rule.median_high;
  if ((rule.median_mode == 1 && !median_inside) || (rule.median_mode == 2 && median_inside)) return 0;
  const bool value_inside = v >= rule.value_low && v <= rule.value_high;
  if (rule.value_mode == 1 && !value_inside) return 0;
  if (rule.value_mode == 2) {
    if (rule.value_origin != 0 && rule.value_high != rule.value_origin)
      *deviation = static_cast<int32_t>(std::clamp<int64_t>(
          int64_t{v - rule.value_origin} * 1000 / (rule.value_high - rule.value_origin), 0, 1000));
    if (value_inside) return 0;
  }
  const int64_t r = m == 0 ? 0 : int64_t{v} * 1000 / m;
  const bool ratio_inside = r >= rule.ratio_low && r <= rule.ratio_high;
  return (rule.ratio_mode == 1 && ratio_inside) || (rule.ratio_mode == 2 && !ratio_inside);
}

// Sorts a copy, so the caller's array keeps its order. For an even count the upper middle is
// taken: 10, 20, 30, 40 gives 30.
int32_t SgMaskedMedian(const int32_t* values, int32_t count, const uint8_t* mask) {
  std::vector<int32_t> selected;
  for (int32_t i = 0; i < count; ++i)
    if (mask[i] == 1 && values[i] != 0) selected.push_back(values[i]);
  if (selected.empty()) return 0;
  std::sort(selected.begin(), selected.end());
  // The index comes from the values taken, not from all the values offered.
  return selected[selected.size() / 2];
}

int SgDetectNonCharacters(SgExpertRun* run) {
  if (!ImArrayValid(run->grey)) return 0;
  // The copy belongs to this function, so each exit after the validity check has to free it.
  ImageArray grey = ImCopyArray(run->grey);
  if (!ImArrayValid(grey)) return 0;
  struct Kept {
    SgHypothesis* h;
    char symbol;
    int32_t centre;
    int32_t values[kFeatures];
  };
  for (int32_t li = 0; li < SgLineCount(run); ++li) {
    SgLine* line = SgGetLine(run, li);
    std::vector<Kept> kept;
    const int32_t edges = std::min(SgEdgeCount(line), kMaxPerLine);
    for (int32_t i = 0; i < edges; ++i) {
      SgHypothesis* h = SgEdgeAt(line, i);
      if (h->empty) continue;
      if (ApplyQualityRules(h, grey) != 0) {
        ImFreeArray(&grey);
        return 0;
      }
      const SgCandidate* best = nullptr;
      for (int32_t k = 0; h->results && k < h->results->count; ++k) {
        const SgModelResult* r = SgResultOf(h, k);
        for (int32_t j = 0; j < SgCandidateCount(r); ++j) {
          const SgCandidate* c = SgGetCandidate(r, j);
          if (PieceOf(h, c) && (!best || c->score > best->score)) best = c;
        }
      }
      if (!best || !Readable(best->symbol) || kept.size() >= static_cast<size_t>(kMaxPerLine)) continue;
      const SgPiece* p = PieceOf(h, best);
      Kept entry{h, best->symbol, (p->left + p->right) / 2,
                 {p->contrast_pm, p->bottom - p->top, p->dark_fraction, p->dark_fraction, p->dark_rest,
                  p->lr_contrast, p->lr_contrast, p->lr_contrast, p->piece_count, best->score}};
      h->nonchar = 0;
      h->reason_bits = 0;
      kept.push_back(entry);
    }
    if (kept.empty()) continue;
    int64_t squares = 0, absolute = 0;
    for (size_t i = 1; i < kept.size(); ++i) {
      const int64_t d = kept[i].centre - kept[i - 1].centre;
      squares += d * d;
      absolute += d < 0 ? -d : d;
    }
    // Steps are weighted by their own length: 20, 20 and 40 give 2400 / 80 = 30, where the plain
    // mean is 26. A line whose centres all coincide gets pitch 1.
    const int64_t pitch = std::max<int64_t>(1, squares / (absolute == 0 ? 1 : absolute));
    int64_t sums[kBins][kFeatures] = {};
    int32_t members[kBins] = {};
    int32_t largest = -1;
    // Rival hypotheses over the same place fall into one bin and are averaged, so a place cut in
    // many ways weighs no more in the median than one cut once.
    for (const Kept& c : kept) {
      const int64_t bin = (c.centre - kept[0].centre) / pitch;
      if (bin < 0 || bin >= kBins) continue;  // outside the table: the character counts for no bin
      ++members[bin];
      for (int32_t f = 0; f < kFeatures; ++f) sums[bin][f] += c.values[f];
      largest = std::max<int32_t>(largest, static_cast<int32_t>(bin));
    }
    int32_t medians[kFeatures] = {};
    uint8_t mask[kBins] = {};
    for (int32_t b = 0; b <= largest; ++b) mask[b] = members[b] > 0;
    for (int32_t f = 0; f < kFeatures; ++f) {
      int32_t means[kBins] = {};
      for (int32_t b = 0; b <= largest; ++b)
        if (members[b]) means[b] = static_cast<int32_t>(sums[b][f] / members[b]);
      medians[f] = SgMaskedMedian(means, largest + 1, mask);
    }
    for (Kept& c : kept) {
      int64_t deviation_sum = 0;
      bool released = false;
      for (int32_t row = 0; row < 10; ++row) {
        int32_t deviation = 0;
        const bool fails = SgEvaluateNonCharRule(kSgNonCharRules[row], medians[row], c.values[row], c.symbol,
                                                 &deviation) != 0;
        // Values within every limit can still add up: with medians in range, an 'A' of
        // dark_fraction 480 gives 500 and dark_rest 35 gives 625, so the sum of 112500 passes the
        // 100000 tested below and sets bit 256.
        deviation_sum += 100 * int64_t{deviation};
        if (!fails) continue;
        if (std::strcmp(kSgNonCharRules[row].symbols, "NOT") == 0) {
          released = true;
        } else if (!released) {
          c.h->nonchar = 1;
          c.h->reason_bits |= kSgNonCharRules[row].bit;
        }
      }
      c.h->deviation_sum = static_cast<int32_t>(std::min<int64_t>(deviation_sum, INT32_MAX));
      if (released) {
        c.h->nonchar = 0;
        c.h->reason_bits = 1024;
      } else if (deviation_sum > 100000) {
        c.h->nonchar = 1;
        c.h->reason_bits |= 256;
      }
    }
    for (Kept& c : kept) ApplyNonCharacter(c.h);
  }
  ImFreeArray(&grey);
  return 0;
}
