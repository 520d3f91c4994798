// Character geometry checks of the reference generation: the candidate's characters
// are laid out as a model of the plate in 1/100 mm, the scales between image and
// model are measured, and the syntax row's flags choose the checks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "syntax_check.h"

// Lays a candidate's characters out as lines of model coordinates for one syntax row, compares
// them with the measured boxes, and either rejects the reading or lowers confidences and replaces
// symbols. Building the lines must come first: it fills the caller's line array and yields the
// line count that the later loops depend on. The scales measured from those lines then convert box
// distances into model units for the checks that the row's flags select. The checks share the line
// array, so a mark or penalty set by an earlier one is seen by those after it. These constants
// apply when the description brings no variant of its own.
const CmGeometryVariant kCmReferenceGeometry = {
    .centre_tolerance = 700,
    .alignment_tolerance = 900,
    .spacing_tolerance = 900,
    .line_end_symbol = '8',
    .scale_skip = "1",
    .scale_fallback = "1",
    .narrow_symbols = "1",
    .tall_symbols = "1",
    .rigid_symbols = "1",
    .wide_rule = CmWideRule::kReject,
    .capped_wide_symbols = "",
    .alignment_flag = kGeoSpacing,
    .pair_rule = CmPairRule::kPenalise,
    .strict_rows = 0,
    .skipped_symbols = "",
    .no_alignment = 0,
    .no_tall_mark = 0,
    .one_line = 0,
    .blank_breaks = 0,
    .pair_scale = 0,
    .line_end_whole = 0,
};

namespace {

// The test of c is needed because strchr also finds the terminating null, so a null character
// would otherwise belong to every set. A null set counts as empty.
bool OneOf(char c, const char* set) { return c && set && std::strchr(set, c); }

// The table must end with a row whose character is 0. That row's values serve as the default for
// an unlisted symbol, so a caller that needs a real entry has to compare the returned character
// itself.
const CmGeometryRow& GeometryOf(const CmModuleDesc& desc, int32_t row, char symbol) {
  const CmGeometryRow* g = desc.syntax.rows[row].geometry;
  // Both sides are reduced to 0..255, so a symbol above 127 matches whether char is signed or not:
  // -60 becomes 196 on either side.
  const int32_t code = static_cast<unsigned char>(symbol);
  while (g->character != 0 && (g->character & 0xFF) != code) ++g;
  return *g;
}

// Box units to model units at a scale of box units per millimetre.
int32_t ToModel(int64_t v, int32_t scale) { return scale < 1 ? 0 : static_cast<int32_t>(v * 100 / scale); }

// Reorders the caller's array and needs at least one value. With an even count it takes the upper
// of the two middle values: 78, 80, 84, 90 gives 84.
int32_t Median(int32_t* values, int n) {
  std::sort(values, values + n);
  return values[n / 2];
}

int32_t Centre(const CmCharBox& b) { return (b.left + b.right) / 2; }

// Works on a line array owned by the caller, for one row of the description. n stays 0 until the
// result of BuildPlateLines is stored in it, and with n at 0 the loops over lines do nothing. In
// the model coordinates -1 means unknown.
struct Geometry {
  const CmModuleDesc& desc;
  const CmSyntaxCandidate& c;
  int32_t row;
  CmPlateLine* lines;
  const CmGeometryVariant& v;
  int32_t n = 0;

  // k counts from the line's opening item, while boxes are found by list index, hence the offset.
  // Null means the item has no box, which can happen in the middle of a line.
  const CmCharBox* Box(const CmPlateLine& line, int32_t k) const { return CmItemBox(c, line.first + k); }
  int32_t Width(char s) const { return GeometryOf(desc, row, s).width; }
  int32_t Height(char s) const { return GeometryOf(desc, row, s).height; }

