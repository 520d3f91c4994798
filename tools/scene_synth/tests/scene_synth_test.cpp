// The scene tool: same seed same bytes, truths that agree with the pictures, texts the
// module's syntax accepts, and scenes the engine reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korvane.h"
#include "synth_run.h"
#include "synth_scene.h"
#include "synth_styles.h"

namespace fs = std::filesystem;

namespace {

// These tests run the scene tool from its data files to its finished pictures, with the engine as
// the outside judge. Most of them load a country's styles and layouts, draw a text that the
// module's syntax accepts, render it under chosen conditions and compare the recorded truth with
// the pixels or with the text. Others run the whole tool into a temporary folder and read back
// what it wrote, or call one parser or helper directly. The last two write JPEG pictures and let
// the engine recognise them. The engine library is initialised once for the whole program, before
// the first test, because the syntax checks and recognition depend on it. Seeds are fixed
// throughout, so a failure can be repeated.
class Engine : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(KorvaneInitLibrary("scene-synth-test", nullptr, nullptr), KORVANE_RETURN_OK); }
  void TearDown() override { KorvaneFinitLibrary(); }
};
// The initialiser runs before main, so the environment is registered by the time the tests start.
// Googletest takes ownership of the object and deletes it; nothing here may delete it. The pointer
// exists only to make the call happen.
const testing::Environment* const kEngine = testing::AddGlobalTestEnvironment(new Engine);

// Owns one fresh directory for the length of a test. The destructor also runs when an ASSERT
// leaves the test early, so the files go away on failure too.
struct Folder {
  fs::path path;
  Folder() {
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal. The path copies the result before the array goes out of scope.
    char name[] = "/tmp/korvane_synth_test_XXXXXX";
    path = mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
};

// Reads a folder into a map from bare file name to raw bytes. Leaving the folder out of the key
// lets two runs in different directories compare equal, and the sorted map removes the unspecified
// order of the directory iterator. Subfolders are not descended into.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    // Binary mode keeps the bytes as written, which a byte-for-byte comparison of pictures needs.
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    out[e.path().filename().string()] = s.str();
  }
  return out;
}

// A valid set of options that the tests start from. The refusal tests build it anew and spoil one
// field each time, so that a refusal can be put down to that field.
synth::RunOptions Options(const fs::path& out, uint64_t seed, int count) {
  synth::RunOptions o;
  o.countries = {"BG", "UAE_DU"};
  o.count = count;
  o.seed = seed;
  o.conditions.min_plate_width = 60;
  o.conditions.max_plate_width = 160;
  o.modules = KORVANE_SYNTH_MODULES;
  o.out = out.string();
  return o;
}

// Loads a country's styles and fills the caller's layouts, which DrawText needs along with a
// style. A failed load is recorded with EXPECT because ASSERT cannot be used in a function that
// returns a value; the test then goes on with whatever was loaded.
std::vector<synth::Style> Styles(const std::string& country, synth::Layouts* layouts) {
  std::vector<synth::Style> styles;
  std::string error;
  EXPECT_TRUE(synth::LoadCountry(KORVANE_SYNTH_MODULES, country, &styles, layouts, &error)) << error;
  return styles;
}

// The count is for the whole run and not per country: 5 scenes over two countries give 5 x 3 = 15
// files. Two runs with seed 11 must match in every file, and the run with seed 12 must produce the
// same file names with different pictures.
TEST(SceneSynth, SameSeedGivesTheSameBytesAndAnotherSeedOtherScenes) {
  Folder a, b, c;
  std::string error;
  ASSERT_TRUE(synth::Run(Options(a.path, 11, 5), &error)) << error;
  ASSERT_TRUE(synth::Run(Options(b.path, 11, 5), &error)) << error;
  ASSERT_TRUE(synth::Run(Options(c.path, 12, 5), &error)) << error;
  const auto first = Contents(a.path), second = Contents(b.path), other = Contents(c.path);
  ASSERT_EQ(first.size(), 15u);  // picture, annotation and truth per scene, no leftovers
  // Comparing inside EXPECT_TRUE means that a mismatch prints only "false", not the contents of
  // the pictures.
  EXPECT_TRUE(first == second);
  ASSERT_EQ(other.size(), first.size());
  for (const auto& [name, bytes] : first) {
    ASSERT_TRUE(other.count(name)) << name;
    // Only the pictures have to differ. The text files are left out of the comparison, so a value
    // that happens to agree under both seeds does no harm.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") EXPECT_NE(bytes, other.at(name)) << name;
  }
}

