// The drawing kit: built-in bitmap fonts and text, blending, lines, quadrangle fill, crop.
// Colours are 0xRRGGBB; transparency t (clamped to 0..100) draws (t old + (100 - t) colour) / 100.
#pragma once

#include <cstdint>

#include "image_array.h"

constexpr int kImFontCount = 6;
constexpr int kImFontCharacters = 95;
// The order of the characters in every font: digits, capitals, small letters, punctuation
// in code order, space.
extern const char kImFontCharacterSet[kImFontCharacters + 1];

struct ImGlyph {
  int32_t rows;
  int32_t width;       // this glyph's width in pixels
  int32_t cell_width;  // the font's widest glyph
  int32_t baseline;    // lowest ink row of the capitals
  const char* cells;   // rows x width cells, row after row: '*' ink, '.' background
};

// Glyph of character index 0..94 of font 0..5; false for other numbers.
bool ImFontGlyph(int font, int index, ImGlyph* out);
// Character index of a byte in the character set, or -1.
int ImFontIndex(unsigned char c);

// Render flags.
constexpr int kImTextCentre = 4 | 8;
constexpr int kImTextRight = 8;
constexpr int kImTextFixedCells = 0x20;
constexpr int kImTextSingleLine = 0x40;

struct ImTextLines {
  int32_t count;
  char** lines;  // each an allocated text; free with ImFreeTextLines
};
// Display lines of a text: tabs become four spaces, other bytes outside 32..126 '#'.
// Count -1 when memory runs out.
ImTextLines ImSplitTextLines(const char* text, int single_line);
void ImFreeTextLines(ImTextLines* lines);
void ImMeasureTextLine(int font, const char* line, int proportional, int32_t* width, int32_t* height);
void ImMeasureText(char* const* lines, int32_t count, int font, int proportional, int32_t* height, int32_t* width);
void ImDrawTextLine(int font, const char* line, const ImageArray& target, int32_t top, int32_t left,
                    int proportional);
// White (255) kind-1 array just large enough for the text, black ink; invalid for an empty text.
ImageArray ImRenderText(const char* text, int font, int flags);

void ImBlendPixel(const ImageArray& array, int32_t row, int32_t column, uint32_t colour, int transparency);
void ImDrawLine(const ImageArray& array, int32_t row0, int32_t column0, int32_t row1, int32_t column1, uint32_t colour,
                int transparency);
void ImDrawMaskLine(const ImageArray& array, int32_t row0, int32_t column0, int32_t row1, int32_t column1,
                    uint8_t value);
void ImFillQuadrangle(const ImageArray& array, int32_t tl_y, int32_t tl_x, int32_t tr_y, int32_t tr_x, int32_t br_y,
                      int32_t br_x, int32_t bl_y, int32_t bl_x, uint8_t value);
ImageArray ImCropArray(const ImageArray& source, int32_t top, int32_t left, int32_t height, int32_t width);
