// The readings of one candidate: the syntax options its paths spell, best first, with
// their texts, quadrangles and characters; separators between characters tested against
// the ink of the gap; readings dueling over their character sets and separators.
#include "area_readings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../image/im_geometry.h"
#include "../image/im_transform.h"
#include "../modload/cs.h"
#include "../syntax/syntax.h"
#include "context.h"
#include "sg_graph.h"
#include "sg_line_ends.h"
#include "sg_nonchar.h"
#include "sg_paths.h"
#include "sg_syntax.h"

namespace {

int32_t Round(double v) { return static_cast<int32_t>(v + 0.5); }

bool Generic(int32_t country) { return RiIsGenericCountry(country) != 0; }

// The generic codes' places in the registry, looked up once per selection: the lookup
// compares code texts and a selection weighs every entry of every hit.
struct GenericCodes {
  int32_t eu = -1, usa = -1;
  GenericCodes() {
    CsCountryIndex("X_EU", &eu);
    CsCountryIndex("X_USA", &usa);
  }
  bool Has(int32_t country) const { return country == eu || country == usa; }
};

int32_t HitCount(const SgExpertRun* run) { return run && run->syntax_results ? run->syntax_results->count : 0; }

SgSyntaxHit* HitAt(const SgExpertRun* run, int32_t i) {
  return reinterpret_cast<SgSyntaxHit*>(DuArrayItems(run->syntax_results)[i]);
}

bool Taken(const SyntaxResultEntry* const* taken, int32_t count, const SyntaxResultEntry& e) {
  for (int32_t i = 0; i < count; ++i)
    if (taken[i] == &e || (taken[i]->country == e.country && taken[i]->text[0] == e.text[0] &&
                           std::strcmp(taken[i]->text, e.text) == 0))
      return true;
  return false;
}

// The reader's option behind a reading position, or null for a position without a character.
const SgCandidate* OptionOf(const PlateReading* r, const PlateCharacter& c) {
  if (!c.position || c.position->record < 0 || !r->candidate || !r->candidate->graph) return nullptr;
  const SgExpertRun* run = r->candidate->graph;
  if (r->hit_index < 0 || r->hit_index >= HitCount(run)) return nullptr;
  const SgSyntaxRun* syntax = HitAt(run, r->hit_index)->run;
  if (!syntax || c.position->record >= syntax->record_count) return nullptr;
  return syntax->candidates[c.position->record];
}

}  // namespace

void RiSelectBestReading(const SyntaxResultEntry* const* taken, int32_t taken_count, const SgExpertRun* run,
                         const SyntaxResultEntry** best, int32_t* hit_index) {
  *best = nullptr;
  *hit_index = -1;
  bool bg = false;
  const GenericCodes generic;
  for (int32_t h = 0; h < HitCount(run); ++h) {
    const SgSyntaxHit* hit = HitAt(run, h);
    if (!hit || !hit->run) continue;
    const SyntaxResult& result = hit->run->result;
    for (int32_t i = 0; i < result.count; ++i) {
      const SyntaxResultEntry& e = result.entries[i];
      // The taken test (text comparisons) only for an entry that would win.
      bool better = false;
      const bool eg = generic.Has(e.country);
      if (!*best) {
        better = true;
      } else {
        if (eg == bg)
          better = e.score1 > (*best)->score1 || (e.score1 == (*best)->score1 && e.score2 > (*best)->score2);
        else
          better = !eg;
      }
      if (better && !Taken(taken, taken_count, e)) {
        *best = &e;
        *hit_index = h;
        bg = eg;
      }
    }
  }
}

const SyntaxResultEntry* RiBestReading(const SgExpertRun* run) {
  const SyntaxResultEntry* best = nullptr;
  int32_t hit = -1;
  RiSelectBestReading(nullptr, 0, run, &best, &hit);
  return best;
}

namespace {

// Every entry of a run's hits best first, in the order RiSelectBestReading weighs them
// (real countries before generic codes, then the scores, earlier entries winning ties), so
// that an area's readings come one after another from one walk instead of a scan per reading.
class EntryOrder {
 public:
  explicit EntryOrder(const SgExpertRun* run) {
    const GenericCodes generic;
    for (int32_t h = 0; h < HitCount(run); ++h) {
      const SgSyntaxHit* hit = HitAt(run, h);
      if (!hit || !hit->run) continue;
      const SyntaxResult& result = hit->run->result;
      for (int32_t i = 0; i < result.count; ++i)
        order_.push_back({&result.entries[i], h, generic.Has(result.entries[i].country)});
    }
    std::stable_sort(order_.begin(), order_.end(), [](const Item& a, const Item& b) {
      if (a.generic != b.generic) return !a.generic;
      if (a.entry->score1 != b.entry->score1) return a.entry->score1 > b.entry->score1;
      return a.entry->score2 > b.entry->score2;
    });
  }
  // The best entry not taken; the entries passed over are taken already and stay so.
  void Next(const SyntaxResultEntry* const* taken, int32_t taken_count, const SyntaxResultEntry** best,
            int32_t* hit_index) {
    *best = nullptr;
    *hit_index = -1;
    while (next_ < order_.size() && Taken(taken, taken_count, *order_[next_].entry)) ++next_;
    if (next_ == order_.size()) return;
    *best = order_[next_].entry;
    *hit_index = order_[next_].hit;
  }