// The annotation is one line of six tab-separated fields: the picture's name, four numbers for the
// box, and the plate. The test matches it against the files in the folder and against the truth
// file of the same stem.
TEST(SceneSynth, TheAnnotationNamesThePictureItsBoxAndPlate) {
  Folder f;
  std::string error;
  ASSERT_TRUE(synth::Run(Options(f.path, 5, 12), &error)) << error;
  int scenes = 0;
  for (const auto& e : fs::directory_iterator(f.path)) {
    const std::string name = e.path().filename().string();
    // Passes over pictures and truth files, so that each scene is counted once and the total can
    // be held against the 12 asked for.
    if (e.path().extension() != ".txt" || name.find(".truth") != std::string::npos) continue;
    ++scenes;
    std::ifstream in(e.path());
    std::string line, rest;
    ASSERT_TRUE(std::getline(in, line));
    // An empty second line is tolerated; a second line with anything in it fails.
    EXPECT_FALSE(std::getline(in, rest) && !rest.empty()) << name << ": one line only";
    std::vector<std::string> fields;
    std::stringstream s(line);
    // Splitting with getline keeps an empty field in the middle but yields none after a trailing
    // tab. A line whose plate is missing therefore gives five fields and stops at the count check,
    // before any field is indexed.
    for (std::string field; std::getline(s, field, '\t');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 6u) << line;
    EXPECT_EQ(fields[0], e.path().stem().string() + ".jpg");
    EXPECT_TRUE(fs::exists(f.path / fields[0]));
    EXPECT_GT(std::stoi(fields[3]), 0);
    EXPECT_GT(std::stoi(fields[4]), 0);
    EXPECT_FALSE(fields[5].empty());
    EXPECT_EQ(synth::Symbols(fields[5]), fields[5]) << "only letters and digits";
    // The truth file carries the same plate and box.
    std::ifstream t(f.path / (e.path().stem().string() + ".truth.json"));
    std::stringstream truth;
    truth << t.rdbuf();
    // The truth is searched as plain text, not parsed as JSON. The key, the space after the colon
    // and the quotes are part of the match, so a change of the writer's spacing has to be made
    // here as well.
    EXPECT_NE(truth.str().find("\"plate\": \"" + fields[5] + "\""), std::string::npos);
    // The four numbers are compared as the annotation spells them, so both files must write them
    // alike, in the same order and separated by a comma and a blank.
    EXPECT_NE(truth.str().find("\"box\": [" + fields[1] + ", " + fields[2] + ", " + fields[3] + ", " + fields[4] + "]"),
              std::string::npos);
  }
  EXPECT_EQ(scenes, 12);
}

// Tests a point against each edge by the sign of a cross product. Dividing that product by the
// edge's length gives the distance from the edge, so `slack` is in pixels. For the edge (0,0) to
// (10,0), the point (5,3) gives 30 and is inside; (5,-1) gives -10, which is below -0.1 at a slack
// of 0.01, and is outside. The quadrangle must be convex with its corners in clockwise order on
// the picture, otherwise the signs turn round.
bool InsideQuad(const synth::Point q[4], synth::Point p, double slack) {
  for (int i = 0; i < 4; ++i) {
    const synth::Point a = q[i], b = q[(i + 1) % 4];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross < -slack * std::hypot(b.x - a.x, b.y - a.y)) return false;  // clockwise in image rows
  }
  return true;
}

// Every style of both modules, full range of conditions.
TEST(SceneSynth, TruthsAgreeWithEachOther) {
  for (const std::string country : {"BG", "UAE_DU"}) {
    synth::Layouts layouts;
    const auto styles = Styles(country, &layouts);
    for (const synth::Style& style : styles)
      for (uint64_t seed = 1; seed <= 3; ++seed) {
        synth::Random r(seed);
        // The text still holds its blanks and its '/' between lines. Symbols strips them further
        // down, which leaves one entry per drawn character.
        const std::string text =
            synth::DrawText(style, layouts, r, [&](const std::string& t) { return synth::Accepts(country, t); });
        ASSERT_FALSE(text.empty()) << style.name;
        synth::Conditions cond;
        cond.min_plate_width = 60;
        cond.max_plate_width = 400;
        // Multiplying by 977 keeps the render seeds of different styles and rounds apart while the
        // style index stays below 977: seed 2 with index 3 gives 1957.
        const synth::Scene s = synth::Render(style, text, cond, seed * 977 + style.index);
        SCOPED_TRACE(style.name + " " + text);
        const std::string symbols = synth::Symbols(text);
        ASSERT_EQ(s.characters.size(), symbols.size());
        // The extremes start far outside any picture, so the first corner replaces all four of
        // them.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const synth::Point& p : s.corners) {
          x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
          // Corners are positions between pixels and not pixel indices, so a corner may lie
          // exactly on the picture's width or height.
          EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height);
        }
        // The box is the quadrangle's own box in whole pixels.
        EXPECT_EQ(s.left, int(std::floor(x0)));
        // Rounding goes outwards so that the box covers the whole quadrangle: corners between rows
        // 10.3 and 40.2 give a top of 10 and a bottom of 41.
        EXPECT_EQ(s.top, int(std::floor(y0)));
        EXPECT_EQ(s.right, int(std::ceil(x1)));
        EXPECT_EQ(s.bottom, int(std::ceil(y1)));
        // Corners 0 and 1 are the ends of the top edge. The plate width is measured along that
        // edge, not across the box: a top edge running 80 pixels across and 60 down is 100 wide.
        const double top_edge = std::hypot(s.corners[1].x - s.corners[0].x, s.corners[1].y - s.corners[0].y);
        EXPECT_NEAR(top_edge, s.plate_width, 0.01);
        EXPECT_GE(s.plate_width, 60 - 1e-9);
        EXPECT_LE(s.plate_width, 400 + 1e-9);
        // Holds the line of the character before, so that the characters must come line by line
        // and never return to an earlier one.
        int line = 0;
        for (size_t i = 0; i < symbols.size(); ++i) {
          const synth::CharTruth& c = s.characters[i];
          EXPECT_EQ(c.symbol, symbols[i]);
          EXPECT_GE(c.line, line);
          line = c.line;
          EXPECT_GE(c.left, s.left);
          EXPECT_GE(c.top, s.top);
          EXPECT_LE(c.right, s.right);
          EXPECT_LE(c.bottom, s.bottom);
          EXPECT_LT(c.left, c.right);
          EXPECT_LT(c.top, c.bottom);
          // The slack of a hundredth of a pixel allows for floating-point rounding in the
          // projected corners.
          for (const synth::Point& p : c.corners) EXPECT_TRUE(InsideQuad(s.corners, p, 0.01));
          // Corners 0 and 3 are the left end of a character. Their x values added are twice the
          // middle of its left edge, which stays a fair measure when the plate is slanted; the
          // factor of two is on both sides and needs no division. The first character of a new
          // line is exempt, since it starts at the left again.
          if (i > 0 && c.line == s.characters[i - 1].line)  // reading order, left to right
            EXPECT_GT(c.corners[0].x + c.corners[3].x, s.characters[i - 1].corners[0].x + s.characters[i - 1].corners[3].x);
        }
      }
  }
}

