// Generates the template pictures of a module's template-match networks.
//   korvane-cm-templates INPUT OUT
// Each template is one character of one typeface at one width factor, rendered so
// that its ink spans the model's normalised height, centred in a template of the
// network's width ('*' ink, '.' background, '?' don't care where the stroke edge
// leaves the pixel partly covered). A glyph too wide for the template width gets
// margins 0 and a template as wide as itself.
//
// Input file:
//   height H width W levels L1 L2 range ABOVE BELOW LEFT RIGHT names FLAGS
//   typeface NAME FONT [OPTION V]...  a template typeface and the font that renders it;
//                                 options: char HEX (renders that code point, a symbol,
//                                 instead of the network's character), stroke S (stroke
//                                 growth, share of the height), condense X (width factors
//                                 times X: a cut narrower than the font), as NAME (the
//                                 typeface name the templates carry, when several
//                                 typefaces of the file share it)
//   b N                           the b value of every template (0 without)
//   factors F...                  width factors in per cent, ascending
//   margins M                     at least M columns either side of the glyph (width 0
//                                 then makes every template follow its glyph)
//   network SUFFIX TYPEFACE...    one network: its character and typefaces in order
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_render.h"
#include "tool_files.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "korvane-cm-templates: " << what << "\n";
  std::exit(1);
}

// Coverage above which a pixel is ink and below which it is background.
constexpr float kInk = 0.8f;
constexpr float kBackground = 0.2f;

uint32_t Crc32(const std::string& s) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

struct Typeface {
  std::string font;
  uint32_t code_point = 0;  // 0: the network's character
  double stroke = 0.0;
  double condense = 1.0;
  std::string as;  // name in the templates; empty: the typeface's own
};

struct Plan {
  int margins = 0;
  int b = 0;
  int height = 30, width = 40, level1 = 15, level2 = 240, range[4] = {2, 2, 3, 3};
  std::string names = "HT";
  std::vector<std::pair<std::string, Typeface>> typefaces;  // name, face
  std::vector<int> factors;
  std::vector<std::pair<std::string, std::vector<std::string>>> networks;
};

Plan Read(const std::string& path) {
  Plan s;
  for (const std::string& line : tool_files::ReadInputLines(path)) {
    std::istringstream w(line);
    std::string key;
    if (!(w >> key)) continue;
    if (key == "height") {
      std::string a, b, c, d;
      if (!(w >> s.height >> a >> s.width >> b >> s.level1 >> s.level2 >> c >> s.range[0] >> s.range[1] >>
            s.range[2] >> s.range[3] >> d >> s.names))
        Fail("bad line: " + line);
    } else if (key == "typeface") {
      std::string name, option;
      Typeface t;
      w >> name >> t.font;
      glyphs::FontByName(t.font);
      while (w >> option) {
        std::string value;
        if (!(w >> value)) Fail("bad line: " + line);
        char* end = nullptr;
        if (option == "char") {
          t.code_point = static_cast<uint32_t>(std::strtoul(value.c_str(), &end, 16));
          if (*end || t.code_point == 0) Fail("bad line: " + line);
        } else if (option == "stroke") {
          t.stroke = std::strtod(value.c_str(), &end);
          if (*end) Fail("bad line: " + line);
        } else if (option == "as") {
          t.as = value;
        } else if (option == "condense") {
          t.condense = std::strtod(value.c_str(), &end);
          if (*end || !(t.condense > 0.0)) Fail("bad line: " + line);
        } else {
          Fail("bad line: " + line);
        }
      }
      s.typefaces.push_back({name, t});
    } else if (key == "b") {
      if (!(w >> s.b) || s.b < 0) Fail("bad line: " + line);
    } else if (key == "factors") {
      int f;
      while (w >> f) s.factors.push_back(f);
    } else if (key == "margins") {
      if (!(w >> s.margins) || s.margins < 0) Fail("bad line: " + line);
    } else if (key == "network") {
      std::string suffix, face;
      w >> suffix;
      std::vector<std::string> faces;
      while (w >> face) faces.push_back(face);
      s.networks.push_back({suffix, faces});
    } else {
      Fail("unknown line: " + line);
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: korvane-cm-templates INPUT OUT\n";
    return 2;
  }
  const Plan plan = Read(argv[1]);
  std::map<std::string, Typeface> font_of(plan.typefaces.begin(), plan.typefaces.end());
  glyphs::Renderer renderer;
  std::ostringstream out;
  out << "# Template pictures generated by korvane-cm-templates from the module's template_fonts.txt.\n";
  out << "# template CHARACTER TYPEFACE FACTOR LEFT RIGHT B TAG WIDTH HEIGHT, then HEIGHT rows.\n";
  out << "font-model " << plan.height << " " << plan.level1 << " " << plan.level2 << " " << plan.range[0] << " "
      << plan.range[1] << " " << plan.range[2] << " " << plan.range[3] << " " << plan.names << "\n";
  int total = 0;
  for (const auto& [suffix, faces] : plan.networks) {
    out << "network " << suffix << "\n";
    const char character = suffix.back();
    for (int factor : plan.factors)
      for (const std::string& face : faces) {
        if (!font_of.count(face)) Fail("unknown typeface " + face);
        const Typeface& typeface = font_of[face];
        glyphs::GlyphStyle style;
        style.width_factor = factor / 100.0 * typeface.condense;
        style.stroke = typeface.stroke;
        const uint32_t code = typeface.code_point ? typeface.code_point : static_cast<unsigned char>(character);
        const glyphs::Coverage glyph = renderer.Render(glyphs::FontByName(typeface.font), code, plan.height, style);
        const int width = std::max(plan.width, glyph.width + 2 * plan.margins);
        const int left = (width - glyph.width) / 2;
        const int right = width - glyph.width - left;
        const glyphs::Coverage t = glyphs::Pad(glyph, left, 0, right, 0);
        char tag[9];
        std::snprintf(tag, sizeof tag, "%08X", Crc32(face + ":" + character));
        out << "template " << character << " " << (typeface.as.empty() ? face : typeface.as) << " " << factor << " " << left << " " << right << " " << plan.b << " " << tag
            << " " << width << " " << plan.height << "\n";
        for (int y = 0; y < t.height; ++y) {
          std::string row;
          for (int x = 0; x < t.width; ++x) {
            const float c = t.at(x, y);
            row += c >= kInk ? '*' : c <= kBackground ? '.' : '?';
          }
          out << row << "\n";
        }
        ++total;
      }
  }
  if (!tool_files::WriteAtomically(argv[2], out.str())) Fail(std::string("cannot write ") + argv[2]);
  std::cout << argv[2] << ": " << plan.networks.size() << " networks, " << total << " templates\n";
  return 0;
}
