// korvane_cm_D as the engine sees it: records, bulk sizes, the district automaton, the
// template networks with the umlaut and 0/O/Q sets, the readchar steps with the umlaut
// test, the trained networks and the German layout checks on every style's plates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "german_syntax.h"
#include "glyph_render.h"
#include "module_fixture.h"
#include "template_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

constexpr char kAe = '\xC4', kOe = '\xD6', kUe = '\xDC';

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find(", ", at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// ---- Records ----

TEST(DModule, VersionAndRecords) {
  Module m("D");
  EXPECT_STREQ(m.version(nullptr, nullptr, nullptr, nullptr), "1.1.15 (built on Sep 24 2007 12:05:49)");
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  m.version(&major, &minor, &build, &description);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(minor, "1");
  EXPECT_STREQ(build, "15");
  EXPECT_STREQ(description, "German country module");
  const CmModelSet& s = m.Models();
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, "Germany");
  EXPECT_STREQ(c.module_code, "D");
  EXPECT_STREQ(c.plate_country_code, "D");
  const char* series[][2] = {{"NORMAL", "standard series"},       {"HISTORICAL", "historical series"},
                             {"MILITARY", "military series"},     {"GOVERNMENTAL", "governmental series"},
                             {"DIPLOMATIC", "diplomatic series"}, {"TEMPORARY", "temporary series"},
                             {"EXEMPT", "tax exempt series"}};
  ASSERT_EQ(c.series_count, 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(c.series[i].id, series[i][0]);
    EXPECT_STREQ(c.series[i].description, series[i][1]);
  }
  const char* fonts[][2] = {{"FE_M", "E-mittel"}, {"FE_E", "FE-eng"}, {"DIN_1451_M", "DIN-mittel"}, {"DIN_1451_E", "DIN-eng"}};
  ASSERT_EQ(c.font_count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(c.fonts[i].id, fonts[i][0]);
    EXPECT_STREQ(c.fonts[i].description, fonts[i][1]);
  }
  EXPECT_STREQ(s.neural->code, "D");
  EXPECT_STREQ(s.neural->description,
               "German neural font model based on features F12 and F13. The networks are taken from exp12.");
  EXPECT_STREQ(s.neural->class_string, "0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ");
  EXPECT_STREQ(s.neural->labels, "0O,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,G,H,I,J,K,L,M,N,P,R,S,T,U,V,W,X,Y,Z");
  EXPECT_STREQ(s.readchar->code, "D");
  EXPECT_STREQ(s.readchar->description, "German model");
  ASSERT_EQ(s.readchar->font_count, 4);
  const char* names[] = {"D:DIN_1451_M", "D:DIN_1451_E", "D:FE_M", "D:FE_E"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(s.readchar->font_names[i], names[i]);
}

// The style ids in table order: runs of the catalogue.
std::vector<std::string> StyleIds() {
  std::vector<std::string> ids;
  auto run = [&](int a, int b) {
    for (int i = a; i <= b; ++i) ids.push_back("P" + std::to_string(i));
  };
  run(1, 26), run(31, 38), run(167, 167), run(39, 64), run(66, 90), run(92, 97), run(99, 123), run(166, 166);
  run(124, 132), run(163, 165), run(133, 137), run(139, 144), run(146, 146), run(148, 162);
  return ids;
}

int Number(const CmPlateStyle& p) { return std::atoi(p.id + 1); }

TEST(DModule, StylesFollowTheGridOfKindsFormatsAndTypefaces) {
  Module m("D");
  const CmCountryInfo& c = *m.Models().country;
  const std::vector<std::string> ids = StyleIds();
  ASSERT_EQ(c.style_count, 157);
  ASSERT_EQ(ids.size(), 157u);
  const std::string group_of = "NORMAL1HISTORICAL2MILITARY3GOVERNMENTAL4DIPLOMATIC5TEMPORARY6EXEMPT7";
  for (int i = 0; i < 157; ++i) {
    const CmPlateStyle& p = c.styles[i];
    SCOPED_TRACE(p.id);
    EXPECT_EQ(p.id, ids[i]);
    EXPECT_STREQ(p.country_code, "D");
    EXPECT_EQ(p.flag, 1);
    EXPECT_STREQ(p.background_colour, "WHITE");
    const int n = Number(p);
    const std::string text = p.text_colour, desc = p.description, font = p.font_id, mounting = p.mounting;
    // Colours of the kind: red trade plates, green tax exempt plates (P149, P150 red as stored).
    const std::string colour = n >= 133 && n <= 146 ? "RED" : n >= 148 && n <= 162 ? (n == 149 || n == 150 ? "RED" : "GREEN") : "BLACK";
    EXPECT_EQ(text, colour);
    // Description: '+', group digit, kind, bracket with size, colours, typeface and mounting.
    const size_t at = group_of.find(p.series_id);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(desc.substr(0, 2), std::string("+") + group_of[at + std::strlen(p.series_id)]);
    const bool din = font.rfind("DIN_1451", 0) == 0, narrow = font == "FE_E" || font == "DIN_1451_E";
    EXPECT_NE(desc.find(din ? "DIN 1451 font" : "FE font"), std::string::npos);
    EXPECT_EQ(desc.find(", narrow font") != std::string::npos, narrow);
    EXPECT_NE(desc.find(std::to_string(p.width_mm) + "(max) x " + std::to_string(p.height_mm) + " mm"), std::string::npos);
    EXPECT_NE(desc.find(n == 149 || n == 150 ? "green on white" : colour == "RED" ? "red on white" : colour == "GREEN" ? "green on white" : "black on white"),
              std::string::npos);
    // Formats: one row 520 x 110 (and the shorter one-row cuts), two rows square, motorcycle, small square.
    const std::string syntax = p.syntax;
    EXPECT_EQ(p.rows, syntax.find('/') != std::string::npos ? 2 : 1);
    if (p.rows == 1) {
      EXPECT_EQ(p.height_mm, 110);
      EXPECT_TRUE(p.width_mm == 520 || p.width_mm == 460 || p.width_mm == 340 || (n == 119 && p.width_mm == 550));
      EXPECT_EQ(mounting, "FRONT_AND_REAR");
    } else {
      const bool square = p.width_mm == 340 && p.height_mm == 200, motorcycle = p.width_mm == 280 && p.height_mm == 200,
                 small = (p.width_mm == 255 || (n == 34 && p.width_mm == 240)) && p.height_mm == 130;
      EXPECT_TRUE(square || motorcycle || small);
      const char* expected = (n == 86 || n == 101)                                        ? "FRONT"
                             : (n == 32 || n == 82 || n == 61 || n == 77 || n == 92 || n == 151) ? "FRONT_AND_REAR"
                                                                                                 : "REAR";
      EXPECT_EQ(mounting, expected);
      EXPECT_NE(desc.find(mounting == "REAR" ? "rear only" : mounting == "FRONT" ? "front only" : "front and rear"),
                std::string::npos);
    }
    // One-row syntax texts part the leading letters from the rest by a blank (FE) or a dash (DIN).
    if (p.rows == 1) {
      const size_t after = syntax.find_first_not_of("#L");
      if (after != std::string::npos && (syntax[after] == ' ' || syntax[after] == '-')) {
        EXPECT_EQ(syntax[after], din ? '-' : ' ');
      }
    }
  }
  // The rows the catalogue gives in full.
  struct Row {
    int index;
    const char *id, *description, *series, *font, *mounting;
    int width, height, rows;
    const char* syntax_start;
  } rows[] = {
      {0, "P1", "+1euro plate [520(max) x 110 mm, black on white, FE font, front and rear]", "NORMAL", "FE_M",
       "FRONT_AND_REAR", 520, 110, 1, "L LD, L LDD, L LDDD"},
      {1, "P2", "+1euro square plate [340(max) x 200 mm, black on white, FE font, rear only]", "NORMAL", "FE_M", "REAR",
       340, 200, 2, "L/LD, L/LDD, L/LDDD, L/LDDDD, L/LLD"},
      {22, "P23", "+3NATO plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "MILITARY",
       "DIN_1451_M", "FRONT_AND_REAR", 520, 110, 1, "L-D, L-DD, L-DDD, L-DDDD"},
      {26, "P31", "+3Bundeswehr plate [520(max) x 110 mm, black on white, DIN 1451 font, front and rear]", "MILITARY",
       "DIN_1451_M", "FRONT_AND_REAR", 520, 110, 1, "#L-D, #L-DD, #L-DDD, #L-DDDD, #L-DDDDD, #L-DDDDDD"},
      {13, "P14", "+1old style motorcycle plate, narrow font [280(max) x 200 mm, black on white, DIN 1451 font, rear only]",
       "NORMAL", "DIN_1451_E", "REAR", 280, 200, 2, "L/LD"}};
  for (const Row& r : rows) {
    const CmPlateStyle& p = c.styles[r.index];
    EXPECT_STREQ(p.id, r.id);
    EXPECT_STREQ(p.description, r.description);
    EXPECT_STREQ(p.series_id, r.series);
    EXPECT_STREQ(p.font_id, r.font);
    EXPECT_STREQ(p.mounting, r.mounting);
    EXPECT_EQ(p.width_mm, r.width);
    EXPECT_EQ(p.height_mm, r.height);
    EXPECT_EQ(p.rows, r.rows);
    EXPECT_EQ(std::string(p.syntax).rfind(r.syntax_start, 0), 0u) << p.id;
  }
  EXPECT_STREQ(c.styles[69].id, "P74");
  EXPECT_STREQ(c.styles[69].syntax, "D DD-D, D DD-DD, D DD-DDD, D DDD-D, D DDD-DD");
  EXPECT_EQ(std::string(c.styles[0].syntax).size(), std::strlen(
      "L LD, L LDD, L LDDD, L LDDDD, L LLD, L LLDD, L LLDDD, L LLDDDD, LL LD, LL LDD, LL LDDD, LL LDDDD, LL LLD, LL LLDD, "
      "LL LLDDD, LLL LD, LLL LDD, LLL LDDD, LLL LLD, LLL LLDD"));
}

TEST(DModule, BulkSizesAreTheCataloguesSizes) {
  Module m("D");
  EXPECT_EQ(cm_test::MeasureBulk(m.Models()), (cm_test::BulkSizes{28, 240300, 460, 43}));
  EXPECT_EQ(m.Models().font->template_count, 702);
  // First, second and third pictures; their sizes as the catalogue counts them.
  const CmCountryInfo& c = *m.Models().country;
  int slots[3] = {0, 0, 0};
  std::map<std::string, int> sizes;
  for (int i = 0; i < c.style_count; ++i)
    for (int k = 0; k < 3; ++k)
      if (const CmPlateImage* p = c.styles[i].images[k]) {
        ++slots[k];
        ++sizes[std::to_string(p->rows) + "x" + std::to_string(p->columns) + (p->colour ? "" : " grey")];
        EXPECT_EQ(cm_test::DecodeBase64(p->base64).size(), static_cast<size_t>(p->rows * p->columns * (p->colour ? 3 : 1)));
      }
  EXPECT_EQ(slots[0], 26);
  EXPECT_EQ(slots[1], 1);
  EXPECT_EQ(slots[2], 1);
  const std::map<std::string, int> expected = {{"22x104", 19}, {"40x68", 3}, {"26x51", 2}, {"22x70", 1},
                                               {"22x104 grey", 1}, {"40x56", 1}, {"26x48", 1}};
  EXPECT_EQ(sizes, expected);
  ASSERT_NE(c.styles[0].images[0], nullptr);
  EXPECT_EQ(c.styles[0].images[0]->columns, 70);
  EXPECT_EQ(c.styles[0].images[1]->colour, 0);
  EXPECT_EQ(c.styles[26].images[0], nullptr);  // P31
  EXPECT_EQ(c.styles[69].images[0], nullptr);  // P74
}

// ---- Automaton ----

TEST(DAutomaton, ClassesOfTheAlphabet) {
  Module m("D");
  const CmSyntaxModel& a = *m.Models().syntax;
  ASSERT_EQ(a.class_count, 43);
  const std::string alphabet = std::string("-.0123456789:=ABCDEFGHIJKLMNOPQRSTUVWXYZ") + kAe + kOe + kUe;
  for (int code = 0; code < 256; ++code) {
    const size_t at = alphabet.find(static_cast<char>(code));
    const int expected = code == 255 ? 0 : at == std::string::npos ? -1 : static_cast<int>(at);
    EXPECT_EQ(a.char_map[code], expected) << code;
  }
  // Umlauts are plate characters: their reading transitions are of kind 2, the separators of kind 4.
  int umlaut_reads = 0;
  for (int s = 0; s < cm_test::StateCount(a); ++s)
    for (int k = 0; k < a.class_count; ++k) {
      const CmSyntaxTransition& t = a.transitions[s * a.class_count + k];
      if (t.next_state < 0) continue;
      const char c = cm_test::Representative(a, k);
      const bool mark = c == '-' || c == '.' || c == ':' || c == '=';
      EXPECT_EQ(t.kind, mark ? 4 : 2) << s << " " << k;
      EXPECT_EQ(t.consumes, mark ? 0 : 1) << s << " " << k;  // marks are always inserted
      umlaut_reads += k >= 40;
    }
  EXPECT_GT(umlaut_reads, 0);
}

TEST(DAutomaton, ReadingsOfTheDistrictsAndTheirSeparators) {
  Module m("D");
  const CmSyntaxModel& a = *m.Models().syntax;
  auto has = [&](const std::string& input, const std::string& reading) {
    const std::vector<std::string> found = cm_test::Walk(a, input);
    return std::find(found.begin(), found.end(), reading) != found.end();
  };
  const std::string mue = std::string("M") + kUe, saek = std::string("S") + kAe + "K";
  struct Case {
    std::string input, reading;
    bool read;
  } cases[] = {
      // Every split of the letters into a district and the rest that the districts allow.
      {"BAB123", "B[:]AB123", true}, {"BAB123", "BA[:]B123", true}, {"BAB123", "B[=]AB123", true},
      {"BAB123", "BAB[:]123", false},  // BAB is no district
      {mue + "AB12", mue + "[:]AB12", true}, {saek + "A1", saek + "[:]A1", true},
      {saek + "A1", saek + "[.]A1", false},  // the "04" and E/H plates are not issued in SÄK
      {"B04123", "B[.]04123", true}, {"KLE12H", "KLE[.]12H", true}, {"KAB12E", "K[.]AB12E", true},
      {"KAB12X", "K[.]AB12X", false}, {"M123456", "M[:]123456", true}, {"HH1234567", "HH[:]1234567", false},
      {"HHAB1234", "HH[:]AB1234", true}, {"HHABC123", "HH[:]ABC123", false},  // three letters after the gap
      {"Y123456", "Y[-]123456", true}, {"X1234", "X[-]1234", true}, {"BW12345", "BW[.]12[-]345", true},
      {"01", "0[-]1", true}, {"01", "0[=]1", true}, {"11", "1[-]1", true}, {"01234", "0[:]12[-]34", true},
      {"NRW412", "NRW4[:]12", true},
  };
  for (const Case& c : cases) EXPECT_EQ(has(c.input, c.reading), c.read) << c.input << " " << c.reading;
  // A reading of "0" and digits must insert a separator; a first character of no class reads nothing.
  for (const std::string& r : cm_test::Walk(a, "01")) EXPECT_TRUE(r == "0[-]1" || r == "0[=]1" || r == "0[:]1") << r;
  for (const char* text : {"a12", "", "0", "B", "QAB12", "1AB12", "BAB12345"}) EXPECT_TRUE(cm_test::Walk(a, text).empty()) << text;
}

// ---- Plates of the styles ----

// A plate text of a syntax-text layout: the first group a district of its length, then
// letters and digits in turn; symbols ('#') the plate carries but nobody reads are dropped.
std::string Sample(const std::string& layout, int seed, bool military) {
  static const char* districts[] = {"K", "KS", "KLE"};
  // The military plates begin with X (NATO) or Y (Bundeswehr, after its flag).
  if (military && layout.rfind("L-", 0) == 0) return Sample("X" + layout.substr(1), seed, false);
  if (military && layout.rfind("#L-", 0) == 0) return Sample("Y" + layout.substr(2), seed, false);
  const std::string letters = "BHNRSFKET", digits = "2847";
  size_t first = 0;
  while (first < layout.size() && layout[first] == 'L') ++first;
  std::string s = first >= 1 && first <= 3 ? districts[first - 1] : layout.substr(0, first);
  for (size_t i = first; i < layout.size(); ++i) {
    const char c = layout[i];
    if (c == 'L') s += letters[seed++ % letters.size()];
    else if (c == 'D') s += digits[seed++ % digits.size()];
    else if (c != '#') s += c;
  }
  return s;
}

// The reading of a plate text: the mark the automaton inserts at the group gap (' ', '-'
// or '/'), or nothing when the text is of no family the German checks know. The NATO (X)
// and Bundeswehr (Y) numbers are read with their dash on one line and on two.
struct Family {
  std::string reading;  // symbols with the separator
  size_t gap = 0;       // list index of the separator
};

bool Letter(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

bool FamilyOf(const std::string& text, bool din, int rows, Family* f) {
  if ((text[0] == 'X' || text[0] == 'Y') && text.size() >= 3 && (text[1] == '-' || text[1] == '/')) {
    const std::string rest = text.substr(2);
    if (rest.size() > 6 || rest.find_first_not_of("0123456789") != std::string::npos) return false;
    f->reading = text.substr(0, 1) + '-' + rest;
    f->gap = 1;
    return true;
  }
  size_t c = 0;
  while (c < text.size() && Letter(text[c])) ++c;
  if (c < 1 || c > 3 || c >= text.size()) return false;
  const char gap = text[c];
  if (gap != (rows == 2 ? '/' : din ? '-' : ' ')) return false;
  const std::string rest = text.substr(c + 1);
  size_t b = 0, n = 0;
  while (b < rest.size() && Letter(rest[b])) ++b;
  while (b + n < rest.size() && Digit(rest[b + n])) ++n;
  if (b + n != rest.size()) return false;
  char separator = din ? '=' : ':';
  if (b >= 1) {
    if (b > 2 || n < 1 || n > 4 || c + b + n > 8) return false;
  } else {
    if (!din && rest.rfind("04", 0) == 0) {
      if (n < 3 || c + n > 8) return false;
      separator = '.';
    } else if (n < 3 || n > 6 || c + n > 8) {
      return false;
    }
  }
  f->reading = text.substr(0, c) + separator + rest;
  f->gap = c;
  return true;
}

// Boxes of a reading at the nominal widths of a typeface class (1/10 mm, one box unit
// each): close gaps `close`, the group gap `gap`, the letter-digit gap `boundary`; on two
// lines the first group above, centred over the second group and the digits. The
// separator at `separator` has no box.
std::vector<Item> Boxes(const std::string& reading, size_t separator, int typeface, int rows, int close, int gap,
                        int boundary) {
  std::vector<Item> items(reading.size());
  std::vector<int> widths(reading.size());
  for (size_t i = 0; i < reading.size(); ++i) widths[i] = CmGermanTypefaceWidth(reading[i], typeface);
  size_t last_letter = separator;
  while (last_letter + 1 < reading.size() && Letter(reading[last_letter + 1])) ++last_letter;
  auto line = [&](size_t from, size_t to, int x, int top) {
    for (size_t i = from; i < to; ++i) {
      if (i == separator) continue;
      items[i] = {reading[i], true, x, x + widths[i], top, top + 750, 800};
      x += widths[i];
      if (i + 1 == separator) x += gap;
      else if (i == last_letter && last_letter != separator) x += boundary;
      else x += close;
    }
    return x;
  };
  items[separator] = {reading[separator], false, 0, 0, 0, 0, 0};
  if (rows == 1) {
    line(0, reading.size(), 1000, 500);
  } else {
    const int lower_end = line(separator + 1, reading.size(), 1000, 1500);
    int upper = 0;
    for (size_t i = 0; i < separator; ++i) upper += widths[i] + (i + 1 < separator ? close : 0);
    line(0, separator, 1000 + (lower_end - close - 1000 - upper) / 2, 500);
  }
  return items;
}

int Check(Module& m, const std::vector<Item>& items, int two_lines, std::string* symbols = nullptr) {
  Reading r(items, two_lines);
  const int kept = m.Models().syntax->check(&r.candidate);
  if (symbols) *symbols = r.Symbols();
  return kept;
}

int TypefaceClass(const std::string& font) {
  return font == "FE_M" ? kDeFeM : font == "FE_E" ? kDeFeE : font == "DIN_1451_M" ? kDeDinM : kDeDinE;
}

TEST(DSyntax, EveryStylesPlatesAreReadAndKeptAndAWrongClassIsDropped) {
  Module m("D");
  const CmCountryInfo& c = *m.Models().country;
  const CmSyntaxModel& a = *m.Models().syntax;
  int styles_kept = 0, plates = 0;
  std::vector<std::string> never;
  for (int i = 0; i < c.style_count; ++i) {
    const CmPlateStyle& p = c.styles[i];
    const std::string font = p.font_id;
    const bool din = font.rfind("DIN", 0) == 0;
    const int typeface = TypefaceClass(font);
    bool any = false;
    int seed = i;
    for (const std::string& layout : Split(p.syntax)) {
      const std::string text = Sample(layout, seed++, std::string(p.series_id) == "MILITARY");
      Family f;
      if (!FamilyOf(text, din, p.rows, &f)) {
        // Layouts of none of the families above (the official plates, judged with their
        // marks by the official check) are dropped read without their marks.
        std::string symbols;
        for (char ch : text)
          if (Letter(ch) || Digit(ch)) symbols += ch;
        std::vector<Item> items;
        int x = 1000;
        for (char ch : symbols) items.push_back({ch, true, x, x + 450, 500, 1250, 800}), x += 500;
        EXPECT_EQ(Check(m, items, p.rows == 2 ? 1 : 0), 0) << p.id << " " << text;
        continue;
      }
      SCOPED_TRACE(std::string(p.id) + " " + text + " as " + f.reading);
      // The automaton reads the plate's characters and inserts the separator.
      std::string input = f.reading, expected = f.reading;
      input.erase(f.gap, 1);
      expected.replace(f.gap, 1, std::string("[") + f.reading[f.gap] + "]");
      const std::vector<std::string> found = cm_test::Walk(a, input);
      EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end());
      // Gaps of the typeface's plates in its own letter width: FE about a tenth of a letter
      // between neighbours, DIN a fifth; the group gap 1.35 letters, the letter-digit gap half a letter.
      const int letter = CmGermanTypefaceWidth('K', typeface);
      const int close = letter * (din ? 20 : 10) / 100, gap = letter * 135 / 100, boundary = letter * 53 / 100;
      std::vector<Item> items = Boxes(f.reading, f.gap, typeface, p.rows, close, gap, boundary);
      std::string symbols;
      // On two lines the lines must be centred over each other (either centre within the
      // other line), and a DIN reading needs a close gap for the median ("l=ld" and "X-2"
      // have none).
      const int upper = items[0].left + items[f.gap - 1].right, lower = items[f.gap + 1].left + items.back().right;
      const bool aligned = p.rows == 1 || std::abs(upper - lower) <= std::max(items[f.gap - 1].right - items[0].left,
                                                                              items.back().right - items[f.gap + 1].left);
      int close_gaps = 0;
      for (size_t i = 1; i < f.reading.size(); ++i)
        close_gaps += i != f.gap && i != f.gap + 1 && Letter(f.reading[i - 1]) == Letter(f.reading[i]);
      const bool median = !(din && p.rows == 2 && close_gaps == 0);
      EXPECT_EQ(Check(m, items, p.rows == 2 ? 1 : 0, &symbols), aligned && median ? 1 : 0);
      if (!aligned || !median) continue;
      EXPECT_EQ(symbols, f.reading);  // the check never changes a symbol
      // The last digit turned to a letter, the first letter to a digit: no family any more.
      std::vector<Item> wrong = items;
      wrong.back().symbol = 'K';
      EXPECT_EQ(Check(m, wrong, p.rows == 2 ? 1 : 0), 0);
      wrong = items;
      wrong.front().symbol = '7';
      EXPECT_EQ(Check(m, wrong, p.rows == 2 ? 1 : 0), 0);
      any = true;
      ++plates;
    }
    styles_kept += any;
    if (!any) never.push_back(p.id);
  }
  // Every style of the district registrations (standard, historical, tax exempt) and of the
  // military plates (US forces, NATO, Bundeswehr) has plates that are kept here; the
  // diplomatic ones (a leading digit, the number of a mission) are none of these families.
  for (int i = 0; i < c.style_count; ++i) {
    const std::string series = c.styles[i].series_id, id = c.styles[i].id;
    const bool kept = std::find(never.begin(), never.end(), id) == never.end();
    if (series == "NORMAL" || series == "HISTORICAL" || series == "EXEMPT" || series == "MILITARY") {
      EXPECT_TRUE(kept) << id;
    }
    if (series == "DIPLOMATIC") {
      EXPECT_FALSE(kept) << id;
    }
  }
  EXPECT_GE(styles_kept, 60);
  EXPECT_GT(plates, 1000);
}

TEST(DSyntax, OneLineAcceptanceWritesThePlateBoxAndTwoLinesWriteNothing) {
  Module m("D");
  const std::string reading = "KS:BH284";
  Reading one(Boxes(reading, 2, kDeFeM, 1, 50, 640, 250), 0);
  ASSERT_EQ(m.Models().syntax->check(&one.candidate), 1);
  EXPECT_EQ(one.candidate.plate_box[0], 1000);
  EXPECT_EQ(one.candidate.plate_box[1], one.boxes.back().right);
  EXPECT_EQ(one.candidate.plate_box[2], 500);
  EXPECT_EQ(one.candidate.plate_box[3], 1250);
  Reading two(Boxes(reading, 2, kDeFeM, 2, 50, 640, 250), 1);
  ASSERT_EQ(m.Models().syntax->check(&two.candidate), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(two.candidate.plate_box[k], 0);
}

// Readings that cannot be measured are dropped, never divided by: a letter or digit without
// a box, boxes of no width, a reading of no boxes at all.
TEST(DSyntax, UnmeasurableReadingsAreDropped) {
  Module m("D");
  const std::string reading = "KS:BH284";
  for (int two_lines : {0, 1}) {
    const std::vector<Item> good = Boxes(reading, 2, kDeFeM, two_lines ? 2 : 1, 50, 640, 250);
    ASSERT_EQ(Check(m, good, two_lines), 1);
    for (size_t k : {0u, 3u, 7u}) {
      std::vector<Item> unboxed = good;
      unboxed[k].boxed = false;
      EXPECT_EQ(Check(m, unboxed, two_lines), 0) << k;
    }
    std::vector<Item> flat = good;
    for (Item& i : flat) i.right = i.left;
    EXPECT_EQ(Check(m, flat, two_lines), 0);
    std::vector<Item> none = good;
    for (Item& i : none) i.boxed = false;
    EXPECT_EQ(Check(m, none, two_lines), 0);
  }
}

// The DIN two-line check judges the close gaps against their median; with an even count
// the median is the mean of the two middle gaps (truncated), so four gaps of 0, 0, 300 and
// 300 (1/10 mm) give 150: every gap lies within 100 of it only when the median is not one
// of the middle values themselves. Without a close gap there is no median and the reading
// is dropped.
TEST(DSyntax, TheDinTwoLineMedianOfAnEvenCountIsTheMeanOfTheMiddleGaps) {
  Module m("D");
  // Lower line laid out with the close gaps given in order, the upper line centred over it.
  auto plate = [](const std::string& reading, size_t separator, std::vector<int> gaps, int boundary) {
    std::vector<Item> items = Boxes(reading, separator, kDeDinM, 2, 0, 0, boundary);
    size_t last_letter = separator;
    while (Letter(reading[last_letter + 1])) ++last_letter;
    int x = 1000;
    size_t g = 0;
    for (size_t i = separator + 1; i < reading.size(); ++i) {
      const int w = items[i].right - items[i].left;
      items[i].left = x, items[i].right = x + w;
      x += w + (i == last_letter ? boundary : i + 1 < reading.size() ? gaps[g++] : 0);
    }
    const int shift = (items.back().right + 1000) / 2 - (items[0].left + items[separator - 1].right) / 2;
    for (size_t i = 0; i < separator; ++i) items[i].left += shift, items[i].right += shift;
    return items;
  };
  // "K=BH2847": close gaps B-H, 2-8, 8-4, 4-7.
  EXPECT_EQ(Check(m, plate("K=BH2847", 1, {100, 100, 160, 160}, 300), 1), 1);
  // Median 150 of {100, 100, 200, 200}: all within 100; the element at n / 2 (200) would pass too.
  EXPECT_EQ(Check(m, plate("K=BH2847", 1, {100, 100, 200, 200}, 300), 1), 1);
  // {0, 0, 190, 190}: mean of the middle pair 95 keeps every gap within 100; the upper middle
  // value 190 would drop the 0 gaps; the lower one 0 the 190 gaps.
  EXPECT_EQ(Check(m, plate("K=BH2847", 1, {0, 0, 190, 190}, 300), 1), 1);
  EXPECT_EQ(Check(m, plate("K=BH2847", 1, {0, 0, 210, 210}, 300), 1), 0);
  // "K=B2": no close gap, so no median to judge by: dropped whatever its letter-digit gap,
  // while "K=B28" with one close gap and the same boundary stands.
  EXPECT_EQ(Check(m, plate("K=B2", 1, {}, 300), 1), 0);
  EXPECT_EQ(Check(m, plate("K=B28", 1, {100}, 300), 1), 1);
  int32_t even[] = {300, 0, 300, 0}, odd[] = {5, 1, 3};
  EXPECT_EQ(CmMedianOfInts(even, 4), 150);
  EXPECT_EQ(CmMedianOfInts(odd, 3), 3);
}

// ---- Template networks ----

TEST(DFontModel, NetworksSetsAndTemplateCounts) {
  Module m("D");
  const CmFontModel& f = *m.Models().font;
  EXPECT_STREQ(f.code, "D");
  EXPECT_STREQ(f.description, "D model containing: D_DIN_1451E, D_DIN_1451M, D_FE");
  EXPECT_EQ(f.normalised_height, 30);
  ASSERT_EQ(f.network_count, 39);
  ASSERT_EQ(f.set_count, 40);
  ASSERT_EQ(f.range_set_count, 1);
  EXPECT_STREQ(f.range_set_names[0], "DEFAULT_RANGES");
  const std::string characters = std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") + kAe + kOe + kUe;
  int number = 0;
  for (int n = 0; n < 39; ++n) {
    const char ch = characters[n];
    const std::string suffix = n < 36 ? std::string(1, ch) : std::string("e") + "AOU"[n - 36];
    EXPECT_STREQ(f.networks[n].name, ("MatchD" + suffix).c_str());
    EXPECT_STREQ(f.sets[n].name, ("Set_" + std::string(1, ch)).c_str());
    ASSERT_EQ(f.sets[n].template_count, 18) << ch;
    for (int k = 0; k < 18; ++k) EXPECT_EQ(f.sets[n].templates[k], number++);
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, 18);
    const std::regex name("._D_(DIN_1451M|DIN_1451E|FE)_H30(_F[0-9]+)?_L2_R2_[0-9A-F]{8}");
    // Within a factor D_FE, D_DIN_1451E, D_DIN_1451M; the umlauts report the codes of a, o and u.
    const char* faces[] = {"D_FE", "D_DIN_1451E", "D_DIN_1451M"};
    const char reported = n < 36 ? ch : "aou"[n - 36];
    for (int k = 0; k < 18; ++k) {
      const CmTemplateInfo& info = d.infos[k];
      EXPECT_EQ(static_cast<char>(info.character), reported);
      EXPECT_STREQ(info.font_name, faces[k % 3]);
      EXPECT_EQ(info.width_factor, 80 + 10 * (k / 3));
      EXPECT_EQ(d.heights[k], 30);
      // The templates follow their glyph with two columns either side.
      EXPECT_EQ(info.left_margin, 2);
      EXPECT_EQ(info.right_margin, 2);
      EXPECT_GE(d.widths[k], 7);
      EXPECT_LE(d.widths[k], 48);
      if (k >= 3) {
        EXPECT_GE(d.widths[k], d.widths[k - 3]) << d.names[k];
      }
      EXPECT_EQ(d.names[k][0], reported);
      EXPECT_TRUE(std::regex_match(std::string(d.names[k]).substr(0), name)) << d.names[k];
      // An umlaut's dots stand above its body: a row without ink parts them in the top third.
      if (n >= 36) {
        auto ink_row = [&](int y) {
          for (int x = 0; x < d.widths[k]; ++x)
            if (d.templates[k][y * d.widths[k] + x] == 0) return true;
          return false;
        };
        bool parted = false;
        for (int y = 1; y < 10; ++y) parted = parted || (ink_row(0) && !ink_row(y) && ink_row(y + 1));
        EXPECT_TRUE(parted) << d.names[k];
      }
    }
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 702);
  // The sets of the umlauts hold templates 648 to 701; "Set_O0" those of '0', 'O' and 'Q'.
  EXPECT_EQ(f.sets[36].templates[0], 648);
  EXPECT_EQ(f.sets[38].templates[17], 701);
  EXPECT_STREQ(f.sets[39].name, "Set_O0");
  ASSERT_EQ(f.sets[39].template_count, 54);
  std::vector<int> joined;
  for (int n : {0, 24, 26})
    for (int k = 0; k < 18; ++k) joined.push_back(f.sets[n].templates[k]);
  EXPECT_EQ(std::vector<int>(f.sets[39].templates, f.sets[39].templates + 54), joined);
  for (int t = 0; t < 702; ++t) {
    const int32_t* r = f.templates[t].ranges;
    EXPECT_EQ(f.templates[t].link_count, 0);
    EXPECT_TRUE(r[0] == 2 && r[1] == 2 && r[2] == 3 && r[3] == 3) << t;
  }
}

glyphs::Grey Character(unsigned char c, const char* font, double width_factor) {
  return cm_test::DrawnCharacter(c, font, width_factor, 30);
}

float BestScore(const CmMatchNetwork& network, const glyphs::Grey& image) {
  return cm_test::BestScore(network, image, cm_test::MarginRegion, cm_test::MapSize::kRegion);
}

// A DIN character matches its own network best; an umlaut matches its umlaut network
// better than the network of its bare letter.
TEST(DFontModel, CharactersMatchTheirOwnNetworkBest) {
  Module m("D");
  const CmFontModel& f = *m.Models().font;
  const std::string characters = std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") + kAe + kOe + kUe;
  int own_best = 0;
  std::string report;
  for (int n = 0; n < 39; ++n) {
    // The Ö of OSP-DIN has lost its dots; the templates draw it from LiberationSansNarrow-Bold.
    const glyphs::Grey image = Character(static_cast<unsigned char>(characters[n]),
                                         characters[n] == kOe ? "LiberationSansNarrow-Bold" : "OSP-DIN", 0.95);
    float own = 0, other = 0;
    int other_network = -1;
    for (int o = 0; o < 39; ++o) {
      const float score = BestScore(f.networks[o], image);
      if (o == n) own = score;
      else if (score > other) other = score, other_network = o;
    }
    EXPECT_GE(own, 0.9f) << characters[n];
    // '0' and 'O' are one glyph in the DIN cut (they share "Set_O0"): either network is right.
    const bool zero_or_o = characters[n] == '0' || characters[n] == 'O';
    const bool partner = zero_or_o && (f.networks[other_network].name == std::string("MatchD0") ||
                                       f.networks[other_network].name == std::string("MatchDO"));
    own_best += own > other || (partner && own >= other);
    if (own <= other)
      report += std::string(1, characters[n]) + ">" + f.networks[other_network].name + " " + std::to_string(own) + "/" +
                std::to_string(other) + " ";
  }
  EXPECT_GE(own_best, 38) << report;
  const int bare[] = {10, 24, 30};  // 'A', 'O', 'U'
  for (int u = 0; u < 3; ++u) {
    // A bare letter matches its own network better than its umlaut's.
    const glyphs::Grey image = Character(static_cast<unsigned char>(characters[bare[u]]), "OSP-DIN", 1.0);
    EXPECT_GT(BestScore(f.networks[bare[u]], image), BestScore(f.networks[36 + u], image)) << u;
  }
}

// ---- Readchar with template verification and the umlaut test ----

struct Steps : cm_test::ReadcharSteps {
  Steps() : ReadcharSteps("D") {
    for (int i = 0; i < 4; ++i) *r.font_index_slots[i] = 10 + i;  // DIN_M, DIN_E, FE_M, FE_E
  }
};

TEST(DReadchar, TheMatchRequestNamesTheSetOfTheNeuralSymbolAndAnEmptyTypefaceList) {
  struct Case {
    char symbol;
    const char* set;
  } cases[] = {{'O', "Set_O0"}, {'0', "Set_O0"}, {'Q', "Set_Q"}, {'B', "Set_B"}, {'7', "Set_7"}};
  for (const Case& c : cases) {
    Steps s;
    s.Step();
    ASSERT_EQ(s.request.operation_count, 1);
    EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_NEURAL);
    EXPECT_EQ(s.request.operations[0].count, 1);
    EXPECT_STREQ(s.request.operations[0].model_code, "D");
    s.request.results[0].classes[0] = {c.symbol, 800};
    s.request.results[0].class_count = 1;
    s.Step();
    ASSERT_EQ(s.request.operation_count, 1);
    const CmReadcharOperation& op = s.request.operations[0];
    EXPECT_EQ(op.kind, CM_READCHAR_MATCH);
    EXPECT_EQ(op.count, 4);
    EXPECT_STREQ(op.character_set, c.set);
    EXPECT_STREQ(op.font_model_code, "D");
    EXPECT_STREQ(op.range_set, "DEFAULT_RANGES");
    // "D_DIN_1451M:D_DIN_1451E:D_FE" does not fit the field: sent empty, which names every typeface.
    EXPECT_STREQ(op.font_list, "");
    EXPECT_EQ(s.state.alternative_count, 4);
    // The requested set exists in the font model.
    bool found = false;
    for (int k = 0; k < s.m.Models().font->set_count; ++k) found = found || std::strcmp(s.m.Models().font->sets[k].name, c.set) == 0;
    EXPECT_TRUE(found) << c.set;
  }
}