TEST(SceneSynth, PlatesTakeTheProportionsTheirStylesGive) {
  // The size in millimetres of the description, also where it gives the longest width of a
  // plate ("520(max) x 110 mm"), with or without an example picture of the style.
  const struct {
    const char* country;
    int index;
    int width, height;
  } cases[] = {{"D", 0, 520, 110},  {"D", 1, 340, 200},  {"D", 5, 340, 200},     {"D", 9, 280, 200},
               {"D", 10, 255, 130}, {"D", 29, 240, 130}, {"GB", 2, 279, 203},    {"GB", 24, 229, 178},
               {"GB", 0, 520, 111}, {"USA_VA", 0, 305, 152}, {"USA_VA", 4, 178, 102}};
  for (const auto& c : cases) {
    synth::Layouts layouts;
    const auto styles = Styles(c.country, &layouts);
    // The index counts from 0, so it has to be below the number of styles. The check is an ASSERT
    // because the next line would read past the end.
    ASSERT_LT(c.index, int(styles.size())) << c.country;
    const synth::Style& style = styles[size_t(c.index)];
    SCOPED_TRACE(std::string(c.country) + " " + style.description);
    // Only the ratio counts, so a style may state its rows and columns in any unit. The tolerance
    // is one per cent of the expected ratio: 520 x 110 gives 4.727, and anything within about
    // 0.047 of it passes.
    EXPECT_NEAR(double(style.columns) / style.rows, double(c.width) / c.height, 0.01 * c.width / c.height);
  }
}

// Averages the grey over columns l to r and rows t to b, with r and b not included. An empty
// rectangle gives 0, which reads as black. Nothing is clipped, so callers must keep the rectangle
// inside the picture.
double MeanGrey(const synth::Scene& s, int l, int t, int r, int b) {
  double sum = 0;
  int n = 0;
  const int channels = s.colour ? 3 : 1;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x, ++n) {
      // Rows follow one another without padding, and colour pixels hold three bytes side by side.
      // In a colour picture 200 wide, the pixel at x 5, y 2 starts at byte (2 x 200 + 5) x 3 =
      // 1215.
      const uint8_t* p = &s.pixels[(size_t(y) * s.width + x) * channels];
      sum += s.colour ? synth::Luma(p[0], p[1], p[2]) : p[0];
    }
  return n ? sum / n : 0;
}

TEST(SceneSynth, GreyFollowsTheUsualLumaWeights) {
  EXPECT_NEAR(synth::Luma(255, 0, 0), 0.299 * 255, 1e-9);
  EXPECT_NEAR(synth::Luma(0, 255, 0), 0.587 * 255, 1e-9);
  EXPECT_NEAR(synth::Luma(0, 0, 255), 0.114 * 255, 1e-9);
  // The three weights add up to 1, so a neutral grey keeps its value.
  EXPECT_NEAR(synth::Luma(200, 200, 200), 200, 1e-9);
  // Light colours stay light and dark ones dark in grey, whatever their hue.
  const struct {
    const char* light;
    const char* dark;
  } pairs[] = {{"GOLD", "BLUE"}, {"YELLOW", "BLUE"}, {"WHITE", "BLUE"}, {"WHITE", "RED"}, {"YELLOW", "BLACK"},
               {"WHITE", "GREEN"}, {"SILVER", "BLACK"}};
  for (const auto& p : pairs) {
    double a[3], b[3];
    ASSERT_TRUE(synth::NamedColour(p.light, a)) << p.light;
    ASSERT_TRUE(synth::NamedColour(p.dark, b)) << p.dark;
    // The light colour must lead by more than 60 grey levels, so that the pair stays clearly apart
    // once a scene is turned to grey.
    EXPECT_GT(synth::Luma(a[0], a[1], a[2]), synth::Luma(b[0], b[1], b[2]) + 60) << p.light << " on " << p.dark;
  }
  double unused[3];
  // An unknown name has to be reported by the return value, which is how a caller can tell it from
  // a real colour. The array is there only because the call needs somewhere to write.
  EXPECT_FALSE(synth::NamedColour("PLAID", unused));
}