  // 0 when the candidate cannot be laid out for this row.
  int32_t BuildPlateLines(int32_t max_lines) {
    int32_t tops[kCmMaxLines][kCmLineItems], bottoms[kCmMaxLines][kCmLineItems], samples[kCmMaxLines] = {};
    bool opened[kCmMaxLines] = {};
    // current is -1 while no line is open; breaks counts the separators so far and so is also the
    // index of the line that opens next.
    int32_t current = -1, breaks = 0;
    const int32_t items = std::min<int32_t>(c.list_count, CM_SYNTAX_MAX_LIST);
    for (int32_t i = 0; i < items; ++i) {
      const CmCharBox* box = CmItemBox(c, i);
      const char symbol = CmItemSymbol(c, i);
      // Without a box '/' separates lines; with one it is laid out like any other character.
      if (!box && symbol == '/') {
        current = -1;
        ++breaks;
        continue;
      }
      if (box && current < 0) {
        // Tested before lines[breaks] is touched, as max_lines is also the bound of the arrays.
        if (breaks >= max_lines) return 0;
        if (breaks > 0 && !opened[breaks - 1]) return 0;  // a line without a boxed character
        CmPlateLine& line = lines[breaks];
        line.left = line.right = box->left;
        line.first = i;
        line.count = 0;
        int32_t* m = line.model[0];
        const int32_t w = Width(symbol), h = Height(symbol);
        // A model entry holds left, right, top and bottom. The opening character starts at 0, so
        // horizontal model coordinates are relative to their own line and cannot be compared
        // between lines.
        m[0] = w == -1 ? -1 : 0;
        m[1] = w;
        const int32_t previous_bottom = breaks > 0 ? lines[breaks - 1].model[0][3] : 0;
        const int32_t gap = breaks > 0 ? Height('/') : 0;
        // The height of '/' is used as the distance between lines: with a first line of 0..7500
        // and a distance of 1000, the second starts at 8500. An unknown distance or previous
        // bottom makes this top unknown too.
        m[2] = breaks == 0 ? 0 : (gap == -1 || previous_bottom == -1 ? -1 : gap + previous_bottom);
        m[3] = m[2] == -1 || h == -1 ? -1 : m[2] + h;
        // Top and bottom are known together or not at all, so a later difference cannot mix a real
        // coordinate with -1.
        if (m[3] == -1) m[2] = -1;
        opened[breaks] = true;
        current = breaks;
      } else if (current >= 0) {
        CmPlateLine& line = lines[current];
        const int32_t k = line.count;
        if (k >= kCmLineItems) return 0;
        // k is at least 1 here, because the opening item has already raised the count.
        const int32_t* prev = line.model[k - 1];
        const int32_t after = GeometryOf(desc, row, CmItemSymbol(c, i - 1)).gap_after;
        const int32_t before = GeometryOf(desc, row, symbol).gap_before;
        const int32_t w = Width(symbol);
        int32_t* m = line.model[k];
        // One unknown value makes the rest of the line unknown, since each item is placed from the
        // right end of the one before it.
        if (prev[1] == -1 || after == -1 || before == -1 || w == -1) {
          m[0] = m[1] = -1;
        } else {
          // With a previous right end of 4500, gaps of 500 and 500 and a width of 4500, the
          // character spans 5500..10000.
          m[0] = prev[1] + after + before;
          m[1] = m[0] + w;
        }
        // The whole line keeps the vertical extent of its opening character, whatever the heights
        // of the others.
        m[2] = prev[2];
        m[3] = prev[3];
      } else {
        continue;  // unboxed items before a line opens belong to none
      }
      CmPlateLine& line = lines[current];
      const int32_t k = line.count;
      if (box) {
        line.right = box->right;
        // Remembers the last boxed item, so that unboxed ones after it can be cut off below.
        line.last = i;
        tops[current][samples[current]] = box->top;
        bottoms[current][samples[current]] = box->bottom;
        ++samples[current];
        line.confidence[k] = c.positions[c.list[i]].confidence;
      } else {
        // An item without a box keeps its place in the model, but gives no edge sample and has no
        // confidence.
        line.confidence[k] = -1;
      }
      line.symbol[k] = symbol;
      line.count += 1;
    }
    const int32_t count = breaks + 1;
    // Must precede the loop: separators with no boxed character after them can push count beyond
    // the size of opened.
    if (count > max_lines) return 0;
    for (int32_t l = 0; l < count; ++l) {
      if (!opened[l]) return 0;
      // Trims trailing unboxed items. As a line also opens on a boxed one, both its ends have
      // boxes, which the centre and line-end checks rely on.
      lines[l].count = lines[l].last - lines[l].first + 1;
      // The median keeps a single misplaced box from shifting the line's edge.
      lines[l].top = Median(tops[l], samples[l]);
      lines[l].bottom = Median(bottoms[l], samples[l]);
    }
    return count;
  }

