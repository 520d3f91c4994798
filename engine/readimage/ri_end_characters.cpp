// The end-character duel of two readings of one line.
#include "ri_end_characters.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "reading_layout.h"
#include "sg_graph.h"
#include "sg_line_ends.h"
#include "sg_syntax.h"

namespace {

// Below this a reader's option is a guess, not a character standing on the line.
constexpr int32_t kLeastExtraScore = 100;
// A bar left out counts only printed nearly as dark as the line's characters.
constexpr int64_t kBarContrastPercent = 80;
// How far, in percent of the line's height, a bar's ink may be off the line's rows.
constexpr int64_t kBarInkPercent = 20;

struct Placed {
  const SgHypothesis* hypothesis;
  RiEndBox box;
};

const SgCandidate* OptionOf(const PlateReading* r, const PlateCharacter& c) {
  if (!c.position || c.position->record < 0 || !r->candidate || !r->candidate->graph) return nullptr;
  const SgExpertRun* run = r->candidate->graph;
  if (!run->syntax_results || r->hit_index < 0 || r->hit_index >= run->syntax_results->count) return nullptr;
  const auto* hit = reinterpret_cast<const SgSyntaxHit*>(DuArrayItems(run->syntax_results)[r->hit_index]);
  const SgSyntaxRun* syntax = hit ? hit->run : nullptr;
  if (!syntax || c.position->record >= syntax->record_count) return nullptr;
  return syntax->candidates[c.position->record];
}

std::vector<Placed> PlacedCharacters(const PlateReading* r) {
  std::vector<Placed> out;
  for (int32_t i = 0; i < r->position_count; ++i) {
    const SgCandidate* option = OptionOf(r, r->characters[i]);
    const SgHypothesis* h = option && option->model_result ? option->model_result->hypothesis : nullptr;
    if (!option || !h || !h->line) continue;
    const char s = r->characters[i].symbol;
    const bool bar = SgBarSymbol(s) || SgPastBothLineEdges(h);
    const int32_t piece = option->difference_piece >= 0 ? option->difference_piece : option->piece_index;
    const int32_t contrast = piece >= 0 && piece < SgPieceCount(h) ? SgGetPiece(h, piece)->contrast : -1;
    out.push_back({h, {option->left, option->right, option->top, option->bottom, s, option->score, bar, contrast,
                       h->top >= 0 ? h->top * 100 : -1, h->top >= 0 ? h->bottom * 100 : -1}});
  }
  return out;
}

bool SameCharacter(const Placed& a, const Placed& b) {
  if (a.hypothesis == b.hypothesis) return true;
  // Columns are counted in each line's own frame.
  if (a.hypothesis->line != b.hypothesis->line) return false;
  const int32_t overlap = std::min(a.hypothesis->end, b.hypothesis->end) -
                          std::max(a.hypothesis->start, b.hypothesis->start) + 1;
  const int32_t wider = std::max(a.hypothesis->end - a.hypothesis->start, b.hypothesis->end - b.hypothesis->start) + 1;
  return overlap > 0 && overlap * 100 >= wider * 80;
}

int32_t Median(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int32_t InkTop(const RiEndBox& b) { return b.ink_bottom > b.ink_top ? b.ink_top : b.top; }
int32_t InkBottom(const RiEndBox& b) { return b.ink_bottom > b.ink_top ? b.ink_bottom : b.bottom; }

// The line the shared characters stand on: their median width, height, top and bottom, the
// median gap between neighbours that are not bars, and their median contrast (-1 when none).
struct LineMeasure {
  int32_t characters = 0;
  bool any_gap = false;
  int64_t w = 0, h = 0, top = 0, bottom = 0, gap = 0, contrast = -1;

  // The characters of one plate share their height and line to a few per cent; a frame
  // corner, screw or sticker beside them seldom does.
  bool OnLine(const RiEndBox& b) const {
    const int64_t bh = b.bottom - b.top;
    return bh * 100 >= h * 90 && bh * 100 <= h * 110 && std::llabs(b.top - top) * 100 <= h * 10 &&
           std::llabs(b.bottom - bottom) * 100 <= h * 10;
  }
  bool CharacterWide(int64_t width) const { return width * 100 >= w * 70 && width * 100 <= w * 150; }
};

LineMeasure MeasureLine(const RiEndBox* shared, int32_t shared_count) {
  std::vector<int32_t> widths, heights, tops, bottoms, contrasts, gaps, pitches;
  for (int32_t i = 0; i < shared_count; ++i) {
    // Bars stand narrower than their cells, so the gaps beside them say nothing of the pitch.
    if (i > 0 && !shared[i].bar && !shared[i - 1].bar) gaps.push_back(shared[i].left - shared[i - 1].right);
    // A bar stands in the middle of its cell: centres keep the pitch either way.
    if (i > 0)
      pitches.push_back((shared[i].left + shared[i].right - shared[i - 1].left - shared[i - 1].right) / 2);
    if (shared[i].bar) continue;
    widths.push_back(shared[i].right - shared[i].left);
    heights.push_back(shared[i].bottom - shared[i].top);
    tops.push_back(shared[i].top);
    bottoms.push_back(shared[i].bottom);
    if (shared[i].contrast >= 0) contrasts.push_back(shared[i].contrast);
  }
  LineMeasure m;
  m.characters = static_cast<int32_t>(widths.size());
  m.any_gap = !gaps.empty();
  if (widths.empty()) return m;
  m.w = Median(widths);
  m.h = Median(heights);
  m.top = Median(tops);
  m.bottom = Median(bottoms);
  if (!gaps.empty()) m.gap = Median(gaps);
  // Every other character a bar ("6121811") leaves no two cells side by side: the gap is then
  // what the pitch leaves between two cells of the characters' width.
  if (gaps.empty() && !pitches.empty()) {
    m.gap = std::max<int64_t>(Median(pitches) - m.w, 0);
    m.any_gap = true;
  }
  if (!contrasts.empty()) m.contrast = Median(contrasts);
  return m;
}

bool Readable(char s) { return (s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9'); }

}  // namespace

namespace {

bool BarSymbol(char s) { return s == 'I' || s == '1'; }

int ExtraBoxesFit(const RiEndBox* shared, int32_t shared_count, const RiEndBox* extra, int32_t extra_count,
                  int32_t side, bool bars_count) {
  if (!shared || !extra || extra_count < 1 || (side != -1 && side != 1)) return 0;
  const LineMeasure line = MeasureLine(shared, shared_count);
  // Fewer shared characters give no measure of the line.
  if (line.characters < 3 || !line.any_gap) return 0;
  const int64_t w = line.w, h = line.h, contrast = line.contrast;
  if (w <= 0 || h <= 0) return 0;
  // The median gap is the pitch's; a group gap (a dot or a space) is at most about twice it,
  // while the dark beyond a plate's end lies further off.
  const int64_t most_gap = 2 * std::max<int64_t>(line.gap, 0) + w / 10;
  const RiEndBox* neighbour = side < 0 ? &shared[0] : &shared[shared_count - 1];
  for (int32_t j = 0; j < extra_count; ++j) {
    const RiEndBox& e = extra[j];
    // A bar read as 'I' or '1' counts only where asked, and only as a bar of the line's own
    // height and place: a frame edge or a screw runs past the line or stands off it.
    const bool bar = e.bar && bars_count && BarSymbol(e.symbol);
    if ((e.bar && !bar) || !Readable(e.symbol) || e.score < kLeastExtraScore) return 0;
    if ((!bar && !line.CharacterWide(int64_t{e.right} - e.left)) || !line.OnLine(e)) return 0;
    // The reader's box keeps to the line; a bar's own ink must too, and is then known. A plate's
    // edge or a frame beside the text is as tall as the text but seldom as dark as its ink.
    if (bar) {
      if (e.contrast < 0 || contrast <= 0 || int64_t{e.contrast} * 100 < contrast * kBarContrastPercent) return 0;
      // Blur spreads ink a little beyond the reader's box: a fifth of the line's height.
      const int64_t ih = int64_t{e.ink_bottom} - e.ink_top;
      if (ih <= 0 || std::llabs(ih - h) * 100 > h * kBarInkPercent ||
          std::llabs(e.ink_top - line.top) * 100 > h * kBarInkPercent ||
          std::llabs(e.ink_bottom - line.bottom) * 100 > h * kBarInkPercent)
        return 0;
    }
    // Printed with the plate's ink: faint marks (a hologram, dirt, a shadow's edge) are not.
    if (contrast > 0 && e.contrast >= 0 && int64_t{e.contrast} * 100 < contrast * 60) return 0;
    const int64_t gap = side < 0 ? int64_t{neighbour->left} - e.right : int64_t{e.left} - neighbour->right;
    // A bar stands in the middle of a cell as wide as the others: half the rest is its margin,
    // the extra's own or its neighbour's.
    const auto cell_margin = [w](const RiEndBox& b) {
      return std::max<int64_t>(w - (int64_t{b.right} - b.left), 0) / 2;
    };
    const int64_t margin = (bar ? cell_margin(e) : 0) + (neighbour->bar ? cell_margin(*neighbour) : 0);
    if (gap * 10 < -w || gap > most_gap + margin) return 0;
    neighbour = &e;
  }
  return 1;
}

}  // namespace

int RiExtraBoxesFit(const RiEndBox* shared, int32_t shared_count, const RiEndBox* extra, int32_t extra_count,
                    int32_t side) {
  return ExtraBoxesFit(shared, shared_count, extra, extra_count, side, false);
}

int RiExtraBoxesFitWithBars(const RiEndBox* shared, int32_t shared_count, const RiEndBox* extra,
                            int32_t extra_count, int32_t side) {
  return ExtraBoxesFit(shared, shared_count, extra, extra_count, side, true);
}

int RiExtraBoxesStray(const RiEndBox* shared, int32_t shared_count, const RiEndBox* extra, int32_t extra_count) {
  if (!shared || !extra || extra_count < 1) return 0;
  std::vector<int32_t> heights, tops, bottoms;
  for (int32_t i = 0; i < shared_count; ++i) {
    if (shared[i].bar) continue;
    heights.push_back(InkBottom(shared[i]) - InkTop(shared[i]));
    tops.push_back(InkTop(shared[i]));
    bottoms.push_back(InkBottom(shared[i]));
  }
  // Two characters give the line's height and place well enough to tell a plain misfit.
  if (heights.size() < 2) return 0;
  const auto middle = [](std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? int64_t{v[m]} : (int64_t{v[m - 1]} + v[m]) / 2;
  };
  const int64_t h = middle(heights), top = middle(tops), bottom = middle(bottoms);
  if (h <= 0) return 0;
  for (int32_t j = 0; j < extra_count; ++j) {
    const int64_t et = InkTop(extra[j]), eb = InkBottom(extra[j]), eh = eb - et;
    const bool off = std::llabs(eh - h) * 100 > h * 25 || std::llabs(et - top) * 100 > h * 25 ||
                     std::llabs(eb - bottom) * 100 > h * 25;
    if (!off) return 0;
  }
  return 1;
}

int RiPairAgainstOne(const RiEndBox* shared, int32_t shared_count, const RiEndBox& one, const RiEndBox pair[2]) {
  if (!shared || !pair) return 0;
  const LineMeasure line = MeasureLine(shared, shared_count);
  if (line.characters < 3) return 0;
  const int64_t w = line.w, h = line.h, gap = line.gap;
  if (w <= 0 || h <= 0) return 0;
  const auto width = [](const RiEndBox& b) { return int64_t{b.right} - b.left; };
  const int64_t ow = width(one);
  if (!one.bar && Readable(one.symbol) && line.CharacterWide(ow) && line.OnLine(one)) {
    int32_t narrow = 0, others = 0;
    for (int k = 0; k < 2; ++k) {
      if (pair[k].bar) continue;
      ++others;
      if (width(pair[k]) * 100 < w * 70) ++narrow;
    }
    if (others > 0 && narrow == others) return 1;
  }
  // Two characters keep the line's gap between them; the halves a wide 'W' or 'M' falls into
  // ("VV", "NN") touch or overlap.
  if (ow * 100 > w * 150 && gap > 0 && 2 * (int64_t{pair[1].left} - pair[0].right) >= gap) {
    for (int k = 0; k < 2; ++k) {
      const int64_t pw = width(pair[k]);
      if (pair[k].bar || !Readable(pair[k].symbol) || pair[k].score < kLeastExtraScore) return 0;
      if (!line.CharacterWide(pw) || !line.OnLine(pair[k])) return 0;
    }
    return -1;
  }
  return 0;
}

namespace {

// The place k where the shorter reading (one character fewer) reads one character for the
// longer one's k and k + 1, every other character the same; -1 when there is none.
int32_t PairPlace(const std::vector<Placed>& longer, const std::vector<Placed>& shorter) {
  if (longer.size() != shorter.size() + 1) return -1;
  size_t k = 0;
  while (k < shorter.size() && SameCharacter(shorter[k], longer[k])) ++k;
  if (k == shorter.size()) return -1;
  for (size_t i = k + 1; i < shorter.size(); ++i)
    if (!SameCharacter(shorter[i], longer[i + 1])) return -1;
  const SgHypothesis *one = shorter[k].hypothesis, *first = longer[k].hypothesis, *second = longer[k + 1].hypothesis;
  if (one->line != first->line || one->line != second->line || SameCharacter(shorter[k], longer[k + 1])) return -1;
  // The pair's columns together are the one's.
  const int32_t start = first->start, end = second->end;
  const int32_t overlap = std::min(end, one->end) - std::max(start, one->start) + 1;
  const int32_t wider = std::max(end - start, one->end - one->start) + 1;
  return overlap > 0 && overlap * 100 >= wider * 80 ? static_cast<int32_t>(k) : -1;
}

// One line's part of the duel: the longer reading's characters of that line around the
// shorter one's, the extras outwards from the shared run.
struct LineSplit {
  std::vector<RiEndBox> shared, left, right;
};

// The characters of each line in reading order, lines in the order they first appear.
std::vector<std::vector<const Placed*>> ByLine(const std::vector<Placed>& placed) {
  std::vector<std::vector<const Placed*>> lines;
  std::vector<const SgLine*> keys;
  for (const Placed& p : placed) {
    size_t i = 0;
    while (i < keys.size() && keys[i] != p.hypothesis->line) ++i;
    if (i == keys.size()) {
      keys.push_back(p.hypothesis->line);
      lines.emplace_back();
    }
    lines[i].push_back(&p);
  }
  return lines;
}

}  // namespace

int RiCompareEndCharacters(const PlateReading* a, const PlateReading* b, int32_t* score) {
  *score = 0;
  if (!a || !b || !a->candidate || a->candidate != b->candidate || !a->candidate->graph) return 0;
  std::vector<Placed> pa, pb;
  std::vector<LineSplit> splits;
  bool a_longer = false;
  try {
    pa = PlacedCharacters(a);
    pb = PlacedCharacters(b);
    a_longer = pa.size() > pb.size();
    const std::vector<Placed>& longer = pa.size() > pb.size() ? pa : pb;
    const std::vector<Placed>& shorter = pa.size() > pb.size() ? pb : pa;
    const size_t extra = longer.size() - shorter.size();
    if (shorter.size() < 3 || extra < 1 || extra > 2) return 0;
    if (const int32_t k = PairPlace(longer, shorter); k >= 0) {
      std::vector<RiEndBox> line;
      for (size_t i = 0; i < shorter.size(); ++i)
        if (static_cast<int32_t>(i) != k && shorter[i].hypothesis->line == shorter[k].hypothesis->line)
          line.push_back(shorter[i].box);
      const RiEndBox pair[2] = {longer[k].box, longer[k + 1].box};
      const int r = RiPairAgainstOne(line.data(), static_cast<int32_t>(line.size()), shorter[k].box, pair);
      if (r != 0) *score = (r > 0) == a_longer ? -1000 : 1000;
      return 0;
    }
    // Line by line: each line of the shorter reading is a run of the same line of the longer
    // one, and the characters left out stand at that line's ends. A line the shorter reading
    // lacks altogether is no end of a line.
    const auto long_lines = ByLine(longer), short_lines = ByLine(shorter);
    if (long_lines.size() != short_lines.size()) return 0;
    for (size_t l = 0; l < long_lines.size(); ++l) {
      const auto &lg = long_lines[l], &sh = short_lines[l];
      if (lg.front()->hypothesis->line != sh.front()->hypothesis->line || lg.size() < sh.size()) return 0;
      const size_t n = sh.size();
      size_t o = 0;
      for (; o <= lg.size() - n; ++o) {
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) same = SameCharacter(*sh[i], *lg[o + i]);
        if (same) break;
      }
      if (o > lg.size() - n) return 0;
      LineSplit split;
      for (size_t i = 0; i < n; ++i) split.shared.push_back(lg[o + i]->box);
      for (size_t i = o; i-- > 0;) split.left.push_back(lg[i]->box);
      for (size_t i = o + n; i < lg.size(); ++i) split.right.push_back(lg[i]->box);
      splits.push_back(std::move(split));
    }
  } catch (...) {
    return 3;
  }
  // On a plate of several lines the left-out characters are measured against the shared
  // characters of their own line only: each line has its own frame, height and pitch.
  // A syntax that takes any string cannot tell a plate's 'I' or '1' at a line's end from a
  // frame edge, so the reading that drops it would always win: there a bar standing as the
  // line's characters do counts.
  const auto fit = RiIsComplementaryCountry(a->country) && RiIsComplementaryCountry(b->country)
                       ? RiExtraBoxesFitWithBars
                       : RiExtraBoxesFit;
  bool fits = true, stray = true;
  for (const LineSplit& s : splits) {
    const auto count = [](const std::vector<RiEndBox>& v) { return static_cast<int32_t>(v.size()); };
    if (!s.left.empty()) {
      fits = fits && fit(s.shared.data(), count(s.shared), s.left.data(), count(s.left), -1);
      stray = stray && RiExtraBoxesStray(s.shared.data(), count(s.shared), s.left.data(), count(s.left));
    }
    if (!s.right.empty()) {
      fits = fits && fit(s.shared.data(), count(s.shared), s.right.data(), count(s.right), 1);
      stray = stray && RiExtraBoxesStray(s.shared.data(), count(s.shared), s.right.data(), count(s.right));
    }
  }
  if (fits) *score = a_longer ? 1000 : -1000;
  else if (stray) *score = a_longer ? -1000 : 1000;
  return 0;
}