// Every colour the modules' descriptions and picture lists name is one the tool draws; an
// unknown word must not turn gold text into the fallback black.
TEST(SceneSynth, PlatesKeepTheirLightOrDarkLettering) {
  const struct {
    const char* country;
    int style;
    bool light_text;
  } cases[] = {{"USA_DE", 0, true}, {"USA_DE", 3, true}, {"PL", 6, true}, {"PL", 0, false}, {"BG", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.country) + " style " + std::to_string(c.style));
    synth::Layouts layouts;
    const auto styles = Styles(c.country, &layouts);
    ASSERT_GT(int(styles.size()), c.style);
    const synth::Style& style = styles[size_t(c.style)];
    double rgb[3];
    // Checked apart from the picture, so that a colour word missing from the tool's table is
    // reported by name and not only as a wrong contrast further down.
    EXPECT_TRUE(synth::NamedColour(style.text_colour, rgb)) << style.text_colour;
    EXPECT_TRUE(synth::NamedColour(style.background, rgb)) << style.background;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      synth::Random r(seed);
      const std::string text =
          synth::DrawText(style, layouts, r, [&](const std::string& t) { return synth::Accepts(c.country, t); });
      ASSERT_FALSE(text.empty());
      synth::Conditions cond;
      cond.good_light = true;
      cond.min_plate_width = 200;
      cond.max_plate_width = 300;
      const synth::Scene s = synth::Render(style, text, cond, seed);
      double ink = 0, ground = 0;
      for (const synth::CharTruth& ch : s.characters) {
        // The strip of bare plate above a character is a fifth of its height, but at least 2 rows.
        // For a height of 40 it covers rows top - 8 to top - 2; the row directly above the box is
        // left out because blur carries ink into it.
        const int w = ch.right - ch.left, h = ch.bottom - ch.top, gap = std::max(2, h / 5);
        // Takes the middle half of the box in each direction. It holds strokes and the ground
        // between them, so the mean lies between the two colours and the margin asked for below is
        // small.
        ink += MeanGrey(s, ch.left + w / 4, ch.top + h / 4, ch.right - w / 4, ch.bottom - h / 4);
        ground += MeanGrey(s, ch.left, std::max(0, ch.top - gap), ch.right, std::max(1, ch.top - 1));
      }
      // The sums become means over the whole text. One thin or open character, with little ink in
      // its middle, therefore cannot decide the result alone.
      ink /= double(s.characters.size());
      ground /= double(s.characters.size());
      if (c.light_text) EXPECT_GT(ink, ground + 10) << text << " seed " << seed;
      else EXPECT_LT(ink + 10, ground) << text << " seed " << seed;
    }
  }
}

// Dark characters on a light plate: the truth boxes must sit on the ink.
TEST(SceneSynth, CharacterBoxesSitOnTheInk) {
  synth::Layouts layouts;
  const auto styles = Styles("BG", &layouts);
  ASSERT_FALSE(styles.empty());
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    synth::Random r(seed);
    const std::string text =
        synth::DrawText(styles[0], layouts, r, [](const std::string& t) { return synth::Accepts("BG", t); });
    synth::Conditions cond;
    cond.good_light = true;
    cond.min_plate_width = 150;
    cond.max_plate_width = 300;
    const synth::Scene s = synth::Render(styles[0], text, cond, seed);
    for (const synth::CharTruth& c : s.characters) {
      const int w = c.right - c.left, h = c.bottom - c.top;
      const double ink = MeanGrey(s, c.left + w / 4, c.top + h / 4, c.right - w / 4, c.bottom - h / 4);
      // The band of plate just above the character.
      const int gap = std::max(2, h / 5);
      const double ground = MeanGrey(s, c.left, std::max(0, c.top - gap), c.right, std::max(1, c.top - 1));
      // Each character is judged alone here and needs 25 grey levels: on a ground of 180 its
      // middle must read below 155. A box that had slipped off its character would show the
      // plate's own grey in the middle and fail.
      EXPECT_LT(ink + 25, ground) << text << " " << c.symbol << " seed " << seed;
    }
  }
}

TEST(SceneSynth, ALeastMotionSmearsEverySceneWithinTheRange) {
  synth::Layouts layouts;
  const auto styles = Styles("BG", &layouts);
  ASSERT_FALSE(styles.empty());
  // Each row gives the light, the least smear asked for, the range the drawn smears must fall in,
  // and whether some scenes must stay sharp. In the last row the request of 3 exceeds the limit of
  // 2, so low and high are both 2.
  const struct {
    bool good;
    double least;
    double low, high;  // the smears drawn
    bool some_sharp;
  } cases[] = {
      {false, 0, 0, 6, true},  // half the scenes, as without the option
      {false, 3, 3, 6, false},
      {true, 0, 0, 2, true},
      {true, 3, 2, 2, false},  // beyond good light's longest smear: that one
  };
  for (const auto& c : cases) {
    int sharp = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      synth::Random r(seed);
      const std::string text =
          synth::DrawText(styles[0], layouts, r, [](const std::string& t) { return synth::Accepts("BG", t); });
      synth::Conditions cond;
      cond.good_light = c.good;
      cond.min_motion_blur = c.least;
      cond.min_plate_width = 60;
      cond.max_plate_width = 100;
      const synth::Scene s = synth::Render(styles[0], text, cond, seed);
      EXPECT_GE(s.motion_blur, c.low) << c.least << " seed " << seed;
      EXPECT_LE(s.motion_blur, c.high) << c.least << " seed " << seed;
      sharp += s.motion_blur == 0;
    }
    // With no least smear, at least one of the 12 scenes must have none; with one, no scene may.
    // Because the seeds are fixed, this comes out the same on every run and is not left to chance.
    EXPECT_EQ(sharp > 0, c.some_sharp) << c.least;
  }
}