 private:
  struct Item {
    const SyntaxResultEntry* entry;
    int32_t hit;
    bool generic;
  };
  std::vector<Item> order_;
  size_t next_ = 0;
};

}  // namespace

int RiRegistrationText(const SyntaxResultEntry* e, char** out) {
  *out = nullptr;
  int32_t underscore = -1, slash = -1;
  bool spain = false;
  int32_t index = -1;
  if (CsCountryIndex("E", &index) == 0 && index == e->country) spain = true;
  if (spain) {
    for (int32_t i = 0; i < e->ordered_count; ++i) {
      const char symbol = static_cast<char>(e->ordered[i].character & 0xFF);
      if (symbol == '_') underscore = i;
      if (symbol == '/') slash = i;
    }
  }
  const int32_t length = static_cast<int32_t>(std::strlen(e->text));
  if (spain && underscore >= 0 && slash >= 0 && underscore < slash && e->ordered_count == length + 2) {
    char* text = static_cast<char*>(std::malloc(e->ordered_count + 1));
    if (!text) return 3;
    int32_t n = 0;
    auto put = [&](int32_t from, int32_t to) {
      for (int32_t i = from; i < to; ++i) text[n++] = static_cast<char>(e->ordered[i].character & 0xFF);
    };
    put(0, underscore);
    put(slash + 1, e->ordered_count);
    put(underscore + 1, slash);
    text[n] = 0;
    *out = text;
    return 0;
  }
  *out = strdup(e->text);
  return *out ? 0 : 3;
}

void RiMapReadingQuad(const RecognitionCandidate* c, int32_t v[8]) {
  const RecognitionPass* pass = c->pass;
  const RecognitionContext* context = pass->context;
  for (int i = 0; i < 4; ++i) {
    double row = v[2 * i], column = v[2 * i + 1];
    if (c->frame && c->frame_scales[0] > 0 && c->frame_scales[1] > 0) {
      double x = column / 100.0, y = row / 100.0;
      ImTransformPointsInverse(c->frame, &x, &y, 1);
      row = y * 100.0 * 100.0 / c->frame_scales[1];
      column = x * 100.0 * 100.0 / c->frame_scales[0];
    }
    row = c->top + row / 100.0;
    column = c->left + column / 100.0;
    if (context->reference) {
      double x = column, y = row;
      ImTransformPointsInverse(context->reference, &x, &y, 1);
      row = y;
      column = x;
    } else {
      double p[2];
      ImOrientPointF(p, row, column, pass->source8->height, pass->source8->width, context->capture_type,
                     context->orientation);
      row = p[0];
      column = p[1];
    }
    v[2 * i] = Round(row * 100.0);
    v[2 * i + 1] = Round(column * 100.0);
  }
}

