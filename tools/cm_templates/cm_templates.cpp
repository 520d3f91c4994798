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
//   typeface NAME FONT SCALE      the same with its widths scaled by SCALE per cent
//   network SUFFIX TYPEFACE...    one network: its character and typefaces in order
//   network SUFFIX [char C] [glyph G] [set NAME] [font FONT] TYPEFACE...
//                                 options of a network: the character code C its templates
//                                 report and the code G they draw (Latin-1; both default to
//                                 the suffix's last character, G to C), the name of its
//                                 character set (default "Set_" and the character), and a
//                                 font that draws it in every typeface's scale (for a font
//                                 whose own glyph is faulty)
//   set NAME SUFFIX...            a character set over the templates of these networks
#include <algorithm>
#include <cctype>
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
  int scale = 100;  // width scale in per cent
  std::string as;  // name in the templates; empty: the typeface's own
};

struct Plan {
  int margins = 0;
  int b = 0;
  int height = 30, width = 40, level1 = 15, level2 = 240, range[4] = {2, 2, 3, 3};
  std::string names = "HT";
  std::vector<std::pair<std::string, Typeface>> typefaces;  // name, face
  std::vector<int> factors;
  struct Network {
    std::string suffix;
    unsigned char character;
    std::vector<std::string> faces;
    std::string font;  // empty: each typeface's own font
    unsigned char glyph;
    std::string set;   // empty: named by the character
  };
  std::vector<Network> networks;
  std::vector<std::string> sets;  // the set lines, passed on as they stand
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
      // An optional bare number after the font is its width scale in per cent.
      if (w >> option && !option.empty() && std::isdigit(static_cast<unsigned char>(option[0]))) {
        char* end = nullptr;
        t.scale = static_cast<int>(std::strtol(option.c_str(), &end, 10));
        if (*end || t.scale < 10 || t.scale > 400) Fail("bad line: " + line);
        option.clear();
        w >> option;
      }
      for (; !option.empty(); option.clear(), w >> option) {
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
      Plan::Network n{};
      if (!(w >> n.suffix)) Fail("bad line: " + line);
      int code = static_cast<unsigned char>(n.suffix.back()), glyph = -1;
      for (std::string word; w >> word;) {
        if (word == "char" || word == "glyph") {
          int value = 0;
          if (!(w >> value) || value < 33 || value > 255) Fail("bad line: " + line);
          (word == "char" ? code : glyph) = value;
        } else if (word == "set") {
          if (!(w >> n.set)) Fail("bad line: " + line);
        } else if (word == "font") {
          if (!(w >> n.font)) Fail("bad line: " + line);
          glyphs::FontByName(n.font);
        } else {
          n.faces.push_back(word);
        }
      }
      n.character = static_cast<unsigned char>(code);
      n.glyph = static_cast<unsigned char>(glyph < 0 ? code : glyph);
      s.networks.push_back(n);
    } else if (key == "set") {
      s.sets.push_back(line);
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
  for (const auto& [suffix, code, faces, network_font, drawn, set] : plan.networks) {
    out << "network " << suffix << (set.empty() ? "" : " " + set) << "\n";
    const char character = static_cast<char>(code);
    for (int factor : plan.factors)
      for (const std::string& face : faces) {
        if (!font_of.count(face)) Fail("unknown typeface " + face);
        const Typeface& typeface = font_of[face];
        glyphs::GlyphStyle style;
        // exactly factor / 100 at scale 100 and condense 1
        style.width_factor = factor * typeface.scale / 10000.0 * typeface.condense;
        style.stroke = typeface.stroke;
        const uint32_t code = typeface.code_point ? typeface.code_point : drawn;
        const glyphs::Coverage glyph = renderer.Render(
            glyphs::FontByName(network_font.empty() ? typeface.font : network_font), code, plan.height, style);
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
  for (const std::string& line : plan.sets) out << line << "\n";
  if (!tool_files::WriteAtomically(argv[2], out.str())) Fail(std::string("cannot write ") + argv[2]);
  std::cout << argv[2] << ": " << plan.networks.size() << " networks, " << total << " templates\n";
  return 0;
}