TEST(SceneSynth, EveryTextPassesTheModulesSyntax) {
  for (const std::string country : {"BG", "UAE_DU"}) {
    synth::Layouts layouts;
    const auto styles = Styles(country, &layouts);
    int32_t count = 0;
    ASSERT_EQ(KorvaneGetNofSupportedPlateStyles(country.c_str(), &count), KORVANE_RETURN_OK);
    // One style must be loaded for each one the engine reports, so none is passed over in the loop
    // below.
    ASSERT_EQ(int(styles.size()), count);
    for (const synth::Style& style : styles) {
      // The generator is made once per style and runs on through the 25 draws. Making it inside
      // the loop would draw the same text every time and fail the check for variety.
      synth::Random r(100 + style.index);
      std::vector<std::string> seen;
      for (int i = 0; i < 25; ++i) {
        const std::string text =
            synth::DrawText(style, layouts, r, [&](const std::string& t) { return synth::Accepts(country, t); });
        ASSERT_FALSE(text.empty()) << style.name;
        std::string plain = text;
        // The '/' is the tool's own sign for a line break. The engine is given a blank in its
        // place.
        std::replace(plain.begin(), plain.end(), '/', ' ');
        int32_t fits = 0;
        ASSERT_EQ(KorvaneCheckPlateRegistrationNumber(plain.c_str(), country.c_str(), &fits), KORVANE_RETURN_OK);
        EXPECT_EQ(fits, 1) << style.name << ": " << text;
        // Counting starts at 1 because a text without a break still has one line: "CA A/1234"
        // gives 2. The wanted number comes from the style's first pattern, or from its sample when
        // it has no patterns.
        size_t lines = 1, sample_lines = 1;
        for (char c : text) lines += c == '/';
        for (char c : style.patterns.empty() ? style.sample : style.patterns[0]) sample_lines += c == '/';
        EXPECT_EQ(lines, sample_lines) << style.name << ": " << text;
        seen.push_back(text);
      }
      std::sort(seen.begin(), seen.end());
      // unique only drops equal neighbours, hence the sort before it. More than 10 of the 25 texts
      // must be different.
      EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 10) << style.name << ": texts vary";
    }
  }
  // A syntax that accepts nothing gets no text, whatever the layouts offer.
  synth::Layouts layouts;
  const auto styles = Styles("BG", &layouts);
  synth::Random r(1);
  // An empty string is how DrawText says it found no acceptable text; it has to give up and not
  // search for ever.
  EXPECT_EQ(synth::DrawText(styles[0], layouts, r, [](const std::string&) { return false; }), "");
  // Texts of the sample's shape come first where the syntax has them.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(synth::Shape(synth::DrawText(styles[0], layouts, r, [](const std::string& t) {
                return synth::Accepts("BG", t);
              })),
              synth::Shape(styles[0].sample));
}

TEST(SceneSynth, TextsHoldOnlySymbolsTheModuleIssues) {
  // FIN's network issues no 'D' and no 'Q', B's no 'O'; the layouts of both name them.
  const struct {
    const char* country;
    const char* never;
  } cases[] = {{"FIN", "DQ"}, {"B", "O"}};
  for (const auto& c : cases) {
    synth::Layouts layouts;
    const auto styles = Styles(c.country, &layouts);
    ASSERT_FALSE(styles.empty());
    std::string letters;
    // Goes round the country's styles in turn with a new seed for each draw, and gathers the
    // letters of all 400 texts into one string for the checks below.
    for (int i = 0; i < 400; ++i) {
      synth::Random r(7000 + i);
      const synth::Style& style = styles[size_t(i) % styles.size()];
      const std::string text =
          synth::DrawText(style, layouts, r, [&](const std::string& t) { return synth::Accepts(c.country, t); });
      letters += synth::Symbols(text);
    }
    // Empty texts would pass this check without proving anything. The search for the ordinary
    // letters that follows shows that texts were in fact drawn.
    for (const char* n = c.never; *n; ++n) EXPECT_EQ(letters.find(*n), std::string::npos) << c.country << " " << *n;
    // The other letters still come.
    for (char l : std::string("ABCEHKLMNPRSTUVXYZ")) EXPECT_NE(letters.find(l), std::string::npos) << c.country << " " << l;
  }
  // A place whose every choice the network never issues keeps them; a missing plan changes nothing.
  synth::Layouts layouts;
  synth::Token only_q;
  only_q.choices = "Q";
  synth::Token d_or_q;
  d_or_q.choices = "DQ-";
  layouts.layouts.push_back({only_q, d_or_q});
  const fs::path plan = fs::temp_directory_path() / "scene_synth_issued_plan.txt";
  {
    // The inner block closes the stream, so the plan is completely written before
    // KeepIssuedSymbols reads it.
    std::ofstream out(plan);
    out << "# a plan\nclasses 0123ABCD\nlabels 0O,1,2,3,A,B,C,D\n";
  }
  synth::KeepIssuedSymbols(plan.string(), &layouts);
  // Removing 'Q' would leave this place with nothing to choose from, so it stays as it was.
  EXPECT_EQ(layouts.layouts[0][0].choices, "Q");
  // 'Q' goes because the plan does not name it. The '-' stays although the plan does not name it
  // either: only letters and digits are weeded out.
  EXPECT_EQ(layouts.layouts[0][1].choices, "D-");
  synth::KeepIssuedSymbols((fs::temp_directory_path() / "no_such_plan.txt").string(), &layouts);
  EXPECT_EQ(layouts.layouts[0][1].choices, "D-");
  fs::remove(plan);
}

