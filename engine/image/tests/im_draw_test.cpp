/*
 * Checks the text and drawing routines against exact pixels and sizes, working up from glyph
 * tables to laid-out text, blended and mask lines, quadrangle fills and cropping. The glyph data
 * is tested first because the text tests read widths and ink from the same glyph lookup and derive
 * their expected layout from them. Each test builds its own small arrays, so no state or order
 * ties the tests together. Coordinates go in as row before column, and several loops index row 0
 * past its width to walk the whole array, which relies on the rows lying contiguously.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "im_draw.h"
#include "image_test_util.h"

namespace {

// Expected figures for one font. `baseline` is a zero-based row index, `digits` holds the widths
// of '0' to '9' in order, and `sum` adds the widths of all 95 characters, the space included.
struct FontMetrics {
  int rows, cell, baseline;
  int digits[10];
  int space, sum;
};

// Indexed by font number. In font 0, for instance, the digit '1' is 4 columns wide and the other
// digits are 6.
const FontMetrics kMetrics[6] = {
    {15, 13, 10, {6, 4, 6, 6, 6, 6, 6, 6, 6, 6}, 5, 557}, {22, 19, 15, {9, 7, 9, 9, 11, 9, 9, 9, 9, 9}, 8, 884},
    {14, 13, 9, {6, 3, 6, 6, 6, 6, 6, 6, 6, 6}, 5, 510},  {21, 19, 15, {9, 5, 9, 9, 10, 9, 9, 9, 9, 9}, 8, 824},
    {14, 10, 9, {7, 6, 7, 7, 7, 7, 7, 7, 7, 7}, 7, 711},  {14, 9, 9, {6, 5, 6, 6, 6, 6, 6, 6, 6, 6}, 6, 616},
};

// The index runs through digits (0-9), capitals (10-35), small letters (36-61), punctuation
// (62-93) and last the space (94). Other tests depend on these ranges when they pick out digits or
// capitals by index.
TEST(Fonts, CharacterSetOrder) {
  EXPECT_EQ(std::strlen(kImFontCharacterSet), 95u);
  EXPECT_EQ(ImFontIndex('0'), 0);
  EXPECT_EQ(ImFontIndex('A'), 10);
  EXPECT_EQ(ImFontIndex('a'), 36);
  EXPECT_EQ(ImFontIndex('!'), 62);
  EXPECT_EQ(ImFontIndex('~'), 93);
  EXPECT_EQ(ImFontIndex(' '), 94);
  EXPECT_EQ(ImFontIndex(200), -1);
  EXPECT_EQ(ImFontIndex('\n'), -1);
}

TEST(Fonts, EveryFontHasItsMetrics) {
  for (int f = 0; f < 6; ++f) {
    const FontMetrics& m = kMetrics[f];
    int sum = 0, widest = 0, lowest_capital_ink = -1;
    for (int k = 0; k < 95; ++k) {
      ImGlyph g;
      ASSERT_TRUE(ImFontGlyph(f, k, &g));
      EXPECT_EQ(g.rows, m.rows);
      EXPECT_EQ(g.cell_width, m.cell);
      EXPECT_EQ(g.baseline, m.baseline);
      // The cells form one flat row-by-row string, so its length must be rows times width before
      // the loop below may index it; `i / g.width` then gives the row of a cell.
      ASSERT_EQ(std::strlen(g.cells), static_cast<size_t>(g.rows * g.width)) << f << " " << k;
      bool ink = false;
      for (int i = 0; i < g.rows * g.width; ++i) {
        ASSERT_TRUE(g.cells[i] == '*' || g.cells[i] == '.');
        ink |= g.cells[i] == '*';
        if (g.cells[i] == '*' && k >= 10 && k < 36) lowest_capital_ink = std::max(lowest_capital_ink, i / g.width);
      }
      // The space, at index 94, is the one character without ink.
      EXPECT_EQ(ink, k != 94) << "font " << f << " character " << kImFontCharacterSet[k];
      sum += g.width;
      widest = std::max(widest, g.width);
      if (k < 10) {
        EXPECT_EQ(g.width, m.digits[k]) << "font " << f << " digit " << k;
      }
    }
    ImGlyph space;
    ImFontGlyph(f, 94, &space);
    EXPECT_EQ(space.width, m.space) << f;
    EXPECT_EQ(sum, m.sum) << f;
    // The fixed cell is exactly as wide as the font's widest glyph, so no character overflows it.
    EXPECT_EQ(widest, m.cell) << f;
    // The baseline is the lowest row that any capital inks, not the row beneath it.
    EXPECT_EQ(lowest_capital_ink, m.baseline) << f;
  }
  // Font 6 and character 95 are each one past the last valid index.
  ImGlyph g;
  EXPECT_FALSE(ImFontGlyph(6, 0, &g));
  EXPECT_FALSE(ImFontGlyph(0, 95, &g));
}

TEST(Fonts, GlyphsOfOneFontAreDistinct) {
  for (int f = 0; f < 6; ++f) {
    std::set<std::string> seen;
    for (int k = 0; k < 94; ++k) {
      if (kImFontCharacterSet[k] == 'l') continue;  // a plain bar like I in small sans faces
      ImGlyph g;
      ImFontGlyph(f, k, &g);
      EXPECT_TRUE(seen.insert(std::to_string(g.width) + g.cells).second)
          << "font " << f << " character " << kImFontCharacterSet[k];
    }
  }
}

TEST(Text, RenderedSizeFollowsTheGlyphWidths) {
  OwnedArray ab(ImRenderText("AB", 5, 0));
  ASSERT_TRUE(ab.valid());
  // One blank column separates neighbours: the widths of A and B add up to 16, plus 1. With fixed
  // cells of 9 columns it is 2 * 9 + 1 = 19.
  EXPECT_EQ(ab->width, 17);
  EXPECT_EQ(ab->height, 14);
  OwnedArray fixed(ImRenderText("AB", 5, kImTextFixedCells));
  EXPECT_EQ(fixed->width, 19);
  EXPECT_FALSE(ImArrayValid(ImRenderText("", 0, 0)));
  EXPECT_FALSE(ImArrayValid(ImRenderText(nullptr, 0, 0)));
  EXPECT_FALSE(ImArrayValid(ImRenderText("A", 6, 0)));
}

TEST(Text, InkIsBlackOnWhiteWhereTheGlyphSaysSo) {
  OwnedArray a(ImRenderText("A", 2, 0));
  ImGlyph g;
  ImFontGlyph(2, ImFontIndex('A'), &g);
  ASSERT_EQ(a->width, g.width);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.width; ++c) EXPECT_EQ(a->grey8[r][c], g.cells[r * g.width + c] == '*' ? 0 : 255);
}

TEST(Text, LinesStackAndCentre) {
  OwnedArray t(ImRenderText("A\nBB", 0, kImTextCentre));
  ImGlyph a, b;
  ImFontGlyph(0, ImFontIndex('A'), &a);
  ImFontGlyph(0, ImFontIndex('B'), &b);
  const int wide = 2 * b.width + 1;
  ASSERT_EQ(t->width, std::max(wide, a.width));
  // Two lines of 15 rows, with no extra row between them.
  EXPECT_EQ(t->height, 30);
  // The A line starts half the difference to the right: its first ink column.
  OwnedArray alone(ImRenderText("A", 0, 0));
  // Integer division puts an odd spare column on the right of the line.
  const int shift = (t->width - a.width) / 2;
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < a.width; ++c) ASSERT_EQ(t->grey8[r][c + shift], alone->grey8[r][c]);
  OwnedArray right(ImRenderText("A\nBB", 0, kImTextRight));
  // Alignment leaves the overall width unchanged, so the width of the centred text also gives the
  // right-hand shift.
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < a.width; ++c) ASSERT_EQ(right->grey8[r][c + t->width - a.width], alone->grey8[r][c]);
  OwnedArray single(ImRenderText("A\nBB", 0, kImTextSingleLine));
  EXPECT_EQ(single->height, 15);
}

TEST(Text, TabsAreFourSpacesAndOtherBytesAreHashes) {
  // A second argument of 0 splits at newlines; 1, used further down, keeps one line and turns the
  // newline into a space.
  ImTextLines lines = ImSplitTextLines("a\tb\n\xC8x", 0);
  ASSERT_EQ(lines.count, 2);
  EXPECT_STREQ(lines.lines[0], "a    b");
  EXPECT_STREQ(lines.lines[1], "#x");
  ImFreeTextLines(&lines);
  ImTextLines one = ImSplitTextLines("a\nb", 1);
  ASSERT_EQ(one.count, 1);
  EXPECT_STREQ(one.lines[0], "a b");
  ImFreeTextLines(&one);
  OwnedArray tab(ImRenderText("\t", 1, 0));
  // Four spaces of 8 columns each in font 1, with three one-column gaps between them, make 35.
  EXPECT_EQ(tab->width, 4 * 8 + 3);
  OwnedArray hash(ImRenderText("\xC8", 3, 0));
  OwnedArray real(ImRenderText("#", 3, 0));
  EXPECT_TRUE(SamePixels(*hash, *real));
  int32_t w, h;
  ImMeasureTextLine(4, "", 1, &w, &h);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(w, 0);
}

TEST(Lines, TransparencyIsClampedAndBlended) {
  // Transparency is a percentage: 0 paints solid black, 100 leaves the 200 untouched, and 50 gives
  // 100. Values beyond either end act like the nearest limit.
  for (auto [t, expected] : {std::pair{0, 0}, {100, 200}, {-5, 0}, {150, 200}, {50, 100}}) {
    OwnedArray a(FilledArray(3, 12, 1, 200));
    ImDrawLine(*a, 0, 0, 0, 9, 0x000000, t);
    int changed = 0;
    for (int c = 0; c < 12; ++c) {
      changed += a->grey8[0][c] != 200;
      if (c < 10) {
        EXPECT_EQ(a->grey8[0][c], expected) << t;
      }
    }
    // Both end points are painted, so columns 0 to 9 make 10 changed pixels.
    EXPECT_EQ(changed, expected == 200 ? 0 : 10) << t;
  }
}

TEST(Lines, BlendOfRedOnGrey) {
  OwnedArray a(FilledArray(1, 1, 1, 100));
  ImBlendPixel(*a, 0, 0, 0xFF0000, 50);
  // On a grey array the colour is first reduced to its brightness, about 76 for pure red, and (76
  // + 100) / 2 = 88.
  EXPECT_EQ(a->grey8[0][0], 88);
  OwnedArray c(FilledArray(1, 1, 2, 100));
  ImBlendPixel(*c, 0, 0, 0xFF0000, 50);
  // (255 + 100) / 2 = 177.5, and the fraction is dropped.
  EXPECT_EQ(c->red8[0][0], 177);
  EXPECT_EQ(c->green8[0][0], 50);
  ImBlendPixel(*c, 5, 0, 0xFF0000, 0);  // outside: ignored
}

TEST(Lines, ClippingDrawsOnlyTheInsidePart) {
  OwnedArray a(FilledArray(5, 5, 1, 0));
  ImDrawMaskLine(*a, 1, -10, 3, -1, 9);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(a->grey8[0][k], 0);
  ImDrawMaskLine(*a, 2, -3, 2, 100, 9);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(a->grey8[2][c], 9);
  // This column crosses the row of 9s drawn above; the 7 expected at row 2 shows that a later mask
  // line overwrites.
  ImDrawMaskLine(*a, -100, 4, 100, 4, 7);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(a->grey8[r][4], 7);
}

TEST(Lines, BresenhamVisitsBothEndsAndOnePointPerStep) {
  OwnedArray a(FilledArray(3, 6, 1, 0));
  ImDrawMaskLine(*a, 2, 5, 0, 0, 1);  // drawn from the left end
  OwnedArray expected(GreyArray({{1, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 1, 1}}));
  EXPECT_TRUE(SamePixels(*a, *expected));
  OwnedArray steep(FilledArray(5, 2, 1, 0));
  // Four row steps against one column step: one point per row, hence 5. The middle row falls
  // exactly between the columns, so only the count and the ends are checked.
  ImDrawMaskLine(*steep, 0, 0, 4, 1, 1);
  int count = 0;
  for (int k = 0; k < 10; ++k) count += steep->grey8[0][k];
  EXPECT_EQ(count, 5);
  EXPECT_EQ(steep->grey8[0][0], 1);
  EXPECT_EQ(steep->grey8[4][1], 1);
  OwnedArray colour(FilledArray(2, 2, 2, 0));
  ImDrawMaskLine(*colour, 0, 0, 1, 1, 5);  // mask lines draw on grey arrays only
  EXPECT_EQ(colour->grey8[0][0], 0);
}

TEST(Fill, SquareAndTriangle) {
  OwnedArray a(FilledArray(5, 5, 1, 0));
  // Corners are given as row and column pairs in order around the shape, and the edges count as
  // inside: rows and columns 1 to 3 fill 9 pixels.
  ImFillQuadrangle(*a, 1, 1, 1, 3, 3, 3, 3, 1, 8);
  int filled = 0;
  for (int k = 0; k < 25; ++k) filled += a->grey8[0][k] == 8;
  EXPECT_EQ(filled, 9);
  EXPECT_EQ(a->grey8[0][0], 0);
  OwnedArray b(FilledArray(4, 7, 1, 0));
  // The first two corners coincide, which collapses the top edge to a point; row r then spans
  // columns 3 - r to 3 + r.
  ImFillQuadrangle(*b, 0, 3, 0, 3, 3, 6, 3, 0, 1);  // a triangle with its apex at the top
  OwnedArray expected(GreyArray(
      {{0, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 0}, {0, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1}}));
  EXPECT_TRUE(SamePixels(*b, *expected));
  OwnedArray c(FilledArray(3, 3, 1, 0));
  ImFillQuadrangle(*c, -2, -2, -2, 1, 1, 1, 1, -2, 4);  // partly outside: clipped
  EXPECT_EQ(c->grey8[1][1], 4);
  EXPECT_EQ(c->grey8[2][2], 0);
}

TEST(Crop, RectangleMustLieInside) {
  OwnedArray a(PatternArray(4, 5, 4));
  // Arguments are top row, left column, height and width. This crop ends exactly at the last row
  // and column, so a bound one too strict would reject it.
  OwnedArray c(ImCropArray(*a, 1, 2, 3, 3));
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(c->kind, 4);
  EXPECT_EQ(c->blue16[2][2], a->blue16[3][4]);
  // Rows 2 to 4 run past the last row, 3. The crop is refused, not shortened, as are an empty
  // height and a negative start.
  EXPECT_FALSE(ImArrayValid(ImCropArray(*a, 2, 0, 3, 5)));
  EXPECT_FALSE(ImArrayValid(ImCropArray(*a, 0, 0, 0, 5)));
  EXPECT_FALSE(ImArrayValid(ImCropArray(*a, -1, 0, 1, 1)));
}

}  // namespace