  // Takes the median of the whole plate's ratio and one ratio per line. The result is box units
  // per millimetre: 6000 box units over a model height of 7500 give 80. A model height that is
  // unknown or not positive contributes 0 to the median.
  int32_t MeasureVerticalScale() const {
    int32_t values[kCmMaxLines + 1];
    auto ratio = [](int64_t measured, int64_t model) {
      return model > 0 ? static_cast<int32_t>(measured * 100 / model) : 0;
    };
    values[0] = ratio(lines[n - 1].bottom - lines[0].top, lines[n - 1].model[0][3] - lines[0].model[0][2]);
    for (int32_t l = 0; l < n; ++l)
      values[l + 1] = ratio(lines[l].bottom - lines[l].top, lines[l].model[0][3] - lines[l].model[0][2]);
    return Median(values, n + 1);
  }

  // The median of box width over model width per character, or -1 when no character has a usable
  // width.
  int32_t MeasureHorizontalScale() const {
    int32_t values[kCmMaxLines * kCmLineItems];
    int count = 0;
    auto add = [&](const CmCharBox& b, char s) {
      const int32_t w = Width(s);
      if (w > 0) values[count++] = static_cast<int32_t>(static_cast<int64_t>(b.right - b.left) * 100 / w);
    };
    for (int32_t l = 0; l < n; ++l) {
      const CmPlateLine& line = lines[l];
      for (int32_t k = 0; k < line.count; ++k)
        if (const CmCharBox* b = Box(line, k); b && !OneOf(line.symbol[k], v.scale_skip)) add(*b, line.symbol[k]);
      // Symbols left out above are let in when fewer than three samples exist, and then just those
      // in the fallback set. The count runs across lines, so a well-filled first line keeps them
      // out of the second.
      if (count < 3)
        for (int32_t k = 0; k < line.count; ++k)
          if (const CmCharBox* b = Box(line, k);
              b && OneOf(line.symbol[k], v.scale_skip) && OneOf(line.symbol[k], v.scale_fallback))
            add(*b, line.symbol[k]);
    }
    return count ? Median(values, count) : -1;
  }

  // The older generation's scales: the whole plate's height over the model's, and the
  // median over every pair of boxed characters of a line of their spans (outer, right ends,
  // left ends) over the model's spans, which no single narrow box can pull off.
  int32_t MeasurePairVerticalScale() const {
    const int64_t model = lines[n - 1].model[0][3] - lines[0].model[0][2];
    return model > 0 ? static_cast<int32_t>((lines[n - 1].bottom - lines[0].top) * int64_t{100} / model) : 0;
  }

  int32_t MeasurePairHorizontalScale() const {
    // Room for three spans from each pair, a character paired with itself included. Four boxed
    // characters yield 4 own widths and 6 x 3 pair spans, 22 values in all.
    int32_t values[kCmMaxLines * kCmLineItems * (kCmLineItems + 1) * 3 / 2];
    int count = 0;
    auto add = [&](int64_t measured, int64_t model) {
      if (model > 0) values[count++] = static_cast<int32_t>(measured * 100 / model);
    };
    for (int32_t l = 0; l < n; ++l) {
      const CmPlateLine& line = lines[l];
      for (int32_t i = 0; i < line.count; ++i) {
        const CmCharBox* a = Box(line, i);
        if (!a) continue;
        for (int32_t j = i; j < line.count; ++j) {
          const CmCharBox* b = Box(line, j);
          if (!b) continue;
          // When both ends are unknown their difference is 0, which add drops, so the -1 marks do
          // not enter the median.
          add(b->right - a->left, line.model[j][1] - line.model[i][0]);
          if (j == i) continue;
          add(b->right - a->right, line.model[j][1] - line.model[i][1]);
          add(b->left - a->left, line.model[j][0] - line.model[i][0]);
        }
      }
    }
    return count ? Median(values, count) : 0;
  }

  // Lowers boxed characters, but the clamp covers all items: even a penalty of 0 turns the -1 of
  // an unboxed item into 0.
  void Penalise(int32_t penalty) {
    for (int32_t l = 0; l < n; ++l) {
      CmPlateLine& line = lines[l];
      for (int32_t k = 0; k < line.count; ++k) {
        if (Box(line, k)) line.confidence[k] -= penalty;
        if (line.confidence[k] < 0) line.confidence[k] = 0;
      }
    }
  }