// The complementary module reads any symbols anywhere: its plates take the shapes of its
// sample pictures. A module without a picture list (N) draws what its styles report.
TEST(SceneSynth, ShapelessSyntaxesTakeTheSamplesShapeAndNoPictureListIsNoError) {
  synth::Layouts layouts;
  const auto eu = Styles("X_EU", &layouts);
  ASSERT_EQ(eu.size(), 2u);
  for (const synth::Style& style : eu) {
    EXPECT_TRUE(style.patterns.empty()) << style.name;
    synth::Random r(7 + style.index);
    for (int i = 0; i < 10; ++i) {
      const std::string text =
          synth::DrawText(style, layouts, r, [](const std::string& t) { return synth::Accepts("X_EU", t); });
      EXPECT_EQ(synth::Shape(text), synth::Shape(style.sample)) << style.name << ": " << text;
      EXPECT_EQ(text.find('/') == std::string::npos, style.sample.find('/') == std::string::npos) << text;
    }
  }
  synth::Layouts n_layouts;
  const auto n = Styles("N", &n_layouts);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].patterns, std::vector<std::string>{"LL DDDDD"});
  EXPECT_EQ(n[0].columns, 520);
  EXPECT_EQ(n[0].rows, 110);
  synth::Random r(3);
  const std::string text = synth::DrawText(n[0], n_layouts, r, [](const std::string& t) { return synth::Accepts("N", t); });
  // Shape turns letters into L and digits into D and drops the blank, so a text drawn for "LL
  // DDDDD" comes out as "LLDDDDD".
  EXPECT_EQ(synth::Shape(text), "LLDDDDD") << text;
}

// A band's country code stands inside the band, on the long plate and on the square one
// whose band is narrow beside its height; from a middling plate on the letters are there.
TEST(SceneSynth, ABandsCodeStaysInsideItsBand) {
  // The square plates' bands are narrow: their code letters are drawn smaller, never over the
  // lettering.
  synth::Layouts layouts;
  // Counts the styles that have a band. Without the check at the end, the test would pass
  // unnoticed if no style were marked as banded.
  int banded = 0;
  for (const char* country : {"X_EU", "D", "F", "BG", "B", "I", "NL"}) {
    for (const synth::Style& style : Styles(country, &layouts)) {
      if (!style.band) continue;
      ++banded;
      for (int width : {90, 140, 260, 400}) {
        const synth::BandTruth b = synth::FlatBand(style, style.sample, width, 11);
        const std::string where = std::string(country) + " " + style.name + " at " + std::to_string(width);
        EXPECT_GT(b.right, 0) << where;
        // Only plates narrower than 140 pixels may lack the code. From 140 on, the checks below
        // apply in full and require letters at least 3 pixels high.
        if (width < 140 && b.code_height == 0) continue;  // a band too narrow for letters shows none
        EXPECT_GE(b.code_left, 0) << where;
        EXPECT_LE(b.code_right, b.right) << where;
        EXPECT_LT(b.code_left, b.code_right) << where;
        EXPECT_GE(b.code_height, 3) << where;
      }
    }
  }
  EXPECT_GT(banded, 4);
}

