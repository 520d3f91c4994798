// Generates the image library's six built-in bitmap fonts from Debian TrueType fonts.
//
//   korvane-fontgen OUTPUT.inc
//
// For each font it renders the 95 characters with FreeType (monochrome, hinted) from a fixed
// list of candidate faces and sizes, keeps the face and size whose capitals, digits and width
// sum come closest to the font's metrics, then fits the glyphs exactly: the digits, the space
// and a few named glyphs get their set widths, no glyph is wider than the cell, one glyph
// fills it, and the widths add up to the set sum. Capitals end on the baseline row.
// The output is deterministic; it is committed as engine/image/im_font_data.inc.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char kCharacterSet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";

struct FontMetrics {
  int rows, cell, baseline;
  int digits[10];
  int space;
  int sum;
  std::map<char, int> fixed;  // further glyphs with a set width
};

const FontMetrics kFontMetrics[6] = {
    {15, 13, 10, {6, 4, 6, 6, 6, 6, 6, 6, 6, 6}, 5, 557, {}},
    {22, 19, 15, {9, 7, 9, 9, 11, 9, 9, 9, 9, 9}, 8, 884, {}},
    {14, 13, 9, {6, 3, 6, 6, 6, 6, 6, 6, 6, 6}, 5, 510, {}},
    {21, 19, 15, {9, 5, 9, 9, 10, 9, 9, 9, 9, 9}, 8, 824, {}},
    {14, 10, 9, {7, 6, 7, 7, 7, 7, 7, 7, 7, 7}, 7, 711, {}},
    {14, 9, 9, {6, 5, 6, 6, 6, 6, 6, 6, 6, 6}, 6, 616, {{'A', 9}, {'B', 7}}},
};

const char* const kFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
};

// A glyph as columns of cells, rows tall; true is ink.
struct Glyph {
  std::vector<std::vector<bool>> columns;
  int width() const { return static_cast<int>(columns.size()); }
};

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Renders one character into `rows` rows with the baseline line below row `baseline`,
// trimmed to its ink columns.
Glyph Render(FT_Face face, char ch, int rows, int baseline) {
  Glyph g;
  if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
    return g;
  const FT_Bitmap& bm = face->glyph->bitmap;
  const int top = baseline + 1 - face->glyph->bitmap_top;
  std::vector<std::vector<bool>> cols(bm.width, std::vector<bool>(rows, false));
  for (unsigned r = 0; r < bm.rows; ++r) {
    int row = top + static_cast<int>(r);
    // Capitals end on the baseline: a tail below it (Q, J) is folded onto the baseline row.
    if (IsCapital(ch) && row > baseline) row = baseline;
    if (row < 0 || row >= rows) continue;
    const unsigned char* line = bm.buffer + static_cast<long>(r) * bm.pitch;
    for (unsigned c = 0; c < bm.width; ++c)
      if (line[c >> 3] & (0x80 >> (c & 7))) cols[c][row] = true;
  }
  size_t first = 0, last = cols.size();
  auto empty = [](const std::vector<bool>& c) { return std::none_of(c.begin(), c.end(), [](bool b) { return b; }); };
  while (first < last && empty(cols[first])) ++first;
  while (last > first && empty(cols[last - 1])) --last;
  g.columns.assign(cols.begin() + static_cast<long>(first), cols.begin() + static_cast<long>(last));
  return g;
}

// One column narrower: the two neighbouring columns that differ least are merged (ink wins).
void Squeeze(Glyph* g) {
  if (g->width() <= 1) return;
  int best = 0, best_diff = 1 << 30;
  for (int k = 0; k + 1 < g->width(); ++k) {
    int diff = 0;
    for (size_t r = 0; r < g->columns[k].size(); ++r) diff += g->columns[k][r] != g->columns[k + 1][r];
    if (diff < best_diff) {
      best_diff = diff;
      best = k;
    }
  }
  for (size_t r = 0; r < g->columns[best].size(); ++r)
    g->columns[best][r] = g->columns[best][r] || g->columns[best + 1][r];
  g->columns.erase(g->columns.begin() + best + 1);
}

// One blank column wider, alternating right and left so the ink stays centred.
void Pad(Glyph* g, int rows) {
  const bool right = g->width() % 2 == 0;
  std::vector<bool> blank(rows, false);
  if (right) g->columns.push_back(blank);
  else g->columns.insert(g->columns.begin(), blank);
}

void Fit(Glyph* g, int width, int rows) {
  while (g->width() > width) Squeeze(g);
  while (g->width() < width) Pad(g, rows);
}

struct Candidate {
  std::string face;
  int ppem = 0;
  long cost = -1;
  std::vector<Glyph> glyphs;
};

long Cost(const FontMetrics& s, const std::vector<Glyph>& glyphs, int cap_rows) {
  long cost = 0, sum = 0;
  for (int k = 0; k < 10; ++k) cost += 8L * std::abs(glyphs[k].width() - s.digits[k]);
  for (size_t k = 0; k < glyphs.size(); ++k) {
    const int w = kCharacterSet[k] == ' ' ? s.space : std::min(glyphs[k].width(), s.cell);
    sum += w;
    if (glyphs[k].width() > s.cell) cost += 4L * (glyphs[k].width() - s.cell);
  }
  cost += std::labs(sum - s.sum);
  // Capitals should take the rows above the baseline, with one row spare for ascenders.
  cost += 30L * std::abs(cap_rows - s.baseline);
  return cost;
}

