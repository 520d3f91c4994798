/*
 * Turns a list of countries into a folder of rendered plate pictures with their annotation and
 * truth files. Run starts the engine, has LoadCountry join the engine's styles with the module's
 * data files, and drops styles for which no text can be drawn. It then takes the remaining styles
 * in turn, draws a text the engine accepts, renders it and writes three files per scene. SceneSeed
 * gives every scene its own random streams, so a scene does not depend on the ones rendered before
 * it. The style entries point into the loaded layouts, which therefore have to stay in place until
 * the set is finished.
 */
#include "synth_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "korvane.h"
#include "synth_scene.h"
#include "synth_typeface.h"

namespace fs = std::filesystem;

namespace synth {

namespace {

std::string Format(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

std::string Quad(const Point* c) {
  std::string out = "[";
  for (int i = 0; i < 4; ++i)
    out += std::string(i ? ", " : "") + "[" + Format("%.3f", c[i].x) + ", " + Format("%.3f", c[i].y) + "]";
  return out + "]";
}

// Turns edges into x, y, width and height: 10, 20, 110, 45 becomes [10, 20, 100, 25].
std::string Box(int l, int t, int r, int b) {
  return "[" + std::to_string(l) + ", " + std::to_string(t) + ", " + std::to_string(r - l) + ", " +
         std::to_string(b - t) + "]";
}

// Quotes and backslashes get a backslash, while control characters are dropped. The unsigned cast
// keeps bytes of 0x80 and up, such as UTF-8 text, which would compare as negative where char is
// signed.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

// The inner block closes the stream before the rename, and the temporary name lies in the same
// folder, so the rename stays on one file system. A failed write returns before the final name is
// touched.
bool WriteWhole(const fs::path& path, const std::string& content) {
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << content;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  return !ec;
}

}  // namespace

// The text counts as accepted when the call succeeds and its result is 1; an error from the engine
// reads as a refusal.
bool Accepts(const std::string& country, const std::string& text) {
  std::string plain = text;
  for (char& c : plain)
    if (c == '/') c = ' ';
  int32_t result = 0;
  return KorvaneCheckPlateRegistrationNumber(plain.c_str(), country.c_str(), &result) == KORVANE_RETURN_OK &&
         result == 1;
}

namespace {

// "[520 x 110 mm, black on white, ...]" in a style's description; German plates give their
// longest width as "520(max)".
void FromDescription(const std::string& description, Style* s) {
  const size_t open = description.find('[');
  if (open == std::string::npos) return;
  std::string size = description.substr(open);
  // "(max)" is cut out only where it stands before the " x ", so "[520(max) x 110 mm" becomes
  // "[520 x 110 mm" and the scan below can read both numbers.
  if (const size_t max = size.find("(max)"); max != std::string::npos && max < size.find(" x ")) size.erase(max, 5);
  int w = 0, h = 0;
  char text[32] = {}, ground[32] = {};
  // The count of fields read decides what is used: two or more give the size, and only all four
  // give the colours. The letter set for the ground colour stops at a comma or bracket.
  const int got = std::sscanf(size.c_str(), "[%d x %d mm, %31s on %31[a-zA-Z]", &w, &h, text, ground);
  if (got >= 2 && w > 0 && h > 0) s->columns = w, s->rows = h;
  // A colour word the tool cannot draw keeps the picture list's colour: drawn as the
  // fallback black or white it could turn light text dark.
  if (got == 4)
    for (auto [word, colour] : {std::pair<const char*, std::string*>{text, &s->text_colour}, {ground, &s->background}}) {
      std::string name = word;
      for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      double rgb[3];
      if (NamedColour(name, rgb)) *colour = name;
    }
}

}  // namespace

// Gathers what follows "classes" and "labels" in the plan, then strikes unlisted letters and
// digits from the layouts: with "AB12" issued, a place offering "ABO" keeps "AB". Other signs
// stay, since the plan is asked about letters and digits alone.
void KeepIssuedSymbols(const std::string& plan, Layouts* layouts) {
  std::ifstream in(plan);
  std::string issued;
  for (std::string line; std::getline(in, line);) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    if ((key == "classes" || key == "labels") && blank != std::string::npos) issued += line.substr(blank + 1);
  }
  if (issued.empty()) return;
  for (auto& layout : layouts->layouts)
    for (Token& t : layout) {
      std::string kept;
      for (char c : t.choices)
        if (!std::isalnum(static_cast<unsigned char>(c)) || issued.find(c) != std::string::npos) kept += c;
      if (!kept.empty()) t.choices = kept;
    }
}

// Reads the engine's style count and the module's files first, then builds one Style per engine
// index. Its fields come from the matching picture line, then from the description, then from the
// syntax, later sources overriding earlier ones.
bool LoadCountry(const std::string& modules, const std::string& country, std::vector<Style>* styles,
                 Layouts* layouts, std::string* error) {
  int32_t count = 0;
  if (KorvaneGetNofSupportedPlateStyles(country.c_str(), &count) != KORVANE_RETURN_OK || count <= 0) {
    *error = "the engine has no plate styles for " + country;
    return false;
  }
  const fs::path data = fs::path(modules) / country / "data";
  std::vector<Style> pictures;
  // A module without example pictures (N) has no picture list: its styles are drawn from
  // what the engine reports, as styles without a picture line are.
  std::error_code ec;
  // With both files absent the module still counts as listed, so the missing picture list goes to
  // ReadPictureStyles instead of passing for a module without pictures.
  const bool listed = fs::exists(data / "picture_styles.txt", ec) || !fs::exists(data / "layouts.txt", ec);
  if (listed && !ReadPictureStyles((data / "picture_styles.txt").string(), &pictures, error)) return false;
  if (!ReadLayouts((data / "layouts.txt").string(), layouts, error)) return false;
  KeepIssuedSymbols((data / "training.txt").string(), layouts);
  // Styles without a picture line borrow the typeface of the first picture.
  const std::string font = pictures.empty() ? std::string("OSP-DIN") : pictures[0].font;
  styles->clear();
  for (int i = 0; i < count; ++i) {
    KorvaneImage *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
    const char *description = nullptr, *syntax = nullptr;
    if (KorvaneGetSupportedPlateStyle(country.c_str(), i, &p1, &p2, &p3, &description, &syntax) != KORVANE_RETURN_OK) {
      *error = country + ": the engine cannot describe style " + std::to_string(i);
      return false;
    }
    int32_t picture_rows = 0, picture_columns = 0;
    if (p1) KorvaneGetImageDimensions(p1, &picture_rows, &picture_columns);
    // The three pictures are released right away; the size of the first is the one thing taken
    // from them.
    for (KorvaneImage* p : {p1, p2, p3})
      if (p) KorvaneDestroyImage(p);
    const std::string d = description ? description : "";
    // The picture line of the style: by the name the description starts with, else by
    // position when the list has one line per style.
    Style s;
    s.font = font;
    bool matched = false;
    if (d.size() > 1 && d[0] == ':') {
      // The name stands between two colons: ":abc: [520 x 110 mm" gives "abc". A match replaces
      // the whole Style, which is why country, index and syntax are filled in further down.
      const std::string name = d.substr(1, d.find(':', 1) - 1);
      for (const Style& p : pictures)
        if (p.name == name) s = p, matched = true;
    }
    if (!matched && int(pictures.size()) == count) s = pictures[size_t(i)], matched = true;
    if (!matched) {
      s.name = "style_" + std::to_string(i);
      s.band = false;
      // The engine picture's pixel size stands in for the proportions until the description gives
      // millimetres.
      if (picture_rows > 0 && picture_columns > 0) s.rows = picture_rows, s.columns = picture_columns;
    }
    FromDescription(d, &s);
    s.country = country;
    s.index = i;
    s.description = d;
    s.syntax = syntax ? syntax : "";
    s.patterns = SyntaxPatterns(s.syntax);
    const PlateTypeface* face = TypefaceOf(s);
    // For a typeface with a place for a sign, a syntax that gave no pattern is read again with '#'
    // as a blank.
    if (s.patterns.empty() && face && face->sign_place) {
      std::string placed = s.syntax;
      std::replace(placed.begin(), placed.end(), '#', ' ');
      s.patterns = SyntaxPatterns(placed);
    }
    // A syntax of any symbols anywhere (the complementary modules) gives the plate no shape:
    // the style's sample picture does.
    if (matched && !s.sample.empty() &&
        std::all_of(s.patterns.begin(), s.patterns.end(),
                    [](const std::string& p) { return p.find_first_of("LD") == std::string::npos; }))
      s.patterns.clear();
    if (s.patterns.empty() && !matched) {
      // Signs beyond letters and digits (emblems, stickers) and no picture line: nothing to
      // draw it from; the caller leaves it out.
      styles->push_back(s);
      continue;
    }
    // A plate of more lines than its syntax shows (a square plate of a one-line reading)
    // breaks where the sample of its picture line breaks, when the sample has the pattern's
    // symbols; else at the syntax's gaps.
    size_t lines = 1;
    for (char c : s.sample) lines += c == '/';
    std::vector<size_t> sample_breaks;  // symbols before each line break of the sample
    for (size_t i = 0; i < s.sample.size(); ++i)
      if (s.sample[i] == '/') sample_breaks.push_back(Shape(s.sample.substr(0, i)).size());
    // Tells whether a sample's shape fits a pattern: the same number of symbols, with '?' standing
    // for either kind. Blanks and other marks in the pattern do not count.
    const auto meets = [](const std::string& shape, const std::string& pattern) {
      std::string q;
      for (char c : pattern)
        if (c == 'L' || c == 'D' || c == '?') q += c;
      if (q.size() != shape.size()) return false;
      for (size_t i = 0; i < q.size(); ++i)
        if (q[i] != '?' && q[i] != shape[i]) return false;
      return true;
    };
    for (std::string& p : s.patterns) {
      size_t have = 1;
      for (char c : p) have += c == '/';
      if (matched && have == 1 && lines > 1 && meets(Shape(s.sample), p)) {
        std::string broken;
        size_t k = 0, b = 0;
        for (char c : p) {
          // k counts the symbols copied so far. With a break after two symbols, "LL DDDD" and
          // "LLDDDD" both become "LL/DDDD": a blank at the break is replaced, and without one the
          // '/' is put in between.
          const bool at_break = b < sample_breaks.size() && sample_breaks[b] == k;
          if (c == ' ' && at_break) {
            broken += '/', ++b;
            continue;
          }
          if (c != ' ' && at_break) {
            broken += '/', ++b;
          }
          broken += c;
          k += c != ' ';
        }
        p = broken;
        continue;
      }
      // Without a usable sample, blanks turn into breaks from the left until there are enough
      // lines: "LL DDDD LL" on two lines becomes "LL/DDDD LL".
      for (size_t k = 0; k < p.size() && have < lines; ++k)
        if (p[k] == ' ') p[k] = '/', ++have;
    }
    // Run takes an empty sample as the mark of a style that cannot be drawn, so a drawable one
    // gets its first pattern here.
    if (s.sample.empty()) s.sample = s.patterns[0];
    styles->push_back(s);
  }
  return true;
}

// Part 0 seeds the picture, 1 the text and 2 the trial draw of a style. The + 1 keeps three zeros
// from giving z = 0, which the mixing steps would leave at 0.
uint64_t SceneSeed(uint64_t seed, int index, int part) {
  // splitmix64 over the three numbers: neighbouring indices give unrelated streams.
  uint64_t z = seed * 0x9E3779B97F4A7C15ull + uint64_t(index) * 0xBF58476D1CE4E5B9ull + uint64_t(part) + 1;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string AnnotationLine(const std::string& file, const Style& style, const Scene& scene,
                           const std::string& text) {
  return file + "\t" + std::to_string(scene.left) + "\t" + std::to_string(scene.top) + "\t" +
         std::to_string(scene.right - scene.left) + "\t" + std::to_string(scene.bottom - scene.top) + "\t" +
         Registration(style.country, text) + "\n";
}

// Builds the document by hand, so the commas and line ends in these strings are part of the
// format. Lengths and angles carry three decimals, and boxes are x, y, width, height.
std::string TruthJson(const std::string& file, const Style& style, const std::string& text, const Scene& s) {
  std::string j = "{\n";
  j += "  \"file\": \"" + Escape(file) + "\",\n";
  j += "  \"country\": \"" + Escape(style.country) + "\",\n";
  j += "  \"style\": \"" + Escape(style.name) + "\",\n";
  j += "  \"style_index\": " + std::to_string(style.index) + ",\n";
  j += "  \"text\": \"" + Escape(text) + "\",\n";
  j += "  \"plate\": \"" + Registration(style.country, text) + "\",\n";
  j += "  \"image\": {\"width\": " + std::to_string(s.width) + ", \"height\": " + std::to_string(s.height) +
       ", \"colour\": " + (s.colour ? "true" : "false") + ", \"quality\": " + std::to_string(s.quality) + "},\n";
  j += "  \"quadrangle\": " + Quad(s.corners) + ",\n";
  j += "  \"box\": " + Box(s.left, s.top, s.right, s.bottom) + ",\n";
  j += "  \"characters\": [";
  for (size_t i = 0; i < s.characters.size(); ++i) {
    const CharTruth& c = s.characters[i];
    // The separator goes before a character, except for the first, so no comma trails the list.
    j += std::string(i ? ",\n" : "\n") + "    {\"symbol\": \"" + std::string(1, c.symbol) +
         "\", \"line\": " + std::to_string(c.line) + ", \"box\": " + Box(c.left, c.top, c.right, c.bottom) +
         ", \"quadrangle\": " + Quad(c.corners) + "}";
  }
  j += "\n  ],\n";
  j += "  \"conditions\": {\"plate_width\": " + Format("%.3f", s.plate_width) + ", \"yaw\": " + Format("%.3f", s.yaw) +
       ", \"pitch\": " + Format("%.3f", s.pitch) + ", \"roll\": " + Format("%.3f", s.roll) +
       ", \"light\": \"" + s.light + "\", \"focus_blur\": " + Format("%.3f", s.focus_blur) +
       ", \"motion_blur\": " + Format("%.3f", s.motion_blur) + ", \"noise\": " + Format("%.3f", s.noise) +
       ", \"interlace\": " + std::to_string(s.interlace) + ", \"shadow\": " + (s.shadow ? "true" : "false") +
       ", \"dirt\": " + (s.dirt ? "true" : "false") + ", \"fixings\": " + std::to_string(s.fixings) + "}\n";
  return j + "}\n";
}

bool Run(const RunOptions& o, std::string* error) {
  // A static local is set once per process, so later calls reuse the first result, including a
  // failure.
  static const KorvaneReturnCode started = KorvaneInitLibrary("korvane-synth", nullptr, nullptr);
  if (started != KORVANE_RETURN_OK) {
    *error = "the engine does not start (code " + std::to_string(started) + ")";
    return false;
  }
  if (o.countries.empty() || o.count < 0 || o.conditions.min_plate_width < 20 ||
      o.conditions.max_plate_width < o.conditions.min_plate_width || o.conditions.max_plate_width > 1000) {
    *error = "bad options: countries needed, count >= 0, 20 <= min width <= max width <= 1000";
    return false;
  }
  struct Entry {
    Style style;
    const Layouts* layouts;
  };
  // Sized before the loop because entries keep pointers to its elements; growing the vector later
  // would leave them dangling.
  std::vector<Layouts> layouts(o.countries.size());
  std::vector<Entry> entries;
  for (size_t c = 0; c < o.countries.size(); ++c) {
    std::vector<Style> styles;
    if (!LoadCountry(o.modules, o.countries[c], &styles, &layouts[c], error)) return false;
    for (const Style& s : styles) {
      if (s.sample.empty()) {
        std::cerr << "korvane-synth: " << s.country << " style " << s.index << " (" << s.syntax
                  << "): signs the tool cannot draw, left out\n";
        continue;
      }
      // One trial text per style finds those without an acceptable text before any file is
      // written. The index -1 - s.index is negative, apart from the scene indices.
      Random probe(SceneSeed(o.seed, -1 - s.index, 2));
      if (DrawText(s, layouts[c], probe, [&](const std::string& t) { return Accepts(s.country, t); }).empty()) {
        std::cerr << "korvane-synth: " << s.country << " " << s.name << ": no text of its syntax fits, left out\n";
        continue;
      }
      entries.push_back({s, &layouts[c]});
    }
  }
  if (entries.empty()) {
    *error = "no style to draw";
    return false;
  }
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (!fs::is_directory(o.out)) {
    *error = "cannot make the folder " + o.out;
    return false;
  }
  for (int i = 0; i < o.count; ++i) {
    // Styles take turns: with three entries, scenes 0, 3 and 6 show the first.
    const Entry& e = entries[size_t(i) % entries.size()];
    Random text_random(SceneSeed(o.seed, i, 1));
    const std::string text =
        DrawText(e.style, *e.layouts, text_random, [&](const std::string& t) { return Accepts(e.style.country, t); });
    if (text.empty()) {
      *error = e.style.country + " " + e.style.name + ": no text found for scene " + std::to_string(i);
      return false;
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s_%05d", e.style.country.c_str(), i);
    Scene scene;
    try {
      scene = Render(e.style, text, o.conditions, SceneSeed(o.seed, i, 0));
    } catch (const std::exception& ex) {
      *error = std::string(name) + ": " + ex.what();
      return false;
    }
    const fs::path folder(o.out);
    const std::string file = std::string(name) + ".jpg";
    const fs::path part = folder / (file + ".part");
    if (!WriteJpeg(scene, part.string())) {
      *error = "cannot write " + part.string();
      return false;
    }
    fs::rename(part, folder / file, ec);
    // The picture comes first and the truth document last, and the chain stops at the first
    // failure, so the truth is not written for a scene whose other files failed.
    if (ec || !WriteWhole(folder / (std::string(name) + ".txt"), AnnotationLine(file, e.style, scene, text)) ||
        !WriteWhole(folder / (std::string(name) + ".truth.json"), TruthJson(file, e.style, text, scene))) {
      *error = "cannot write the files of " + std::string(name) + " in " + o.out;
      return false;
    }
  }
  return true;
}

}  // namespace synth