TEST(SceneSynth, TheTruthGivesTheRegistrationInItsOwnOrder) {
  // On a Spanish plate of two lines, letters that share the upper line with the province move
  // behind the number below: "S AW/5908" becomes S5908AW. Where the lower line has two groups, as
  // in "S AW/59 08", the order stays as drawn. The German "S NZ/29" has the same form as the first
  // and is not reordered, so the country decides too.
  const struct {
    const char* country;
    const char* text;
    const char* registration;
  } cases[] = {
      {"E", "S AW/5908", "S5908AW"},   {"E", "LY O/3312", "LY3312O"},  {"E", "8093/MAJ", "8093MAJ"},
      {"E", "1234 BCD", "1234BCD"},    {"E", "M 1234 AB", "M1234AB"},  {"E", "S AW/59 08", "SAW5908"},
      {"D", "S NZ/29", "SNZ29"},       {"GB", "AB12 CDE", "AB12CDE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(synth::Registration(c.country, c.text), c.registration) << c.country << " " << c.text;
}

TEST(SceneSynth, BadDataFilesAndOptionsAreRefused) {
  Folder f;
  // Writes a small data file and returns its path. The unnamed stream closes at the end of its
  // statement, so the file is complete when a reader opens it.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(f.path / name) << text;
    return (f.path / name).string();
  };
  std::string error;
  std::vector<synth::Style> styles;
  // A picture line needs three numbers: the style's index, its rows and its columns. Here one is
  // missing; the next file has all three but gives 0 rows, which is refused as well.
  EXPECT_FALSE(synth::ReadPictureStyles(write("p1", "picture \"A\" 0 22 BLACK WHITE none \"AB 12\"\n"), &styles, &error));
  EXPECT_NE(error.find("bad picture line"), std::string::npos);
  EXPECT_FALSE(synth::ReadPictureStyles(write("p2", "picture \"A\" 0 0 98 BLACK WHITE none \"AB 12\"\n"), &styles, &error));
  EXPECT_FALSE(synth::ReadPictureStyles((f.path / "missing").string(), &styles, &error));
  ASSERT_TRUE(synth::ReadPictureStyles(
      write("p3", "# x\nfont DejaVuSansCondensed-Bold\npicture \"A\" 0 40 56 RED WHITE band \"AB/12 3\"\n"), &styles, &error))
      << error;
  // Exactly one style also shows that the refused files above left nothing behind in the list.
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].rows, 40);
  EXPECT_EQ(styles[0].columns, 56);
  EXPECT_EQ(styles[0].text_colour, "RED");
  EXPECT_TRUE(styles[0].band);
  EXPECT_EQ(styles[0].sample, "AB/12 3");
  EXPECT_EQ(styles[0].font, "DejaVuSansCondensed-Bold");
  synth::Layouts layouts;
  EXPECT_FALSE(synth::ReadLayouts(write("l1", "set D 0123\nlayout D NOPE\n"), &layouts, &error));
  EXPECT_NE(error.find("NOPE"), std::string::npos);
  // A file that defines sets but no layout is an error, since no text could be drawn from it.
  EXPECT_FALSE(synth::ReadLayouts(write("l2", "set D 0123\n"), &layouts, &error));

  synth::RunOptions o = Options(f.path / "out", 1, 2);
  o.countries = {"ZZ"};
  EXPECT_FALSE(synth::Run(o, &error));
  EXPECT_NE(error.find("ZZ"), std::string::npos);
  // The country is checked before the output folder is made, so a refused run leaves nothing on
  // the disk.
  EXPECT_FALSE(fs::exists(f.path / "out"));
  o = Options(f.path / "out", 1, 2);
  o.conditions.min_plate_width = 300;
  o.conditions.max_plate_width = 200;
  EXPECT_FALSE(synth::Run(o, &error));
  o = Options(f.path / "out", 1, 2);
  o.modules = (f.path / "nowhere").string();
  EXPECT_FALSE(synth::Run(o, &error));
  EXPECT_NE(error.find("picture_styles.txt"), std::string::npos);
}