  // Costs each character 50 for every requested edge that is uncertain, 100 for both. It does not
  // reject.
  int CheckPlateEdges(const CmPlateArea& area, int32_t flags) {
    int32_t penalty = 0;
    if ((flags & kGeoLeftEdge) && area.left_edge_confidence < 900) penalty += 50;
    if ((flags & kGeoRightEdge) && area.right_edge_confidence < 900) penalty += 50;
    Penalise(penalty);
    return 1;
  }

  // Compares in box units, so no scale is needed. A character may stick out of the line's median
  // band as long as its middle stays inside, limits included.
  int CheckVerticalWindow() const {
    for (int32_t l = 0; l < n; ++l) {
      const CmPlateLine& line = lines[l];
      for (int32_t k = 0; k < line.count; ++k) {
        const CmCharBox* b = Box(line, k);
        if (!b) continue;
        const int32_t middle = (b->top + b->bottom) / 2;
        if (middle < line.top || middle > line.bottom) return 0;
      }
    }
    return 1;
  }

  // Replaces far too wide characters by '#', and caps or rejects the moderately misfitting ones
  // according to the wide rule.
  int MarkWideCharacters(int32_t scale) {
    // Collected instead of returned at once, so the characters after a failing one still get their
    // marks.
    bool failed = false;
    // A width is judged up to the box error, as every other width of the framework: on a
    // small plate a pixel of blur is more than the whole tolerance of a narrow character.
    const int64_t error = ToModel(CmBoxError(c), scale);
    // The difference from the model width may run from minus a third of it up to high, apart from
    // the box error. With w = 4500 and high = w / 2 that is -1500..2250, a width of 3000..6750.
    auto within = [&](int32_t m, int32_t w, int32_t high) {
      return CmWithinBoxError(m, error, w / (-3), high, [w](int64_t x) { return x - w; });
    };
    for (int32_t l = 0; l < n; ++l) {
      CmPlateLine& line = lines[l];
      for (int32_t k = 0; k < line.count; ++k) {
        const CmCharBox* b = Box(line, k);
        if (!b || OneOf(line.symbol[k], v.skipped_symbols)) continue;
        const char s = line.symbol[k];
        const int32_t w = Width(s);
        const int32_t m = ToModel(b->right - b->left, scale);
        const bool narrow = OneOf(s, v.narrow_symbols);
        if (m > 2 * w) {
          // Narrow symbols are tolerated up to four times their width, as a small absolute error
          // is a large share of it: at w = 1000, 4000 is still accepted while a normal symbol is
          // marked above 2000.
          if (!(narrow && m <= 4 * w)) {
            line.symbol[k] = '#';
            line.confidence[k] = 0;
          }
        } else if (narrow) {
          continue;
        } else if (v.wide_rule == CmWideRule::kCap && OneOf(s, v.capped_wide_symbols)) {
          if (!within(m, w, 3 * w / 4)) line.confidence[k] = std::min(line.confidence[k], 650);
        } else if (!within(m, w, w / 2)) {
          if (v.wide_rule == CmWideRule::kCap)
            line.confidence[k] = std::min(line.confidence[k], 500);
          else
            failed = true;
        }
      }
    }
    return failed ? 0 : 1;
  }

  // Marks a tall end character; false when the scan from that end stops here.
  bool MarkTall(CmPlateLine& line, int32_t k, int32_t scale) {
    const CmCharBox* b = Box(line, k);
    const char s = line.symbol[k];
    const int32_t h = ToModel(static_cast<int64_t>(b->bottom) - b->top + 1, scale);
    const int32_t height = Height(s);
    // Reads the candidate's original confidence, so penalties and caps already applied to the line
    // do not make a character count as doubtful.
    const int32_t confidence = c.positions[c.list[line.first + k]].confidence;
    // More than a fifth too tall: with a height of 7500 the excess must be above 1500. A confident
    // character outside the tall set is left alone whatever its height.
    if ((OneOf(s, v.tall_symbols) || confidence < 650) && h - height > height / 5) {
      line.confidence[k] = std::min(line.confidence[k], 500);
      if (!v.no_tall_mark) line.symbol[k] = '!';
      return true;
    }
    return false;
  }