TEST(DReadchar, CandidatesOfTheJoinedSetAreTheOutputsWithTheNeuralScore) {
  Steps s;
  s.Classify({{'O', 812}});
  s.Match({'O', '0', 'Q'});
  EXPECT_EQ(s.request.operations[0].kind, CM_READCHAR_OUTPUT_VERIFIED);
  EXPECT_EQ(s.Outputs(), "O812 0812 Q812 ");
  // The font index by the template number's parity: even FE_E, odd FE_M.
  EXPECT_EQ(s.state.alternatives[0].font_index, 13);
  EXPECT_EQ(s.state.alternatives[1].font_index, 12);
  s.Step();
  EXPECT_EQ(s.request.operation_count, 0);
  Steps b;
  b.Classify({{'B', 700}});
  b.Match({'B'});
  EXPECT_EQ(b.Outputs(), "B700 ");
}

TEST(DReadchar, AnImageOfFourFifthsOfTheReferenceHeightIsAnUmlaut) {
  std::vector<uint8_t> pixels(40 * 20, 255);
  std::vector<uint8_t*> rows(40);
  for (int y = 0; y < 40; ++y) rows[y] = &pixels[y * 20];
  CmImageArray image{};
  image.width = 20;
  image.height = 40;
  image.kind = 1;
  image.grey8 = rows.data();
  Steps s;
  s.context.reference_height = 50;
  s.context.image = &image;
  s.Classify({{'O', 800}});
  s.Match({'O'});
  EXPECT_EQ(s.Outputs(), std::string(1, kOe) + "849 ");
  EXPECT_EQ(s.state.alternatives[0].match.symbol, kOe);
  EXPECT_NEAR(s.state.alternatives[0].match.score, (0.9f + 0.9f) * 0.5, 1e-6);
}