TEST(SceneSynth, ReportedSyntaxGivesTheShapesOfTexts) {
  // A comma or '|' parts the alternatives. Marks such as '-', '_' and '*' become one blank, also
  // together with a blank beside them: "D- DDDD" gives "D DDDD". Small letters count as capitals,
  // and X, which stands for either kind, becomes '?'. Shapes that come out equal are kept once, as
  // with "LL*DDD, LL DDD". Prose, dots and an empty syntax give no shape.
  const struct {
    const char* syntax;
    std::vector<std::string> patterns;
  } cases[] = {
      {"LL DDDD, L-DDDD", {"LL DDDD", "L DDDD"}},
      {"ll_ll/dddd|l-l/dddd", {"LL LL/DDDD", "L L/DDDD"}},
      {"DDDDD-DDD-DD", {"DDDDD DDD DD"}},
      {"D- DDDD", {"D DDDD"}},
      {"XXXX, X XXX", {"????", "? ???"}},
      {"LL*DDD, LL DDD", {"LL DDD"}},
      {"Any string of 5 to 15 characters [0..9,A..Z]", {}},
      {"..., XXXXX", {"?????"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(synth::SyntaxPatterns(c.syntax), c.patterns) << c.syntax;
  // Sizes and colours as the engine describes the style.
  synth::Layouts layouts;
  const auto styles = Styles("UAE_DU", &layouts);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].columns, 305);
  EXPECT_EQ(styles[0].rows, 155);
  EXPECT_EQ(styles[1].columns, 520);
  EXPECT_EQ(styles[1].rows, 110);
  EXPECT_EQ(styles[0].text_colour, "BLACK");
  EXPECT_EQ(styles[0].background, "WHITE");
  EXPECT_EQ(styles[1].patterns, (std::vector<std::string>{"L DDD", "L DDDD", "L DDDDD"}));
}

// A few good-light scenes of the passenger style, written as JPEG and read by the engine.
TEST(SceneSynth, GoodLightScenesAreReadBack) {
  synth::Layouts layouts;
  const auto styles = Styles("BG", &layouts);
  Folder f;
  KorvaneSettings settings = nullptr;
  ASSERT_EQ(KorvaneCreateSettings("synth", &settings), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetCountries(settings, "BG"), KORVANE_RETURN_OK);
  int exact = 0, found = 0;
  const int scenes = 10;
  for (int i = 0; i < scenes; ++i) {
    // The last argument separates the streams of one scene: 1 for its text and 0 for its
    // rendering. A change in how many random numbers the text uses therefore leaves the picture's
    // conditions alone.
    synth::Random r(synth::SceneSeed(2024, i, 1));
    const std::string text =
        synth::DrawText(styles[0], layouts, r, [](const std::string& t) { return synth::Accepts("BG", t); });
    synth::Conditions cond;
    cond.good_light = true;
    cond.min_plate_width = 150;
    cond.max_plate_width = 260;
    const synth::Scene s = synth::Render(styles[0], text, cond, synth::SceneSeed(2024, i, 0));
    const std::string file = (f.path / ("s" + std::to_string(i) + ".jpg")).string();
    // The scene goes through a JPEG file and the engine's own loader, so compression loss is part
    // of what is tested.
    ASSERT_TRUE(synth::WriteJpeg(s, file));
    KorvaneImage* image = nullptr;
    ASSERT_EQ(KorvaneLoadImage(file.c_str(), 0, &image), KORVANE_RETURN_OK);
    KorvaneData data = nullptr;
    ASSERT_EQ(KorvaneCreateData(&data), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneDataSetImage(data, image), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneRecognize(settings, data), KORVANE_RETURN_OK);
    int32_t plates = 0;
    KorvaneGetNumberOfPlates(data, &plates);
    for (int32_t p = 0; p < plates; ++p) {
      char buffer[64] = {};
      int32_t top = 0, left = 0, bottom = 0, right = 0;
      ASSERT_EQ(KorvaneGetPlateRegistrationNumber(data, p, buffer, sizeof buffer), KORVANE_RETURN_OK);
      ASSERT_EQ(KorvaneGetPlateLocation(data, p, &top, &left, &bottom, &right), KORVANE_RETURN_OK);
      // A reported plate lies on the true one.
      const int ix = std::min(right, s.right) - std::max(left, s.left);
      // The overlap is the smaller end minus the larger start. Rows 100 to 140 against 110 to 150
      // share 140 - 110 = 30; a result of zero or less means the two do not meet.
      const int iy = std::min(bottom, s.bottom) - std::max(top, s.top);
      EXPECT_TRUE(ix > 0 && iy > 0) << text << " read as " << buffer;
      if (ix > 0 && iy > 0) ++found;
      // Both sides are reduced to letters and digits, so the engine's separators need not match
      // the tool's blanks.
      if (synth::Symbols(buffer) == synth::Symbols(text)) ++exact;
    }
    KorvaneDestroyData(data);
    KorvaneDestroyImage(image);
  }
  KorvaneDestroySettings(settings);
  std::printf("good-light BG scenes: %d of %d read exactly, %d plates found on the truth\n", exact, scenes, found);
  EXPECT_GE(exact, 3);
}

TEST(SceneSynth, GoodLightTwoRowPlatesAreReadBack) {
  // German square plates: the district over the letters and digits.
  synth::Layouts layouts;
  const auto styles = Styles("D", &layouts);
  const synth::Style* two_rows = nullptr;
  for (const synth::Style& style : styles)
    if (style.sample.find('/') != std::string::npos && style.font == styles[0].font) {
      // The pointer refers into `styles`, which is constant and lives until the end of the test,
      // so it stays valid.
      two_rows = &style;
      break;
    }
  ASSERT_NE(two_rows, nullptr);
  Folder f;
  KorvaneSettings settings = nullptr;
  ASSERT_EQ(KorvaneCreateSettings("synth", &settings), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetCountries(settings, "D"), KORVANE_RETURN_OK);
  // Lower lines longer than the upper ones: the lower line starts further left, beside the
  // upper line's first character.
  const char* texts[] = {"KY/K43", "EA/M861", "HB/AB12", "GT/Z56", "BN/XY77", "KS/LM90", "OF/TU4", "HH/R52"};
  const int scenes = static_cast<int>(std::size(texts));
  int exact = 0;
  for (int i = 0; i < scenes; ++i) {
    const std::string text = texts[i];
    // These texts are fixed and not drawn, so the syntax is checked first. Otherwise a poor
    // reading could come from a text the module does not allow.
    ASSERT_TRUE(synth::Accepts("D", text)) << text;
    synth::Conditions cond;
    cond.good_light = true;
    cond.min_plate_width = 140;
    cond.max_plate_width = 200;
    const synth::Scene s = synth::Render(*two_rows, text, cond, synth::SceneSeed(77, i, 0));
    const std::string file = (f.path / ("t" + std::to_string(i) + ".jpg")).string();
    ASSERT_TRUE(synth::WriteJpeg(s, file));
    KorvaneImage* image = nullptr;
    ASSERT_EQ(KorvaneLoadImage(file.c_str(), 0, &image), KORVANE_RETURN_OK);
    KorvaneData data = nullptr;
    ASSERT_EQ(KorvaneCreateData(&data), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneDataSetImage(data, image), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneRecognize(settings, data), KORVANE_RETURN_OK);
    int32_t plates = 0;
    KorvaneGetNumberOfPlates(data, &plates);
    std::string read;
    // Only the first plate reported is read. With none, `read` stays empty and the scene counts as
    // a miss.
    if (plates > 0) {
      char buffer[64] = {};
      ASSERT_EQ(KorvaneGetPlateRegistrationNumber(data, 0, buffer, sizeof buffer), KORVANE_RETURN_OK);
      read = buffer;
    }
    if (synth::Symbols(read) == synth::Symbols(text)) ++exact;
    std::printf("two-row D scene %d: %s read as '%s'\n", i, text.c_str(), read.c_str());
    KorvaneDestroyData(data);
    KorvaneDestroyImage(image);
  }
  KorvaneDestroySettings(settings);
  EXPECT_GE(exact, 3) << exact << " of " << scenes;
}

}  // namespace