namespace {

ImQuadrangle MappedBox(const RecognitionCandidate* c, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  ImQuadrangle q;
  ImQuadFromBox(&q, top, left, bottom, right);
  int32_t v[8] = {q.tl_y, q.tl_x, q.tr_y, q.tr_x, q.br_y, q.br_x, q.bl_y, q.bl_x};
  RiMapReadingQuad(c, v);
  return ImQuadrangle{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// The box of a quadrangle in whole pixels, clipped to the image.
ImageComponent ClippedBox(const ImQuadrangle& q, const ImageArray& image) {
  ImBox box{};
  ImBoxFromCorners(q.tl_y, q.tl_x, q.tr_y, q.tr_x, q.br_y, q.br_x, q.bl_y, q.bl_x, &box);
  ImBoxClip(&box, image);
  box.width = box.right - box.left + 1;
  box.height = box.bottom - box.top + 1;
  return ImageComponent{0, box.width, box.height, box.left, box.top, box.right, box.bottom, nullptr};
}

}  // namespace

int RiReadingPositions(const RecognitionCandidate* candidate, const SyntaxResultEntry* e, int32_t hit_index,
                       PlateReading* r) {
  r->position_count = 0;
  r->characters = static_cast<PlateCharacter*>(std::calloc(std::max(e->ordered_count, 1), sizeof(PlateCharacter)));
  if (!r->characters) return 3;
  const SgSyntaxRun* syntax = HitAt(candidate->graph, hit_index)->run;
  for (int32_t i = 0; i < e->ordered_count; ++i) {
    const SyntaxOrderedSymbol& o = e->ordered[i];
    PlateCharacter& c = r->characters[i];
    c.symbol = static_cast<char>(o.character & 0xFF);
    c.position = &o;
    if (o.record < 0 || !syntax || o.record >= syntax->record_count || !syntax->candidates[o.record]) {
      c.score = 0;
      c.character = nullptr;
      continue;
    }
    const SgCandidate* option = syntax->candidates[o.record];
    c.character = option->model_result;
    c.score = option->score;
    c.quad = MappedBox(candidate, option->top, option->left, option->bottom, option->right);
  }
  r->position_count = e->ordered_count;
  return 0;
}

void RiMeanCharWidth(PlateReading* r) {
  int64_t sum = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < r->position_count; ++i) {
    const SgCandidate* option = OptionOf(r, r->characters[i]);
    if (!option) continue;
    const int32_t width = option->right - option->left;
    const int32_t times = (r->characters[i].symbol == '1' || r->characters[i].symbol == 'I') ? 2 : 1;
    sum += int64_t{width} * times;
    count += times;
  }
  r->mean_char_width = count ? static_cast<int32_t>(sum / count) : 0;
}

void RiPlateFrameBox(const SgExpertRun* run, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) {
  if (!run || *right <= *left || *bottom <= *top) return;
  const int32_t reach = (*bottom - *top) / 2;
  if (run->plate_top_found) *top = std::min(*top, 0);
  if (run->plate_bottom_found && run->grey.height > 0) *bottom = std::max(*bottom, (run->grey.height - 1) * 100);
  // A frame end far beside the text is a bumper or body edge the border ran on into.
  if (run->plate_left >= 0) *left = std::min(*left, std::max(run->plate_left * 100, *left - reach));
  if (run->plate_right >= 0) *right = std::max(*right, std::min(run->plate_right * 100, *right + reach));
}

void RiCharactersBox(const PlateReading* r, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) {
  *top = r->entry ? r->entry->top : 0;
  *left = r->entry ? r->entry->left : 0;
  *bottom = r->entry ? r->entry->bottom : 0;
  *right = r->entry ? r->entry->right : 0;
  bool any = r->entry && *right > *left && *bottom > *top;
  for (int32_t i = 0; i < r->position_count; ++i) {
    const SgCandidate* option = OptionOf(r, r->characters[i]);
    if (!option || option->right <= option->left || option->bottom <= option->top) continue;
    if (!any) {
      *top = option->top, *left = option->left, *bottom = option->bottom, *right = option->right;
      any = true;
      continue;
    }
    *top = std::min(*top, option->top);
    *left = std::min(*left, option->left);
    *bottom = std::max(*bottom, option->bottom);
    *right = std::max(*right, option->right);
  }
}

namespace {

// Ink counts of a gap between two characters of a line, cut from the combined votes.
struct GapInk {
  int32_t n, m, c, e, f, L, g;
  int32_t top, bottom, middle, centre;
  bool ok;
};

GapInk MeasureGap(const SgExpertRun* run, const SgLine* line, int32_t start, int32_t end) {
  GapInk k{};
  const ImageArray& votes = run->combined_votes;
  const int32_t h = line->bottom - line->top + 1;
  k.g = end - start + 1;
  if (!ImArrayValid(votes) || votes.kind != 1 || k.g <= 0 || h <= 0) return k;
  std::vector<uint8_t> cell(size_t(h) * k.g, 255);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t row = line->top + y;
    for (int32_t x = 0; x < k.g; ++x) {
      const int32_t column = start + x;
      if (row >= 0 && row < votes.height && column >= 0 && column < votes.width)
        cell[size_t(y) * k.g + x] = votes.grey8[row][column];
    }
    uint8_t* p = &cell[size_t(y) * k.g];
    // Ink of the neighbouring characters reaching into the gap is removed.
    for (int32_t x = 0; x < std::min(4, k.g); ++x)
      if (p[x] == 255) {
        for (int32_t z = 0; z < x; ++z) p[z] = 255;
        break;
      }
    for (int32_t x = k.g - 1; x >= std::max(0, k.g - 4); --x)
      if (p[x] == 255) {
        for (int32_t z = x + 1; z < k.g; ++z) p[z] = 255;
        break;
      }
  }
  k.L = h - 1;
  k.n = (3 * k.L + 14) / 12;
  k.m = (4 * h + 11) / 12;
  k.c = (h + 1) / 2;
  k.e = (k.L + 7) / 7;
  k.f = k.g / 7;
  auto ink = [&](int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    int32_t count = 0;
    for (int32_t y = std::max(r0, 0); y <= std::min(r1, h - 1); ++y)
      for (int32_t x = std::max(c0, 0); x <= std::min(c1, k.g - 1); ++x)
        if (cell[size_t(y) * k.g + x] != 255) ++count;
    return count;
  };
  k.top = ink(0, k.n, 0, k.g - 1);
  k.bottom = ink(k.L - k.n, k.L, 0, k.g - 1);
  k.middle = ink(k.m, k.L - k.m, 0, k.g - 1);
  k.centre = ink(k.c - k.e, k.c + 1, k.f, k.g - 1 - k.f);
  k.ok = true;
  return k;
}

int32_t Percent(int32_t ink, int64_t denominator) {
  return denominator < 1 ? 0 : static_cast<int32_t>(int64_t{ink} * 100 / denominator);
}

}  // namespace