// An image of the reference height whose dots stand apart from the body: the gap is found
// scanning from floor(0.3 H) up to floor(0.15 H), and the last blank row found in that order
// (the highest, row 6) gives the confidence: q = 34 / 40, t = 0.85 in single-precision
// constants (0.84999996...), score floor((849.99996 + 800) / 2) = 824; the first blank row
// found (row 9) would give 837.
TEST(DReadchar, TheHighestBlankRowOfTheDotGapDecidesTheUmlautScore) {
  std::vector<uint8_t> pixels(40 * 20, 255);
  std::vector<uint8_t*> rows(40);
  for (int y = 0; y < 40; ++y) rows[y] = &pixels[y * 20];
  for (int y = 2; y <= 5; ++y)
    for (int x : {4, 5, 6, 7, 12, 13, 14, 15}) rows[y][x] = 0;  // the dots
  for (int y = 10; y < 40; ++y)
    for (int x = 2; x < 18; ++x) rows[y][x] = 0;  // the body
  CmImageArray image{};
  image.width = 20;
  image.height = 40;
  image.kind = 1;
  image.grey8 = rows.data();
  for (const auto& [symbol, umlaut] : {std::pair{'O', kOe}, std::pair{'A', kAe}, std::pair{'U', kUe}}) {
    Steps s;
    s.context.reference_height = 40;
    s.context.image = &image;
    s.Classify({{symbol, 800}});
    s.Match({symbol});
    EXPECT_EQ(s.Outputs(), std::string(1, umlaut) + "824 ");
  }
  // One blank row only: no umlaut; the image is of the full height, so no umlaut alternative either.
  for (int x = 2; x < 18; ++x) rows[7][x] = rows[8][x] = rows[9][x] = 0;
  Steps s;
  s.context.reference_height = 40;
  s.context.image = &image;
  s.Classify({{'O', 800}});
  s.Match({'O'});
  EXPECT_EQ(s.Outputs(), "O800 ");
}

TEST(DReadchar, NoClassEndsWithoutOutput) {
  Steps s;
  s.Classify({});
  EXPECT_EQ(s.request.operation_count, 0);
  EXPECT_EQ(s.state.alternative_count, 0);
}

// ---- Trained networks ----

TEST(DNeural, CleanGlyphsAreRead) {
  Module m("D");
  const cm_test::GlyphReading g = cm_test::ReadCleanGlyphs(
      *m.Models().neural, {"OSP-DIN", "DejaVuSansCondensed-Bold", "RobotoCondensed-Bold"}, 240924, 3);
  EXPECT_TRUE(g.scores_in_range);
  // 'O' shares the output of '0': reading it as the digit is right.
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at)
    if (!(g.wrong[at - 1] == 'O' && g.wrong[at + 1] == '0')) ++misses;
  EXPECT_LE(misses * 100, g.count * 2) << g.wrong;
}

}  // namespace