Candidate Choose(FT_Library lib, const FontMetrics& s) {
  Candidate best;
  for (const char* path : kFaces) {
    FT_Face face;
    if (FT_New_Face(lib, path, 0, &face)) continue;
    for (int ppem = 6; ppem <= 32; ++ppem) {
      if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem))) continue;
      std::vector<Glyph> glyphs;
      for (const char* c = kCharacterSet; *c; ++c) glyphs.push_back(Render(face, *c, s.rows, s.baseline));
      if (FT_Load_Char(face, 'H', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) continue;
      const int cap_rows = static_cast<int>(face->glyph->bitmap.rows);
      const long cost = Cost(s, glyphs, cap_rows);
      if (best.cost < 0 || cost < best.cost) {
        best.face = path;
        best.ppem = ppem;
        best.cost = cost;
        best.glyphs = glyphs;
      }
    }
    FT_Done_Face(face);
  }
  return best;
}

// Fits the widths exactly to the table; returns false when it cannot.
bool Adjust(const FontMetrics& s, std::vector<Glyph>* glyphs) {
  const int n = static_cast<int>(glyphs->size());
  std::vector<bool> fixed(n, false);
  for (int k = 0; k < n; ++k) {
    const char c = kCharacterSet[k];
    int width = -1;
    if (k < 10) width = s.digits[k];
    else if (c == ' ') width = s.space;
    else if (s.fixed.count(c)) width = s.fixed.at(c);
    if (width >= 0) {
      if (c == ' ') (*glyphs)[k].columns.assign(width, std::vector<bool>(s.rows, false));
      Fit(&(*glyphs)[k], width, s.rows);
      fixed[k] = true;
    } else if ((*glyphs)[k].width() > s.cell) {
      Fit(&(*glyphs)[k], s.cell, s.rows);
    }
    if ((*glyphs)[k].width() == 0) Pad(&(*glyphs)[k], s.rows);
  }
  // One glyph fills the cell: the widest free one (W or M in practice).
  int widest = -1, widest_fixed = 0;
  for (int k = 0; k < n; ++k) {
    if (fixed[k]) widest_fixed = std::max(widest_fixed, (*glyphs)[k].width());
    else if (widest < 0 || (*glyphs)[k].width() > (*glyphs)[widest].width()) widest = k;
  }
  if (widest_fixed < s.cell) {
    Fit(&(*glyphs)[widest], s.cell, s.rows);
    fixed[widest] = true;
  }
  auto total = [&] {
    int sum = 0;
    for (const Glyph& g : *glyphs) sum += g.width();
    return sum;
  };
  // Spread the remaining difference one column at a time over the free glyphs, widest first
  // when narrowing and narrowest first when widening.
  for (int guard = 0; total() != s.sum && guard < 10000; ++guard) {
    const bool widen = total() < s.sum;
    int pick = -1;
    for (int k = 0; k < n; ++k) {
      if (fixed[k]) continue;
      const int w = (*glyphs)[k].width();
      if (widen ? w >= s.cell - 1 : w <= 2) continue;
      if (pick < 0 || (widen ? w < (*glyphs)[pick].width() : w > (*glyphs)[pick].width())) pick = k;
    }
    if (pick < 0) return false;
    if (widen) Pad(&(*glyphs)[pick], s.rows);
    else Squeeze(&(*glyphs)[pick]);
  }
  return total() == s.sum;
}

int LowestCapitalInk(const std::vector<Glyph>& glyphs) {
  int lowest = -1;
  for (size_t k = 0; k < glyphs.size(); ++k) {
    if (!IsCapital(kCharacterSet[k])) continue;
    for (const auto& col : glyphs[k].columns)
      for (int r = 0; r < static_cast<int>(col.size()); ++r)
        if (col[r]) lowest = std::max(lowest, r);
  }
  return lowest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.inc\n", argv[0]);
    return 2;
  }
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return 1;
  std::string out =
      "// Generated by tools/fontgen (korvane-fontgen) from Debian TrueType fonts; do not edit.\n"
      "// Per font: rows, cell width, baseline row, 95 glyph widths, 95 glyphs ('*' ink, '.' background).\n";
  for (int f = 0; f < 6; ++f) {
    const FontMetrics& s = kFontMetrics[f];
    Candidate c = Choose(lib, s);
    if (c.cost < 0 || !Adjust(s, &c.glyphs)) {
      std::fprintf(stderr, "font %d: cannot fit the metrics\n", f);
      return 1;
    }
    if (LowestCapitalInk(c.glyphs) != s.baseline) {
      std::fprintf(stderr, "font %d: capitals end on row %d, not %d\n", f, LowestCapitalInk(c.glyphs), s.baseline);
      return 1;
    }
    const char* base = std::strrchr(c.face.c_str(), '/');
    char head[256];
    std::snprintf(head, sizeof head, "// Font %d: %s at %d pixels per em.\nconst ImFontData kImFont%d = {\n    %d, %d, %d,\n    {",
                  f, base ? base + 1 : c.face.c_str(), c.ppem, f, s.rows, s.cell, s.baseline);
    out += head;
    for (size_t k = 0; k < c.glyphs.size(); ++k) out += std::to_string(c.glyphs[k].width()) + (k + 1 < c.glyphs.size() ? ", " : "");
    out += "},\n    {\n";
    for (size_t k = 0; k < c.glyphs.size(); ++k) {
      const char ch = kCharacterSet[k];
      out += "        // ";
      out += ch == '\\' ? std::string("backslash") : std::string(1, ch);
      out += "\n";
      for (int r = 0; r < s.rows; ++r) {
        out += "        \"";
        for (const auto& col : c.glyphs[k].columns) out += col[r] ? '*' : '.';
        out += "\"\n";
      }
      out += "        ,\n";
    }
    out += "    }};\n\n";
  }
  FT_Done_FreeType(lib);
  std::FILE* file = std::fopen(argv[1], "w");
  if (!file) return 1;
  std::fputs(out.c_str(), file);
  return std::fclose(file) == 0 ? 0 : 1;
}
