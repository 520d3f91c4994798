// Renders the example pictures of a module's plate styles.
//   korvane-cm-pictures INPUT OUT
// Each picture is a small colour drawing of the plate at the catalogue's size: the
// plate colour with a thin border, an optional blue band at the left, and a sample
// registration in the text colour, one text line per '/'. Written to OUT as the
// base64 picture entries korvane-cm-datagen reads (red, green, blue planes).
//
// Input file:
//   font FONT
//   picture "STYLE" SLOT ROWS COLUMNS TEXT-COLOUR BACKGROUND BAND "TEXT" [grey]
// BAND is "band" or "none"; a blank in TEXT leaves a gap; "grey" writes one grey plane.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_render.h"
#include "tool_files.h"

namespace {

// Ends the program with status 1, while wrong usage returns 2 from main. OUT is written only after
// the last input line, so a failure on the way has not touched it.
[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "korvane-cm-pictures: " << what << "\n";
  std::exit(1);
}

using Rgb = std::array<int, 3>;

const std::map<std::string, Rgb>& Colours() {
  static const std::map<std::string, Rgb> colours = {
      {"BLACK", {24, 24, 24}},    {"WHITE", {240, 240, 236}}, {"BLUE", {0, 57, 166}},  {"RED", {200, 20, 40}},
      {"GREEN", {0, 120, 60}},    {"YELLOW", {250, 200, 0}},  {"ORANGE", {240, 130, 0}}, {"BROWN", {120, 70, 30}},
      {"SILVER", {196, 198, 200}}, {"DARK", {40, 40, 40}},    {"LIGHT", {230, 230, 225}}};
  return colours;
}

// Looks the name up with find, so an unknown name ends the run instead of silently adding a black
// entry.
Rgb Colour(const std::string& name) {
  auto it = Colours().find(name);
  if (it == Colours().end()) Fail("unknown colour " + name);
  return it->second;
}

// Reads the next quoted text and consumes its closing quote, so the following >> continues behind
// it. There is no escape: a text cannot contain a quote, but it may contain blanks or be empty.
std::string Quoted(std::istream& in) {
  std::string s;
  in >> std::ws;
  if (in.get() != '"') Fail("expected a quoted text");
  std::getline(in, s, '"');
  return s;
}

// The pixels lie row by row, so (x, y) is at y * columns + x. at() does not check its arguments;
// Blend does, and drops what falls outside.
struct Canvas {
  int rows, columns;
  std::vector<Rgb> pixels;
  Canvas(int r, int c, Rgb fill) : rows(r), columns(c), pixels(static_cast<size_t>(r) * c, fill) {}
  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * columns + x]; }
  // Moves each channel towards the colour by the share alpha, at most 1. With alpha 0.6, a 240
  // blended with 24 becomes 240 - 129.6, rounded to 110.
  void Blend(int x, int y, const Rgb& colour, float alpha) {
    if (x < 0 || y < 0 || x >= columns || y >= rows || alpha <= 0) return;
    Rgb& p = at(x, y);
    for (int i = 0; i < 3; ++i) p[i] = static_cast<int>(std::lround(p[i] + (colour[i] - p[i]) * std::min(alpha, 1.0f)));
  }
};