  // Scans inwards from both ends and stops at the first boxed character of acceptable height, so a
  // tall one behind it stays unmarked. Unboxed items are passed over. It marks but does not
  // reject.
  int MarkTallEndCharacters(int32_t scale) {
    for (int32_t l = 0; l < n; ++l) {
      CmPlateLine& line = lines[l];
      for (int32_t k = 0; k < line.count; ++k)
        if (Box(line, k) && !MarkTall(line, k, scale)) break;
      for (int32_t k = line.count - 1; k >= 0; --k)
        if (Box(line, k) && !MarkTall(line, k, scale)) break;
    }
    return 1;
  }

  // The result is an absolute image position in model units, not a place in the line's model, so
  // it is useful for differences between lines.
  int32_t ModelCentre(const CmPlateLine& line, int32_t k, int32_t scale) const {
    const CmCharBox* b = Box(line, k);
    return b ? ToModel(Centre(*b), scale) : 0;
  }

  // A line's centre is the mean of its first and last characters' centres, compared with the line
  // above. At a tolerance of 700, centres of 25000 and 25700 pass and 25701 fails.
  int CheckLineCentres(int32_t tolerance, int32_t scale) const {
    if (n < 2) return 1;
    int32_t previous = 0;
    for (int32_t l = 0; l < n; ++l) {
      const CmPlateLine& line = lines[l];
      const int32_t centre =
          (ModelCentre(line, 0, scale) + ModelCentre(line, line.count - 1, scale)) / 2;
      if (l > 0 && (centre - previous < -tolerance || centre - previous > tolerance)) return 0;
      previous = centre;
    }
    return 1;
  }

  // Neighbouring lines must agree at one end at least, or one must reach past the other on both
  // sides.
  int CheckLineEnds(int32_t scale) const {
    if (n < 2) return 1;
    const int32_t t = v.line_end_whole ? Width(v.line_end_symbol) : Width(v.line_end_symbol) / 3;
    for (int32_t l = 1; l < n; ++l) {
      const CmPlateLine& upper = lines[l - 1];
      const CmPlateLine& lower = lines[l];
      const int32_t dl = ModelCentre(upper, 0, scale) - ModelCentre(lower, 0, scale);
      const int32_t dr = ModelCentre(upper, upper.count - 1, scale) - ModelCentre(lower, lower.count - 1, scale);
      const bool left_agrees = -t < dl && dl < t;
      const bool right_agrees = -t < dr && dr < t;
      if (left_agrees || right_agrees) continue;
      // Opposite signs mean that one line encloses the other. With t = 1500, dl = -2000 and dr =
      // 1800 pass, while dl = 2000 and dr = 2500 show a sideways shift and fail.
      if (!((dl < 0 && dr > 0) || (dl >= 0 && dr < 0))) return 0;
    }
    return 1;
  }

  // Compares the distance between line middles with the model's. Lines at 0..6000 and 6800..12800
  // with a scale of 80 measure 8500, which matches model lines at 0..7500 and 8500..16000. A
  // single line passes.
  int CheckLineAlignment(int32_t scale, int32_t tolerance) const {
    int result = 1;
    for (int32_t l = 1; l < n; ++l) {
      const CmPlateLine& p = lines[l - 1];
      const CmPlateLine& i = lines[l];
      const int64_t measured =
          scale < 1 ? 0 : (static_cast<int64_t>(i.top + i.bottom) - (p.top + p.bottom)) * 100 / scale / 2;
      const int64_t model = ((i.model[0][2] + i.model[0][3]) - (p.model[0][2] + p.model[0][3])) / 2;
      const int64_t d = measured - model;
      if (d < -tolerance || d > tolerance) result = 0;
    }
    return result;
  }

