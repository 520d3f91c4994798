// The built-in bitmap fonts and the text renderer over them.
#include <cstdlib>
#include <cstring>

#include "im_draw.h"

namespace {

// Turns text into a grey 8-bit image using fixed glyph tables, black ink on white. ImRenderText
// splits the text into cleaned lines, measures them to size the image, draws each line at its
// aligned offset and frees the lines. Measuring and drawing step through glyphs by the same
// advance, so a change to one must be made in the other. Fonts are static tables, and characters
// reach them through a lookup built on first use.
struct ImFontData {
  int32_t rows, cell_width, baseline;
  int32_t widths[kImFontCharacters];
  const char* cells[kImFontCharacters];
};

#include "im_font_data.inc"

const ImFontData* const kFonts[kImFontCount] = {&kImFont0, &kImFont1, &kImFont2, &kImFont3, &kImFont4, &kImFont5};

struct IndexTable {
  int8_t index[256];
  IndexTable() {
    // Filling with -1 bytes makes every entry read as missing until the loop sets it.
    std::memset(index, -1, sizeof index);
    // The cast keeps the subscript non-negative where char is signed. 'A' stands at position 10 in
    // the set, so index['A'] becomes 10.
    for (int k = 0; k < kImFontCharacters; ++k) index[static_cast<unsigned char>(kImFontCharacterSet[k])] = static_cast<int8_t>(k);
  }
};

const IndexTable& Indices() {
  static const IndexTable table;
  return table;
}

// Glyph of a character of the set (lines hold nothing else); a missing one reads as '#'.
ImGlyph GlyphOf(int font, char c) {
  ImGlyph g{};
  int index = ImFontIndex(static_cast<unsigned char>(c));
  if (index < 0) index = ImFontIndex('#');
  ImFontGlyph(font, index, &g);
  return g;
}

}  // namespace

// The order here is the order of widths and cells in each font, so moving a character means moving
// its entries in all the font tables.
const char kImFontCharacterSet[kImFontCharacters + 1] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";

int ImFontIndex(unsigned char c) { return Indices().index[c]; }

// On failure *out stays untouched. On success its cells point into the static font data and must
// not be freed.
bool ImFontGlyph(int font, int index, ImGlyph* out) {
  if (font < 0 || font >= kImFontCount || index < 0 || index >= kImFontCharacters || !out) return false;
  const ImFontData& f = *kFonts[font];
  *out = {f.rows, f.widths[index], f.cell_width, f.baseline, f.cells[index]};
  return true;
}

// Count is 0 for null or empty text and -1 when memory runs out. Otherwise the caller releases the
// lines with ImFreeTextLines. A trailing newline yields a last empty line: "a\n" gives "a" and "".
ImTextLines ImSplitTextLines(const char* text, int single_line) {
  ImTextLines result{0, nullptr};
  if (!text || !*text) return result;
  int32_t count = 1;
  if (!single_line)
    for (const char* p = text; *p; ++p) count += *p == '\n';
  // Zeroed pointers let ImFreeTextLines clean up after a failure partway through.
  result.lines = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
  if (!result.lines) return ImTextLines{-1, nullptr};
  result.count = count;
  const char* p = text;
  for (int32_t k = 0; k < count; ++k) {
    const char* end = p;
    size_t length = 0;
    // This count must match what the copy loop writes, four bytes for a tab and one for anything
    // else.
    for (; *end && (single_line || *end != '\n'); ++end) length += *end == '\t' ? 4 : 1;
    char* line = static_cast<char*>(std::malloc(length + 1));
    if (!line) {
      ImFreeTextLines(&result);
      return ImTextLines{-1, nullptr};
    }
    char* o = line;
    for (const char* q = p; q < end; ++q) {
      const unsigned char c = static_cast<unsigned char>(*q);
      if (c == '\t') {
        std::memset(o, ' ', 4);
        o += 4;
      } else if (c == '\n') {
        *o++ = ' ';
      } else {
        *o++ = (c >= 32 && c <= 126) ? static_cast<char>(c) : '#';
      }
    }
    *o = '\0';
    result.lines[k] = line;
    // Skips the newline but stays on the terminator.
    p = *end ? end + 1 : end;
  }
  return result;
}