// Three bytes become four characters of six bits each. Missing bytes at the end count as zero and
// their characters are written as '='; the single byte 0xFF gives "/w==".
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t a = bytes[i], b = i + 1 < bytes.size() ? bytes[i + 1] : 0, c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const uint32_t v = (a << 16) | (b << 8) | c;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? table[v & 63] : '=';
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: korvane-cm-pictures INPUT OUT\n";
    return 2;
  }
  glyphs::Renderer renderer;
  // Holds for the pictures up to the first font line; each font line then applies to the pictures
  // after it.
  std::string font = "OSP-DIN";
  std::ostringstream out;
  out << "# Example pictures rendered by korvane-cm-pictures from the module's picture_styles.txt.\n";
  int count = 0;
  for (const std::string& line : tool_files::ReadInputLines(argv[1])) {
    std::istringstream w(line);
    std::string key;
    if (!(w >> key)) continue;
    if (key == "font") {
      w >> font;
      glyphs::FontByName(font);
      continue;
    }
    if (key != "picture") Fail("unknown line: " + line);
    const std::string style = Quoted(w);
    int slot, rows, columns;
    std::string text_colour, background, band;
    if (!(w >> slot >> rows >> columns >> text_colour >> background >> band)) Fail("bad line: " + line);
    const std::string text = Quoted(w);
    std::string kind;
    // Stays empty when the line ends after the text, which means a colour picture.
    w >> kind;
    if (!kind.empty() && kind != "grey") Fail("bad line: " + line);
    const bool grey = kind == "grey";
    const Rgb ink = Colour(text_colour), plate = Colour(background);

    Canvas canvas(rows, columns, plate);
    // The corner pixels belong to two edges and are blended twice, so they come out darker or
    // lighter than the rest of the border: 240 towards 24 gives 110, then 58.
    for (int x = 0; x < columns; ++x) canvas.Blend(x, 0, ink, 0.6f), canvas.Blend(x, rows - 1, ink, 0.6f);
    for (int y = 0; y < rows; ++y) canvas.Blend(0, y, ink, 0.6f), canvas.Blend(columns - 1, y, ink, 0.6f);
    // The first column the text may use. Column 0 is the border and column 1 stays free. With a
    // band it moves right: 110 columns give a band over columns 1 to 10, and the text starts at 12
    // at the earliest.
    int left = 2;
    if (band == "band") {
      const int width = std::max(3, columns / 11);
      for (int y = 1; y < rows - 1; ++y)
        for (int x = 1; x <= width; ++x) canvas.at(x, y) = {0, 57, 166};
      left = width + 2;
    }
    std::vector<std::string> lines;
    // Cuts the text at each slash, "AB/12" into "AB" and "12". Even an empty text yields one line,
    // so the division by n below never divides by zero.
    for (std::string rest = text;;) {
      const size_t slash = rest.find('/');
      lines.push_back(rest.substr(0, slash));
      if (slash == std::string::npos) break;
      rest = rest.substr(slash + 1);
    }
    const int n = static_cast<int>(lines.size());
    // For 50 rows and two lines the pitch is 48 / 2 = 24 and the first height tried is 24 * 7 / 10
    // = 16. The second line then starts at row 1 + 24 + (24 - 16) / 2 = 29.
    const int pitch = (rows - 2) / n;
    for (int l = 0; l < n; ++l) {
      // The text height follows the line pitch, made smaller until the line fits the plate.
      std::vector<glyphs::Coverage> glyphs_of_line;
      int height = std::max(4, pitch * 7 / 10);
      int width = 0;
      for (;; --height) {
        glyphs_of_line.clear();
        width = 0;
        for (char c : lines[l]) {
          if (c == ' ') {
            // A blank is a glyph of zero coverage, a third of the height wide, so it takes up room
            // in the layout but draws nothing.
            glyphs_of_line.push_back(glyphs::Coverage{height / 3, height, std::vector<float>(height / 3 * height, 0.0f)});
          } else {
            glyphs::GlyphStyle style;
            // The cast keeps a byte above 127 from becoming a negative code point.
            glyphs_of_line.push_back(
                renderer.Render(glyphs::FontByName(font), static_cast<unsigned char>(c), height, style));
          }
          width += glyphs_of_line.back().width + std::max(1, height / 8);
        }
        // The loop adds a gap after every glyph, and the last one has nothing to separate.
        width -= std::max(1, height / 8);
        // Height 4 ends the search even if the line is still too wide. It then starts at the left
        // limit, and Blend drops what runs past the picture.
        if (width <= columns - 2 - left || height <= 4) break;
      }
      const int gap = std::max(1, height / 8);
      int x = left + std::max(0, (columns - 2 - left - width) / 2);
      const int y = 1 + l * pitch + (pitch - height) / 2;
      for (const glyphs::Coverage& g : glyphs_of_line) {
        // The coverage serves as alpha, so partly covered edge pixels mix ink and plate colour.
        for (int gy = 0; gy < g.height; ++gy)
          for (int gx = 0; gx < g.width; ++gx) canvas.Blend(x + gx, y + gy, ink, g.at(gx, gy));
        x += g.width + gap;
      }
    }
    std::vector<uint8_t> planes;
    if (grey) {
      // Integer luma whose weights add up to 1000, so a neutral grey keeps its value; the blue of
      // the band, (0, 57, 166), becomes 52.
      for (const Rgb& p : canvas.pixels)
        planes.push_back(static_cast<uint8_t>(std::clamp((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000, 0, 255)));
    } else {
      // The whole red plane comes first, then green, then blue, each row by row.
      for (int plane = 0; plane < 3; ++plane)
        for (const Rgb& p : canvas.pixels) planes.push_back(static_cast<uint8_t>(std::clamp(p[plane], 0, 255)));
    }
    const std::string b64 = Base64(planes);
    out << "picture \"" << style << "\" " << slot << " " << rows << " " << columns << " " << (grey ? 0 : 1) << "\n";
    // 76 characters hold 57 bytes, so no group of four is split between lines.
    for (size_t i = 0; i < b64.size(); i += 76) out << b64.substr(i, 76) << "\n";
    out << "end\n";
    ++count;
  }
  // All pictures were collected in memory, so OUT is written once and only when every line was
  // good.
  if (!tool_files::WriteAtomically(argv[2], out.str())) Fail(std::string("cannot write ") + argv[2]);
  std::cout << argv[2] << ": " << count << " pictures\n";
  return 0;
}