  // Compares centre distances of neighbouring boxed characters with the model; the variant decides
  // whether a misfit rejects or costs confidence.
  int CheckCharacterSpacing(int32_t scale, int32_t tolerance) {
    if (c.list_count < 1) return 1;
    // Shares 1000 among the listed items, 125 for eight of them; the test above keeps the divisor
    // positive.
    const int32_t penalty = 1000 / c.list_count;
    int result = 1;
    for (int32_t l = 0; l < n; ++l) {
      CmPlateLine& line = lines[l];
      int32_t prev = 0;
      // The first paired item: boxed and not skipped.
      while (prev < line.count && (!Box(line, prev) || OneOf(line.symbol[prev], v.skipped_symbols))) ++prev;
      for (int32_t k = prev + 1; k < line.count; ++k) {
        const CmCharBox* b = Box(line, k);
        if (!b || OneOf(line.symbol[k], v.skipped_symbols)) continue;
        // Unboxed or skipped items between the two are bridged: their space is contained in the
        // model distance as well.
        const int32_t measured = ToModel(Centre(*b) - Centre(*Box(line, prev)), scale);
        const int32_t model = ((line.model[k][0] + line.model[k][1]) - (line.model[prev][0] + line.model[prev][1])) / 2;
        const int32_t d = measured - model;
        if (d < -tolerance || d > tolerance) {
          // Rows below strict_rows reject beyond one and a half tolerances, 1350 for 900, whatever
          // the pair rule says.
          if (row < v.strict_rows && (d < -3 * tolerance / 2 || d > 3 * tolerance / 2)) result = 0;
          if (v.pair_rule == CmPairRule::kRejectAny) {
            result = 0;
          } else if (v.pair_rule == CmPairRule::kGraded) {
            const int64_t magnitude = d < 0 ? -static_cast<int64_t>(d) : d;
            // Divides before multiplying, so the penalty grows in steps of 100 per whole
            // tolerance: a deviation of 2000 at 900 costs 200.
            const int32_t graded = static_cast<int32_t>(tolerance > 0 ? magnitude / tolerance * 100 : 0);
            line.confidence[prev] = std::max(line.confidence[prev] - graded, 0);
            line.confidence[k] = std::max(line.confidence[k] - graded, 0);
          } else if (OneOf(line.symbol[prev], v.rigid_symbols) || OneOf(line.symbol[k], v.rigid_symbols)) {
            result = 0;
          } else {
            // Both partners pay, so a character displaced against both neighbours is charged
            // twice.
            line.confidence[prev] = std::max(line.confidence[prev] - penalty, 0);
            line.confidence[k] = std::max(line.confidence[k] - penalty, 0);
          }
        }
        // Moves on after a misfit too, so each distance is judged on its own and errors do not add
        // up along the line.
        prev = k;
      }
    }
    return result;
  }

  // The centre span of the line with most boxed characters over its model span, or -1
  // when no line has two boxed characters.
  int32_t MeasurePitchScale() const {
    int64_t measured = 0, model = 0;
    int32_t most = 1;
    for (int32_t l = 0; l < n; ++l) {
      const CmPlateLine& line = lines[l];
      int32_t first = -1, last = -1, boxed = 0;
      for (int32_t k = 0; k < line.count; ++k) {
        if (!Box(line, k) || OneOf(line.symbol[k], v.skipped_symbols)) continue;
        if (first < 0) first = k;
        last = k;
        ++boxed;
      }
      // most starts at 1, so a line needs two usable characters; on a tie the earlier line stays.
      if (boxed <= most) continue;
      most = boxed;
      measured = int64_t{Centre(*Box(line, last))} - Centre(*Box(line, first));
      model = ((line.model[last][0] + line.model[last][1]) - (line.model[first][0] + line.model[first][1])) / 2;
    }
    return model > 0 && measured > 0 ? static_cast<int32_t>(measured * 100 / model) : -1;
  }

  // Judges single-line plates, and lowers confidence instead of rejecting.
  int CheckPlateWidth(const CmPlateArea& area, int32_t scale) {
    int32_t penalty = 0;
    if (n == 1) {
      const int64_t w = desc.syntax.rows[row].plate_width;
      // The margin is a percentage of the plate width: 15 with both edges certain, 10 with one
      // uncertain, 5 with neither, where the outer characters stand in for the edges.
      int64_t margin = 15, left, right;
      if (area.left_edge_confidence < 900) {
        left = lines[0].left;
        margin = 10;
      } else {
        // Area edges are a hundred times coarser than box coordinates and are brought to box units
        // here.
        left = static_cast<int64_t>(area.left_edge) * 100;
      }
      if (area.right_edge_confidence < 900) {
        right = lines[0].right;
        margin -= 5;
      } else {
        right = static_cast<int64_t>(area.right_edge) * 100;
      }
      // The added 100 is one area unit, so the right edge's own column counts: edges 10 and 529
      // measure 520 units, not 519.
      const int64_t measured = scale < 1 ? 0 : (right - left + 100) * 100 / scale;
      if (measured > w + w * margin / 100) penalty = 200;
    }
    Penalise(penalty);
    return 1;
  }
};

}  // namespace