int32_t RiSeparatorScore(const SgExpertRun* run, char symbol, const SgLine* line, int32_t w, int32_t start,
                         int32_t end) {
  if (symbol == ' ') symbol = 0;
  if (symbol != 0 && symbol != '-') return -1;
  if (line->bottom - line->top + 1 < 9) return -1;
  const int32_t g = end - start + 1;
  if (g <= 3) return symbol == '-' ? 0 : 1000;
  if (symbol == 0 && g < w / 2) return 1000;
  const GapInk k = MeasureGap(run, line, start, end);
  if (!k.ok) return -1;
  const int32_t top = Percent(k.top, int64_t{w} * (k.n + 1));
  const int32_t bottom = Percent(k.bottom, int64_t{w} * (k.n + 1));
  const int32_t middle = Percent(k.middle, int64_t{k.L - 2 * k.m + 1} * w);
  const int32_t centre = Percent(k.centre, int64_t{k.e + 2} * (g - 2 * k.f));
  if (symbol == '-') {
    if (top > 25 && bottom > 25) return 0;
    return centre >= 45 ? 1000 : -1;
  }
  if (top + middle + bottom <= 70 && centre <= 45) return -1;
  return 0;
}

int32_t RiSeparatorCompare(const SgExpertRun* run, char a, char b, const SgLine* line, int32_t start, int32_t end) {
  if (a == ' ') a = 0;
  if (b == ' ') b = 0;
  if (a == b) return 0;
  auto in = [](char s, const char* set) { return s != 0 && std::strchr(set, s) != nullptr; };
  const bool judged = (a == 0 && in(b, "-=:")) || (a == '-' && (b == 0 || in(b, "=:"))) ||
                      (in(a, ":=") && (b == 0 || b == '-')) || a == 'b';
  if (!judged) return 0;
  if (line->bottom - line->top + 1 < 9) return 0;
  const int32_t g = end - start + 1;
  if (g <= 3) return a == 0 ? 1000 : b == 0 ? -1000 : 0;
  const GapInk k = MeasureGap(run, line, start, end);
  if (!k.ok) return 0;
  const int32_t T = Percent(k.top, int64_t{k.n + 1} * g);
  const int32_t B = Percent(k.bottom, int64_t{k.n + 1} * g);
  const int32_t M = Percent(k.middle, int64_t{k.L - 2 * k.m + 1} * g);
  const int32_t C = Percent(k.centre, int64_t{g - 2 * k.f} * (k.e + 2));
  auto decide = [](bool favour_a, bool favour_b) { return favour_a ? 750 : favour_b ? -750 : 0; };
  if (a == 'b') return C > 30 && B < 20 ? 750 : 0;
  if (a == 0 && b == '-') return decide(C < 40 && T < 30 && B < 30, C >= 45);
  if (a == '-' && b == 0) return decide(C >= 45, C < 40 && T < 30 && B < 30);
  if (a == 0 && b == '=') return decide(T < 20 && B < 20 && M < 20, T > 20 && B > 20 && M > 30);
  if (a == '=' && b == 0) return decide(T > 20 && B > 20 && M > 30, T < 20 && B < 20 && M < 20);
  if (a == 0 && b == ':') return decide(T < 20 && B < 20 && M < 20, T > 20 && B > 20);
  if (a == ':' && b == 0) return decide(T > 20 && B > 20, T < 20 && B < 20 && M < 20);
  const bool stroke = C > 30 || M > 30;
  if (a == '-' && b == '=') return decide(stroke && B < 20, stroke && T > 30 && B > 30);
  if (a == '=' && b == '-') return decide(stroke && T > 30 && B > 30, stroke && B < 20);
  const bool colon = T > 30 && B > 30 && C < 50;
  if (a == '-' && b == ':') return colon ? -750 : (C > 40 || M > 30) ? 750 : 0;
  if (a == ':' && b == '-') return colon ? 750 : (C > 40 || M > 30) ? -750 : 0;
  return 0;
}