void ImFreeTextLines(ImTextLines* lines) {
  if (!lines || !lines->lines) return;
  for (int32_t k = 0; k < lines->count; ++k) std::free(lines->lines[k]);
  std::free(lines->lines);
  lines->lines = nullptr;
  lines->count = 0;
}

void ImMeasureTextLine(int font, const char* line, int proportional, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  if (!line || !*line || font < 0 || font >= kImFontCount) return;
  // Starting at -1 cancels the gap after the last glyph: widths 5 and 3 give -1 + 6 + 4 = 9. An
  // empty line has already returned 0 by 0, so it takes no height.
  int32_t w = -1;
  for (const char* p = line; *p; ++p) {
    const ImGlyph g = GlyphOf(font, *p);
    w += (proportional ? g.width : g.cell_width) + 1;
  }
  *width = w;
  *height = kFonts[font]->rows;
}

void ImMeasureText(char* const* lines, int32_t count, int font, int proportional, int32_t* height, int32_t* width) {
  *height = 0;
  *width = 0;
  for (int32_t k = 0; k < count; ++k) {
    int32_t w, h;
    ImMeasureTextLine(font, lines[k], proportional, &w, &h);
    *height += h;
    if (w > *width) *width = w;
  }
}

void ImDrawTextLine(int font, const char* line, const ImageArray& target, int32_t top, int32_t left,
                    int proportional) {
  if (!line || font < 0 || font >= kImFontCount || !ImArrayValid(target) || target.kind != 1) return;
  // 64-bit positions keep long lines from overflowing before they are clipped.
  int64_t x = left;
  for (const char* p = line; *p; ++p) {
    const ImGlyph g = GlyphOf(font, *p);
    // Fixed cells centre the glyph: a width of 4 in a cell of 7 starts 1 column in.
    const int64_t start = proportional ? x : x + (g.cell_width - g.width) / 2;
    for (int32_t r = 0; r < g.rows; ++r) {
      const int64_t row = int64_t{top} + r;
      if (row < 0 || row >= target.height) continue;
      const char* cells = g.cells + static_cast<int64_t>(r) * g.width;
      for (int32_t c = 0; c < g.width; ++c) {
        const int64_t col = start + c;
        if (cells[c] == '*' && col >= 0 && col < target.width) target.grey8[row][col] = 0;
      }
    }
    x += (proportional ? g.width : g.cell_width) + 1;
  }
}

ImageArray ImRenderText(const char* text, int font, int flags) {
  if (font < 0 || font >= kImFontCount) return kImInvalidArray;
  ImTextLines lines = ImSplitTextLines(text, flags & kImTextSingleLine);
  if (lines.count <= 0) return kImInvalidArray;
  const int proportional = (flags & kImTextFixedCells) ? 0 : 1;
  const int32_t step = proportional ? 1 : kFonts[font]->cell_width + 1;
  int32_t height, width;
  ImMeasureText(lines.lines, lines.count, font, proportional, &height, &width);
  ImageArray out = height > 0 && width > 0 ? ImCreateArray(height, width, 1) : kImInvalidArray;
  if (ImArrayValid(out)) {
    // One fill covers the whole image, which relies on the rows being contiguous.
    std::memset(out.grey8[0], 255, static_cast<size_t>(height) * width);
    int32_t top = 0;
    for (int32_t k = 0; k < lines.count; ++k) {
      int32_t w, h;
      ImMeasureTextLine(font, lines.lines[k], proportional, &w, &h);
      int32_t offset = 0;
      // Rounding down to a multiple of step keeps fixed cells aligned across lines: with step 8,
      // width 79 and w 39, 20 becomes 16. Centring wins over right alignment.
      if ((flags & kImTextCentre) == kImTextCentre) offset = (width - w) / 2 / step * step;
      else if (flags & kImTextRight) offset = width - w;
      ImDrawTextLine(font, lines.lines[k], out, top, offset, proportional);
      top += h;
    }
  }
  ImFreeTextLines(&lines);
  return out;
}