// An unlisted symbol gets the width of the table's closing row.
int32_t CmGeometryWidth(const CmModuleDesc& desc, int32_t row, char symbol) {
  return GeometryOf(desc, row, symbol).width;
}

// Falls back to the closing row in the same way as the width.
int32_t CmGeometryHeight(const CmModuleDesc& desc, int32_t row, char symbol) {
  return GeometryOf(desc, row, symbol).height;
}

// Returns 1 when the selected checks pass. The lines may hold marks and penalties even after a 0,
// and the line count is left unwritten when the candidate has no area.
int CmCheckPlateGeometry(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t row, CmPlateLine* lines,
                         int32_t* line_count) {
  const CmPlateArea* area = CmCandidateArea(c);
  if (!area) return 0;
  const CmGeometryVariant& v = desc.syntax.geometry_variant ? *desc.syntax.geometry_variant : kCmReferenceGeometry;
  Geometry g{desc, c, row, lines, v};
  // Two lines unless the description says otherwise, capped by the fixed array sizes, so lines
  // needs room for up to kCmMaxLines entries.
  const int32_t max_lines = std::min<int32_t>(desc.syntax.max_lines > 0 ? desc.syntax.max_lines : 2, kCmMaxLines);
  g.n = g.BuildPlateLines(max_lines);
  *line_count = g.n;
  if (g.n == 0) return 0;
  const int32_t vertical = v.pair_scale ? g.MeasurePairVerticalScale() : g.MeasureVerticalScale();
  int32_t horizontal = v.pair_scale ? g.MeasurePairHorizontalScale() : g.MeasureHorizontalScale();
  // With no measurable character width the image is taken to have the same scale in both
  // directions.
  if (horizontal == -1) horizontal = vertical;
  const int32_t flags = desc.syntax.rows[row].flags;
  if ((flags & (kGeoLeftEdge | kGeoRightEdge)) && !g.CheckPlateEdges(*area, flags)) return 0;
  if ((flags & kGeoVerticalWindow) && !g.CheckVerticalWindow()) return 0;
  if ((flags & kGeoWideMark) && !g.MarkWideCharacters(horizontal)) return 0;
  if ((flags & kGeoTallEnds) && !g.MarkTallEndCharacters(vertical)) return 0;
  if ((flags & kGeoCentredLines) && !g.CheckLineCentres(v.centre_tolerance, horizontal)) return 0;
  if ((flags & kGeoLineEnds) && !g.CheckLineEnds(horizontal)) return 0;
  const int32_t alignment_flag = v.alignment_flag ? v.alignment_flag : kGeoSpacing;
  // Lines are aligned against the distance of the table's own '/' row. A table without one
  // gives no line distance: the default character height would put the lower line a whole
  // character below the upper one, beyond the edge of every two-line plate of such a table.
  const bool line_distance = GeometryOf(desc, row, '/').character == '/';
  if (!v.no_alignment && line_distance && (flags & alignment_flag) && !g.CheckLineAlignment(vertical, v.alignment_tolerance)) return 0;
  if (flags & kGeoSpacing) {
    // Saved before the spacing check changes confidences, so that a second try can start afresh.
    CmPlateLine kept[kCmMaxLines];
    std::copy(lines, lines + g.n, kept);
    if (!g.CheckCharacterSpacing(horizontal, v.spacing_tolerance)) {
      const int32_t pitch = v.pitch_scale ? g.MeasurePitchScale() : -1;
      // The second try needs a pitch scale within 15 percent of the width scale: for 80 that is
      // 68..92. A larger difference rejects.
      if (pitch < 1 || std::abs(pitch - horizontal) * 100 > 15 * int64_t{horizontal}) return 0;
      std::copy(kept, kept + g.n, lines);  // the first pass's penalties are not the second's
      if (!g.CheckCharacterSpacing(pitch, v.spacing_tolerance)) return 0;
    }
  }
  if ((flags & kGeoPlateWidth) && !g.CheckPlateWidth(*area, horizontal)) return 0;
  return 1;
}