namespace {

// The positions of a reading that have a character, with what stands behind each.
struct Placed {
  int32_t position;
  const SgCandidate* option;
  const SgHypothesis* hypothesis;
};

std::vector<Placed> PlacedCharacters(const PlateReading* r) {
  std::vector<Placed> out;
  for (int32_t i = 0; i < r->position_count; ++i) {
    const SgCandidate* option = OptionOf(r, r->characters[i]);
    const SgHypothesis* h = option && option->model_result ? option->model_result->hypothesis : nullptr;
    if (option && h && h->line) out.push_back({i, option, h});
  }
  return out;
}

// The symbol of the last position without a character between two positions, or 0.
char GapSymbol(const PlateReading* r, int32_t from, int32_t to) {
  char symbol = 0;
  for (int32_t i = from + 1; i < to; ++i)
    if (!r->characters[i].position || r->characters[i].position->record < 0) symbol = r->characters[i].symbol;
  return symbol;
}

// The longest run of columns of the line within from..to that the flags mark.
int32_t MarkedRun(const SgLine* line, const int32_t* marks, int32_t from, int32_t to) {
  const int32_t columns = line->run ? line->run->image_width : 0;
  if (!marks) return 0;
  int32_t longest = 0, run = 0;
  for (int32_t c = std::max(from, 0); c <= to && c < columns; ++c) {
    run = marks[c] ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

bool RiPartOfLongerText(const PlateReading* r) {
  const RecognitionCandidate* c = r->candidate;
  if (!c || !c->graph) return false;
  std::vector<Placed> placed;
  std::vector<int32_t> widths;
  try {
    placed = PlacedCharacters(r);
    if (placed.size() < 2) return false;
    for (const Placed& p : placed) {
      if (p.hypothesis->line != placed.front().hypothesis->line) return false;
      if (!SgBarLikeStroke(p.option, p.hypothesis)) widths.push_back(p.hypothesis->end - p.hypothesis->start + 1);
    }
  } catch (...) {
    return false;
  }
  if (widths.empty()) return false;
  const SgLine* line = placed.front().hypothesis->line;
  std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
  const int32_t width = widths[widths.size() / 2];
  const int32_t start = placed.front().hypothesis->start, end = placed.back().hypothesis->end;
  const int32_t reach = 2 * width, least = (kRiCutTextWidthPercent * width + 99) / 100;
  const int32_t least_cut = (kRiCutOffInkPercent * width + 99) / 100;
  // Lettering goes on past an end when a well-read character stands within reach of it, or
  // when ink of a good part of a character's width runs on from it into the image's edge.
  const ImageArray* image = c->pass ? c->pass->image : nullptr;
  const bool cut_left = c->left <= 0, cut_right = image && c->right >= image->width - 1;
  auto goes_on = [&](int32_t from, int32_t to, bool cut) {
    return MarkedRun(line, line->well_read, from, to) >= least ||
           (cut && MarkedRun(line, line->covered, from, to) >= least_cut);
  };
  return goes_on(start - reach, start - 1, cut_left) && goes_on(end + 1, end + reach, cut_right);
}

bool RiEntryPartOfLongerText(const RecognitionCandidate* c, const SyntaxResultEntry* e) {
  if (!c || !c->graph || !e) return false;
  for (int32_t h = 0; h < HitCount(c->graph); ++h) {
    const SgSyntaxHit* hit = HitAt(c->graph, h);
    if (!hit || !hit->run) continue;
    const SyntaxResult& result = hit->run->result;
    if (result.count <= 0 || e < result.entries || e >= result.entries + result.count) continue;
    PlateReading r{};
    r.candidate = const_cast<RecognitionCandidate*>(c);
    r.hit_index = h;
    r.entry = e;
    const bool part = RiReadingPositions(r.candidate, e, h, &r) == 0 && RiPartOfLongerText(&r);
    std::free(r.characters);
    return part;
  }
  return false;
}

int RiCheckSeparators(PlateReading* r) {
  if (!r->candidate || !r->candidate->graph) return 0;
  std::vector<Placed> placed;
  try {
    placed = PlacedCharacters(r);
  } catch (...) {
    return 3;
  }
  if (placed.size() < 2) return 0;
  int32_t smallest = 1000;
  for (size_t i = 1; i < placed.size(); ++i) {
    const Placed& a = placed[i - 1];
    const Placed& b = placed[i];
    if (a.hypothesis->line != b.hypothesis->line) continue;
    const char symbol = GapSymbol(r, a.position, b.position);
    const int32_t score = RiSeparatorScore(r->candidate->graph, symbol, a.hypothesis->line,
                                           (r->mean_char_width + 50) / 100, (a.option->right + 50) / 100,
                                           (b.option->left + 50) / 100);
    if (score != -1) smallest = std::min(smallest, score);
  }
  if (smallest < 1000) r->confidence = 222;
  return 0;
}

int RiCompareSeparators(const PlateReading* a, const PlateReading* b, int32_t* score) {
  *score = 0;
  if (!a->candidate || !a->candidate->graph || !b->candidate || !b->candidate->graph) return 0;
  std::vector<Placed> pa, pb;
  try {
    pa = PlacedCharacters(a);
    pb = PlacedCharacters(b);
  } catch (...) {
    return 3;
  }
  if (pa.size() != pb.size()) return 0;
  for (size_t i = 0; i < pa.size(); ++i)
    if (pa[i].hypothesis != pb[i].hypothesis) return 0;
  for (size_t i = 1; i < pa.size(); ++i) {
    if (pa[i - 1].hypothesis->line != pa[i].hypothesis->line) continue;
    const char sa = GapSymbol(a, pa[i - 1].position, pa[i].position);
    const char sb = GapSymbol(b, pb[i - 1].position, pb[i].position);
    if (sa == sb) continue;
    const int32_t start = (pa[i - 1].option->right + pb[i - 1].option->right + 100) / 200;
    const int32_t end = (pa[i].option->left + pb[i].option->left + 100) / 200;
    const int32_t v = RiSeparatorCompare(a->candidate->graph, sa, sb, pa[i].hypothesis->line, start, end);
    if (v > 500) ++*score;
    if (v < -500) --*score;
  }
  return 0;
}

namespace {

using Span = RiSpan;

bool Covers(const std::vector<Span>& first, const std::vector<Span>& second) {
  if (second.empty()) return false;
  for (const Span& s : first) {
    bool found = false;
    for (const Span& t : second) {
      if (s.line != t.line) continue;
      const int32_t overlap = std::min(s.end, t.end) - std::max(s.start, t.start) + 1;
      if (overlap <= 0) continue;
      if (overlap * 100 >= (s.end - s.start + 1) * 80 || overlap * 100 >= (t.end - t.start + 1) * 80) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// The column spans of a reading's characters scoring above 600, without the bars; its bars
// (any score); and its other characters, read weakly. A first or last character of a line whose
// ink runs past both line edges (a plate border, frame corner or screw beside the text), or that
// stands apart from a two-line reading's line, counts as a bar.
// Characters of a reading on several lines that stand at a line's end further than one and a
// half mean character widths from the rest of that line: a band letter, screw or frame text
// beside a two-line plate's text, not a part of it. One-line readings keep every character.
std::vector<bool> IsolatedLineEnds(const std::vector<Placed>& placed) {
  std::vector<bool> isolated(placed.size(), false);
  if (placed.empty()) return isolated;
  int64_t widths = 0;
  bool lines = false;
  for (const Placed& p : placed) {
    widths += p.hypothesis->end - p.hypothesis->start + 1;
    lines = lines || p.hypothesis->line != placed.front().hypothesis->line;
  }
  if (!lines) return isolated;
  const int64_t count = static_cast<int64_t>(placed.size());
  auto far = [&](const Placed& a, const Placed& b) {  // a left of b; gap * 2 > 3 * mean width
    const int64_t gap = int64_t{b.hypothesis->start} - a.hypothesis->end - 1;
    return gap * 2 * count > 3 * widths;
  };
  for (size_t first = 0; first < placed.size();) {
    size_t last = first;
    while (last + 1 < placed.size() && placed[last + 1].hypothesis->line == placed[first].hypothesis->line) ++last;
    size_t a = first, b = last;
    while (a < b && far(placed[a], placed[a + 1])) isolated[a++] = true;
    while (b > a && far(placed[b - 1], placed[b])) isolated[b--] = true;
    first = last + 1;
  }
  return isolated;
}

void CharacterSpans(const PlateReading* r, std::vector<Span>* solid, std::vector<Span>* bars,
                    std::vector<Span>* weak) {
  const std::vector<Placed> placed = PlacedCharacters(r);
  const std::vector<bool> isolated = IsolatedLineEnds(placed);
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    const Span span{p.hypothesis->start, p.hypothesis->end, p.hypothesis->line};
    const bool end = i == 0 || i + 1 == placed.size() || placed[i - 1].hypothesis->line != p.hypothesis->line ||
                     placed[i + 1].hypothesis->line != p.hypothesis->line;
    if (SgBarLikeStroke(p.option, p.hypothesis) || (end && SgPastBothLineEdges(p.hypothesis)) || isolated[i])
      bars->push_back(span);
    else if (p.option->score > 600)
      solid->push_back(span);
    else
      weak->push_back(span);
  }
}

// At least 80 % of span s lies within span t.
bool Within(const Span& s, const Span& t) {
  if (s.line != t.line) return false;
  const int32_t overlap = std::min(s.end, t.end) - std::max(s.start, t.start) + 1;
  return overlap > 0 && overlap * 100 >= (s.end - s.start + 1) * 80;
}

// The well-read characters of one reading without those that are only a part of a character
// the other reading read whole: one that lies within a weakly read character of the other
// while a weakly read character of its own shares that stretch (an 'M' split into a poor 'D'
// and a good '1'). Such a part is no evidence that the other reading missed a character.
std::vector<Span> WithoutSplitParts(const std::vector<Span>& solid, const std::vector<Span>& weak,
                                    const std::vector<Span>& other_weak) {
  std::vector<Span> kept;
  for (const Span& s : solid) {
    bool part = false;
    for (const Span& whole : other_weak) {
      if (!Within(s, whole)) continue;
      for (const Span& rest : weak)
        if (Within(rest, whole)) part = true;
      if (part) break;
    }
    if (!part) kept.push_back(s);
  }
  return kept;
}

// The weakly read characters that are only a part of a character the other reading read well:
// within it, and at most two thirds of its width (a poor 'J' split off a good '7').
int32_t SplitOffParts(const std::vector<Span>& weak, const std::vector<Span>& other_solid) {
  int32_t n = 0;
  for (const Span& w : weak)
    for (const Span& s : other_solid)
      if (Within(w, s) && 3 * (w.end - w.start + 1) <= 2 * (s.end - s.start + 1)) {
        ++n;
        break;
      }
  return n;
}

// Readings whose good characters agree: the one that splits a part off a character the other
// reads well, and reads that part poorly, loses, unless the other does the same somewhere.
int SplitOffDuel(const std::vector<Span>& weak_a, const std::vector<Span>& sa, const std::vector<Span>& weak_b,
                 const std::vector<Span>& sb, int32_t* score) {
  const int32_t parts_a = SplitOffParts(weak_a, sb), parts_b = SplitOffParts(weak_b, sa);
  if (parts_a > 0 && parts_b == 0) *score = -1000;
  if (parts_b > 0 && parts_a == 0) *score = 1000;
  return 0;
}

}  // namespace

int RiCharacterSpansOf(const PlateReading* r, RiCharacterSpanSet* spans) {
  spans->comparable = false;
  spans->solid.clear();
  spans->bars.clear();
  spans->weak.clear();
  if (!r->candidate || !r->candidate->graph) return 0;
  try {
    CharacterSpans(r, &spans->solid, &spans->bars, &spans->weak);
  } catch (...) {
    return 3;
  }
  spans->comparable = true;
  return 0;
}

int RiCompareCharacterSpanSets(const RiCharacterSpanSet& a, const RiCharacterSpanSet& b, int32_t* score) {
  *score = 0;
  if (!a.comparable || !b.comparable) return 0;
  const std::vector<Span>&sa = a.solid, &sb = b.solid, &bars_a = a.bars, &bars_b = b.bars, &weak_a = a.weak,
                         &weak_b = b.weak;
  bool a_in_b = false, b_in_a = false;
  try {
    a_in_b = Covers(WithoutSplitParts(sa, weak_a, weak_b), sb);
    b_in_a = Covers(WithoutSplitParts(sb, weak_b, weak_a), sa);
  } catch (...) {
    return 3;
  }
  if (a_in_b && !b_in_a) *score = -1000;
  if (b_in_a && !a_in_b) *score = 1000;
  if (!(a_in_b && b_in_a)) return 0;
  if (!bars_a.empty() || !bars_b.empty()) {
    std::vector<Span> all_a, all_b;
    try {
      all_a = sa;
      all_b = sb;
      all_a.insert(all_a.end(), bars_a.begin(), bars_a.end());
      all_b.insert(all_b.end(), bars_b.begin(), bars_b.end());
    } catch (...) {
      return 3;
    }
    const bool all_a_in_b = Covers(all_a, all_b), all_b_in_a = Covers(all_b, all_a);
    if (all_b_in_a && !all_a_in_b) *score = -1000;
    if (all_a_in_b && !all_b_in_a) *score = 1000;
    if (*score != 0) return 0;
  }
  return SplitOffDuel(weak_a, sa, weak_b, sb, score);
}

// A bar read as 'I' or '1' is no evidence that a reading without it missed a character: the
// duel is decided on the other characters, and when those agree, the reading that only adds
// bars to the other one loses. Nor is the well-read part of a character split in two; and
// when the good characters agree, a poorly read part split off a good character loses.
int RiCompareCharacterSets(const PlateReading* a, const PlateReading* b, int32_t* score) {
  *score = 0;
  RiCharacterSpanSet sa, sb;
  if (RiCharacterSpansOf(a, &sa) || RiCharacterSpansOf(b, &sb)) return 3;
  if (!sa.comparable || !sb.comparable) return 0;
  return RiCompareCharacterSpanSets(sa, sb, score);
}

void RiCharacterOptions(const PlateCharacter* c, int32_t* best_confidence, char* second_symbol,
                        int32_t* second_confidence) {
  const int32_t n = SgCandidateCount(c->character);
  for (int32_t i = 0; i < n; ++i) {
    const SgCandidate* option = SgGetCandidate(c->character, i);
    if (option->symbol == c->symbol) {
      if (option->score > *best_confidence) *best_confidence = option->score;
    } else if (option->score > *second_confidence) {
      *second_symbol = option->symbol;
      *second_confidence = option->score;
    }
  }
}

void RiBuildArea(RecognitionPass* pass, int32_t pass_index, int32_t candidate_index, RecognitionCandidate* c,
                 RecognitionArea* area, const RecognitionContext* context) {
  area->image_index = pass->image_index;
  area->pass_index = pass_index;
  area->candidate_index = candidate_index;
  area->box = c->box;
  area->quad = c->quad;
  area->confidence = c->area_confidence;
  area->segment_confidence = c->segment_confidence;
  area->reading_count = 0;
  area->readings = nullptr;

  const SyntaxResultEntry* best = nullptr;
  int32_t hit = -1;
  RiSelectBestReading(nullptr, 0, c->graph, &best, &hit);
  if (!best) return;
  std::unique_ptr<EntryOrder> order;
  try {
    order = std::make_unique<EntryOrder>(c->graph);
  } catch (...) {
    order.reset();  // short of memory: a scan per reading gives the same readings
  }
  area->readings = static_cast<PlateReading*>(std::calloc(kRiMaxReadings, sizeof(PlateReading)));
  const SyntaxResultEntry** taken =
      static_cast<const SyntaxResultEntry**>(std::calloc(kRiMaxReadings, sizeof(SyntaxResultEntry*)));
  if (!area->readings || !taken) {
    std::free(area->readings);
    std::free(taken);
    area->readings = nullptr;
    return;
  }
  const int32_t limit = context->reject_confidence > 0 ? context->reject_confidence : 0;
  int32_t taken_count = 0;
  while (best && area->reading_count < kRiMaxReadings && best->score1 > limit) {
    PlateReading& r = area->readings[area->reading_count];
    std::memset(&r, 0, sizeof r);
    const SgSyntaxHit* h = HitAt(c->graph, hit);
    r.entry = best;
    r.hit_index = hit;
    r.path = h->path;
    r.table_country = h->country;
    r.candidate = c;
    if (RiRegistrationText(best, &r.text) != 0) break;
    r.symbols = static_cast<char*>(std::calloc(best->ordered_count + 1, 1));
    if (!r.symbols || RiReadingPositions(c, best, hit, &r) != 0) {
      RiFreeReading(&r);
      break;
    }
    for (int32_t i = 0; i < r.position_count; ++i) r.symbols[i] = r.characters[i].symbol;
    r.confidence = best->score1;
    if (context->detect_smear != 0 && c->graph->bright_bar) r.confidence /= 2;
    r.country = best->country;
    r.fine_quad = MappedBox(c, best->top, best->left, best->bottom, best->right);
    ImQuadrangle q = r.fine_quad;
    ImQuadDivide(&q, 100);
    r.location = ClippedBox(q, *pass->source8);
    ImQuadClip(&q, *pass->source8);
    r.quad = q;
    {
      int32_t top, left, bottom, right;
      RiCharactersBox(&r, &top, &left, &bottom, &right);
      RiPlateFrameBox(c->graph, &top, &left, &bottom, &right);
      ImQuadrangle plate = MappedBox(c, top, left, bottom, right);
      ImQuadDivide(&plate, 100);
      r.plate_location = ClippedBox(plate, *pass->source8);
    }
    r.char_height = c->graph->line_height;
    RiMeanCharWidth(&r);
    ++area->reading_count;
    taken[taken_count++] = best;
    if (order) order->Next(taken, taken_count, &best, &hit);
    else RiSelectBestReading(taken, taken_count, c->graph, &best, &hit);
  }
  std::free(taken);

  for (int32_t i = 0; i < area->reading_count; ++i) {
    PlateReading& r = area->readings[i];
    const RiModelTable* table = context->model_table;
    if (table && r.table_country >= 0 && r.table_country < table->country_count &&
        table->special_symbol_tests[r.table_country] != 0 && !Generic(r.country))
      RiCheckSeparators(&r);
  }
  if (area->reading_count == 0) {
    std::free(area->readings);
    area->readings = nullptr;
    return;
  }
  RiRankReadings(area, context);
  RiHalveFloridaTie(area);
  RiDropWeakReadings(limit, area);
}
