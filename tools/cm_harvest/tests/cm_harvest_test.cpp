// The harvest: how pieces are labelled, the piece file format the trainer reads, and a
// small harvest that finds labelled characters and is the same file on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "harvest.h"
#include "korvane.h"
#include "modload/cs.h"
#include "pieces.h"
#include "training_plan.h"

namespace {

// One engine serves the whole test program: googletest runs SetUp before the first test and
// TearDown after the last. The Harvest tests below depend on it, since Harvest needs a started
// engine and none of them starts one itself.
class Engine : public testing::Environment {
 public:
  void SetUp() override {
    CsSetModuleFolder(KORVANE_HARVEST_ENGINE_FOLDER);
    // A fatal failure here makes googletest run no test at all, so a missing module folder does
    // not show up as many unrelated harvest failures.
    ASSERT_EQ(KorvaneInitLibrary("cm-harvest-test", nullptr, nullptr), KORVANE_RETURN_OK);
  }
  void TearDown() override { KorvaneFinitLibrary(); }
};
// The variable only exists to make the registration run during static initialisation, before the
// tests start. Googletest takes ownership of the Engine and deletes it.
const testing::Environment* const kEngine = testing::AddGlobalTestEnvironment(new Engine);

// Sets only the symbol and the pixel box. The corners stay as the constructor leaves them, so a
// test that needs an outline fills them in itself.
synth::CharTruth Char(char symbol, int left, int top, int right, int bottom) {
  synth::CharTruth c;
  c.symbol = symbol;
  c.left = left;
  c.top = top;
  c.right = right;
  c.bottom = bottom;
  return c;
}

TEST(LabelPiece, ByOverlapWithTheTrueCharacters) {
  // Three characters of 10 x 20 with gaps of 4, on a plate from (0, 0) to (100, 40).
  const std::vector<synth::CharTruth> chars = {Char('A', 10, 10, 20, 30), Char('0', 24, 10, 34, 30),
                                               Char('8', 38, 10, 48, 30)};
  const synth::Point plate[4] = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
  struct Case {
    harvest::Box box;
    char want;
    const char* why;
  };
  // The two bands mark the limit for '-': the first covers 1 x 20 of the 200 pixels of the A, a
  // tenth, and the second 3 x 20, three tenths. The empty box has its centre on the plate and
  // overlaps no character, so it would pass for a '-' if its zero area were not refused first.
  const Case cases[] = {
      {{10, 10, 20, 30}, 'A', "the character's own box"},
      {{23, 9, 35, 31}, '0', "a blurred piece a pixel larger all round"},
      {{25, 11, 33, 29}, '0', "a piece a pixel inside the box"},
      {{10, 10, 15, 30}, 0, "the left half of a character"},
      {{10, 10, 34, 30}, 0, "two characters in one piece"},
      {{10, 10, 20, 25}, 0, "a character without its bottom quarter"},
      {{10, 10, 17, 30}, 0, "seven tenths of the width"},
      {{11, 11, 19, 29}, 'A', "a pixel thinner all round"},
      {{10, 10, 20, 27}, 0, "the height but for 3 of 20 rows"},
      {{38, 10, 48, 19}, 0, "the top half of a character"},
      {{2, 5, 5, 35}, '-', "a border stroke on the plate"},
      {{60, 15, 64, 19}, '-', "a screw between the characters and the edge"},
      {{2, 5, 11, 35}, '-', "a band touching the first character"},
      {{2, 5, 13, 35}, 0, "a band holding a fifth of the first character"},
      {{110, 10, 120, 30}, 0, "a piece beside the plate"},
      {{20, 10, 20, 30}, 0, "an empty box"},
  };
  for (const Case& c : cases) EXPECT_EQ(harvest::LabelPiece(c.box, chars, plate), c.want) << c.why;
}

// At this size the percentages are less than two pixels: 15 per cent of 6 columns is 0.9, 12 per
// cent of 10 rows is 1.2. The cases fix the step between one lost row or column, which is kept,
// and two, which are not. Two rows off still leave an overlap of 48 / 60 = 0.8, so again the
// overlap is not what refuses them.
TEST(LabelPiece, SmallCharactersKeepEverySide) {
  // A character of 6 x 10 pixels, its outline inside the rounded-out pixel box (10, 10)-(16, 20);
  // a stroke of it is a pixel or two.
  synth::CharTruth e = Char('E', 10, 10, 16, 20);
  // The corners run clockwise from the top left. The outline is 5.2 x 9.4 pixels, about 0.81 of
  // the pixel box, and must get the same label as the box itself.
  e.corners[0] = {10.4, 10.3};
  e.corners[1] = {15.6, 10.3};
  e.corners[2] = {15.6, 19.7};
  e.corners[3] = {10.4, 19.7};
  // The neighbour starts four columns to the right of the E and no case reaches it, so every 0
  // below comes from the E's own lost sides.
  const std::vector<synth::CharTruth> chars = {e, Char('1', 20, 10, 23, 20)};
  const synth::Point plate[4] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  struct Case {
    harvest::Box box;
    char want;
    const char* why;
  };
  const Case cases[] = {
      {{10, 10, 16, 20}, 'E', "the whole pixel box"},
      {{10.4, 10.3, 15.6, 19.7}, 'E', "the outline itself"},
      {{10, 10, 16, 19}, 'E', "a row off the bottom"},
      {{10, 11, 16, 20}, 'E', "a row off the top"},
      {{11, 10, 16, 20}, 'E', "a column off the left"},
      {{10, 10, 16, 18}, 0, "two rows off the bottom: the bar of the E"},
      {{10, 12, 16, 20}, 0, "two rows off the top"},
      {{12, 10, 16, 20}, 0, "two columns off the left"},
      {{10, 10, 14, 20}, 0, "two columns off the right"},
  };
  for (const Case& c : cases) EXPECT_EQ(harvest::LabelPiece(c.box, chars, plate), c.want) << c.why;
}

// A piece whose features are rising ramps, so a value that is lost, shifted or swapped changes the
// comparison. The largest are 47 * 21 = 987 and 63 * 32 = 2016, and the first stays below the
// limit of 1020 that the bad lines test. The size 12 x 25 is searched for as text there, so it
// cannot change alone.
training::HarvestedPiece SomePiece() {
  training::HarvestedPiece p;
  p.symbol = 'B';
  p.font = "OSP-DIN";
  p.width = 12;
  p.height = 25;
  for (int i = 0; i < 48; ++i) p.f12[i] = i * 21;
  for (int i = 0; i < 64; ++i) p.f13[i] = i * 32;
  return p;
}

// q starts without the values of p, so whatever compares equal has come through the text line.
TEST(PieceFile, LinesReadBackAsWritten) {
  const training::HarvestedPiece p = SomePiece();
  training::HarvestedPiece q;
  std::string error;
  ASSERT_TRUE(training::ParsePiece(training::FormatPiece(p), &q, &error)) << error;
  EXPECT_EQ(q.symbol, p.symbol);
  EXPECT_EQ(q.font, p.font);
  EXPECT_EQ(q.width, p.width);
  EXPECT_EQ(q.height, p.height);
  EXPECT_TRUE(std::equal(p.f12, p.f12 + 48, q.f12));
  EXPECT_TRUE(std::equal(p.f13, p.f13 + 64, q.f13));
}

// The raw bytes of a file, without decompression. A file that cannot be opened gives an empty
// string, so two missing files would compare equal; callers first assert that the writes
// succeeded.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A gzip header can carry a file name and a time. Writing the same text under two names shows that
// neither makes the bytes differ, which a repeatable harvest file needs.
TEST(PieceFile, CompressedFilesAreTheSameBytesAndReadBack) {
  char folder[] = "/tmp/cm_harvest_gz_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string a = std::string(folder) + "/a.txt.gz", b = std::string(folder) + "/b.txt.gz";
  training::HarvestedPiece p = SomePiece();
  std::string text = "# two pieces\n" + training::FormatPiece(p) + "\n";
  // p is changed only after its first line was formatted. From here on it stands for the second
  // piece, which is what the last comparison of the read-back checks.
  p.symbol = training::kNonCharacter;
  text += training::FormatPiece(p) + "\n";
  ASSERT_TRUE(training::WritePiecesFile(a, text));
  ASSERT_TRUE(training::WritePiecesFile(b, text));
  EXPECT_EQ(Bytes(a), Bytes(b));
  // Shorter than the text, so the file was really compressed and not just stored under a .gz name.
  EXPECT_LT(Bytes(a).size(), text.size());
  const auto pieces = training::ReadPieces(a);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].symbol, 'B');
  EXPECT_EQ(pieces[1].symbol, training::kNonCharacter);
  EXPECT_EQ(training::FormatPiece(pieces[1]), training::FormatPiece(p));
  // A cut-off file is an error, not fewer pieces.
  const std::string whole = Bytes(a);
  { std::ofstream(b, std::ios::binary) << whole.substr(0, whole.size() / 2); }
  EXPECT_THROW(training::ReadPieces(b), std::runtime_error);
  // A folder that does not exist: nothing written.
  EXPECT_FALSE(training::WritePiecesFile(std::string(folder) + "/none/c.txt.gz", text));
  std::filesystem::remove_all(folder);
}

TEST(PieceFile, BadLinesAreRefusedWithTheirLine) {
  const std::string good = training::FormatPiece(SomePiece());
  // Each line breaks one rule and is otherwise well formed. The good line has " 12 25" before its
  // features: skipping those 6 characters keeps every feature, and skipping 8 also drops the first
  // one, " 0", so that 1021 takes its place and the number of values stays right.
  const std::string bad[] = {
      good.substr(0, good.rfind(' ')),        // a value missing
      good + " 5",                            // a value too many
      "BB" + good.substr(1),                  // a symbol of two characters
      "B OSP-DIN 0 25" + good.substr(good.find(" 12 25") + 6),  // no width
      "B OSP-DIN 12 25 1021" + good.substr(good.find(" 12 25") + 8),  // feature 12 beyond 1020
  };
  for (const std::string& line : bad) {
    training::HarvestedPiece q;
    std::string error;
    EXPECT_FALSE(training::ParsePiece(line, &q, &error)) << line;
    EXPECT_FALSE(error.empty());
  }
  char name[] = "/tmp/cm_harvest_test_XXXXXX";
  // mkstemp creates the file and writes its name into the array. The descriptor is closed at once
  // because the file is reopened by name.
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream out(name);
    out << "# a comment\n" << good << "\n" << bad[0] << "\n";
  }
  // Caught by hand instead of with EXPECT_THROW because the message matters: the comment line
  // counts too, so the bad line is the third.
  try {
    training::ReadPieces(name);
    ADD_FAILURE() << "a bad line was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(":3:"), std::string::npos) << e.what();
  }
  std::remove(name);
}

// An output is the position in the labels list, so 0 and O share output 0, 3 has 1 and a has 2.
// The shape line sends a 3 drawn in OSP-DIN to the output of a, while the other font's 3 keeps its
// own. A symbol in no label gives -2, and a non-character without a class of its own gives -1.
TEST(PieceOutput, FollowsTheLabelListAndTheShapesByFont) {
  char name[] = "/tmp/cm_harvest_plan_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream out(name);
    out << "classes 0O3\nlabels 0O,3,a\nvariants A A\nfonts OSP-DIN LiberationSansNarrow-Bold\n"
           "shape a 3 OSP-DIN\npieces harvested.txt 2\nnonchar 30\n";
  }
  const training::TrainingPlan plan = training::ReadTrainingPlan(name);
  // harvested.txt is not created by this test, so the plan must be readable without its piece
  // files.
  std::remove(name);
  ASSERT_EQ(plan.pieces.size(), 1u);
  EXPECT_EQ(plan.pieces[0].repeat, 2);
  // A relative piece path is taken from the folder of the plan, not from the working directory.
  EXPECT_EQ(plan.pieces[0].path, (std::filesystem::path(name).parent_path() / "harvested.txt").string());
  EXPECT_EQ(training::PieceOutput(plan, 'O', "OSP-DIN"), 0);
  EXPECT_EQ(training::PieceOutput(plan, '3', "LiberationSansNarrow-Bold"), 1);
  EXPECT_EQ(training::PieceOutput(plan, '3', "OSP-DIN"), 2);
  EXPECT_EQ(training::PieceOutput(plan, 'X', "OSP-DIN"), -2);
  EXPECT_EQ(training::PieceOutput(plan, '-', "OSP-DIN"), -1);
}

// The labels 0, 1 and # have the outputs 0, 1 and 2, and U+23 is the code point of #. Without a
// class the non-characters get -1; with no nonchar line or an amount of 0 they are left out as -2.
// Refused are a class outside the list, a malformed code point, two characters and an amount of
// 101.
TEST(PieceOutput, NonCharactersUnderAMarkClassOrNotAtAll) {
  struct Case {
    const char* nonchar;
    int want;  // the non-characters' output; -3: the plan is refused
  };
  const Case cases[] = {{"nonchar 40 U+23\n", 2}, {"nonchar 40 1\n", 1}, {"nonchar 40\n", -1},
                        {"nonchar 40 # a comment\n", -1}, {"", -2}, {"nonchar 0 U+23\n", -2},
                        {"nonchar 40 X\n", -3}, {"nonchar 40 U+2G\n", -3}, {"nonchar 40 01\n", -3},
                        {"nonchar 101\n", -3}};
  for (const Case& c : cases) {
    char name[] = "/tmp/cm_harvest_plan_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    {
      std::ofstream out(name);
      out << "classes 01#\nlabels 0,1,#\nvariants A A\nfonts OSP-DIN\n" << c.nonchar;
    }
    // PieceOutput is not expected to give -3 for any plan, so a plan that should be refused but is
    // read fails in the try block, and one refused wrongly fails in the catch block.
    try {
      const training::TrainingPlan plan = training::ReadTrainingPlan(name);
      EXPECT_EQ(training::PieceOutput(plan, training::kNonCharacter, "OSP-DIN"), c.want) << c.nonchar;
    } catch (const std::runtime_error&) {
      EXPECT_EQ(c.want, -3) << c.nonchar;
    }
    std::remove(name);
  }
}

// The common base of the harvest tests: four easy scenes from a fixed seed. Only the thread count
// varies between calls, so two results can be compared directly.
harvest::Options Small(int threads) {
  harvest::Options o;
  o.scene_countries = {"X_XX"};
  o.engine_countries = "X_XX";
  o.count = 4;
  o.seed = 11;
  o.conditions.min_plate_width = 140;
  o.conditions.max_plate_width = 220;
  o.conditions.good_light = true;
  o.modules = KORVANE_HARVEST_MODULES;
  o.threads = threads;
  return o;
}

// The first harvest, a, is the reference: the two-thread run must equal it, and the capped runs
// are checked against a selection made from it by hand.
TEST(Harvest, FindsLabelledCharactersAndIsTheSameOnEveryRun) {
  std::vector<training::HarvestedPiece> a, b;
  harvest::Statistics sa, sb;
  std::string error;
  ASSERT_TRUE(harvest::Harvest(Small(1), &a, &sa, &error)) << error;
  ASSERT_TRUE(harvest::Harvest(Small(2), &b, &sb, &error)) << error;
  EXPECT_EQ(sa.scenes, 4);
  // Clear plates in good light: the engine's finding cuts most characters whole.
  EXPECT_GE(sa.labelled, 4 * 5);
  const std::string file = harvest::FormatFile(Small(1), sa, a);
  // Both texts are formatted with the options of the one-thread run, so a difference can only come
  // from the harvest and not from the header's options.
  EXPECT_EQ(file, harvest::FormatFile(Small(1), sb, b));
  std::set<char> symbols;
  for (const training::HarvestedPiece& p : a) {
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(p.symbol)) || std::isdigit(static_cast<unsigned char>(p.symbol)) ||
                p.symbol == training::kNonCharacter);
    EXPECT_EQ(p.font, "DejaVuSansCondensed-Bold");
    symbols.insert(p.symbol);
  }
  EXPECT_GE(symbols.size(), 6u) << std::string(symbols.begin(), symbols.end()) << " " << sa.labelled;
  // A maximum per symbol keeps the first pieces of each symbol in scene order.
  harvest::Options capped = Small(2);
  capped.max_per_symbol = 2;
  std::vector<training::HarvestedPiece> d;
  harvest::Statistics sd;
  ASSERT_TRUE(harvest::Harvest(capped, &d, &sd, &error)) << error;
  std::map<char, int> seen_of;
  std::vector<std::string> expected, kept;
  // Replays the maximum on the uncapped run: the count before the increment is 0 and 1 for the
  // first two pieces of a symbol. Non-characters count as a symbol here, because their own maximum
  // is still -1 and follows max_per_symbol.
  for (const training::HarvestedPiece& p : a)
    if (seen_of[p.symbol]++ < 2) expected.push_back(training::FormatPiece(p));
  for (const training::HarvestedPiece& p : d) kept.push_back(training::FormatPiece(p));
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(sd.capped, static_cast<int>(a.size() - d.size()));
  EXPECT_GT(sd.capped, 0);
  // The non-characters may have a maximum of their own (0: all of them).
  capped.max_non_characters = 0;
  std::vector<training::HarvestedPiece> e;
  ASSERT_TRUE(harvest::Harvest(capped, &e, &sd, &error)) << error;
  seen_of.clear();
  expected.clear();
  kept.clear();
  // The test for a non-character comes first and ends the condition, so those pieces are all kept
  // and never counted.
  for (const training::HarvestedPiece& p : a)
    if (p.symbol == training::kNonCharacter || seen_of[p.symbol]++ < 2) expected.push_back(training::FormatPiece(p));
  for (const training::HarvestedPiece& p : e) kept.push_back(training::FormatPiece(p));
  EXPECT_EQ(kept, expected);
  EXPECT_NE(harvest::FormatFile(capped, sd, e).find("--max-non-characters 0"), std::string::npos);
  // Another seed draws other scenes.
  harvest::Options other = Small(1);
  other.seed = 12;
  std::vector<training::HarvestedPiece> c;
  harvest::Statistics sc;
  ASSERT_TRUE(harvest::Harvest(other, &c, &sc, &error)) << error;
  // The header is given the first seed again, so the texts cannot differ merely because it names
  // another one.
  EXPECT_NE(harvest::FormatFile(Small(1), sc, c), file);
}

// Each case starts again from working options and breaks one of them. The error is cleared before
// the last two, so the name found in it cannot be left over from an earlier refusal.
TEST(Harvest, BadOptionsAndUnknownCountriesAreRefused) {
  std::vector<training::HarvestedPiece> out;
  harvest::Statistics s;
  std::string error;
  harvest::Options o = Small(1);
  o.scene_countries.clear();
  EXPECT_FALSE(harvest::Harvest(o, &out, &s, &error));
  o = Small(1);
  o.conditions.max_plate_width = 10;
  EXPECT_FALSE(harvest::Harvest(o, &out, &s, &error));
  o = Small(1);
  o.scene_countries = {"ZZ"};
  error.clear();
  EXPECT_FALSE(harvest::Harvest(o, &out, &s, &error));
  EXPECT_NE(error.find("ZZ"), std::string::npos) << error;
  o = Small(1);
  o.font = "NoSuchFace-Bold";
  error.clear();
  EXPECT_FALSE(harvest::Harvest(o, &out, &s, &error));
  EXPECT_NE(error.find("NoSuchFace-Bold"), std::string::npos) << error;
}

TEST(Harvest, AnotherFaceDrawsEveryPlateAndIsNamedInTheHeader) {
  std::vector<training::HarvestedPiece> plain, other;
  harvest::Statistics sp, so;
  std::string error;
  ASSERT_TRUE(harvest::Harvest(Small(2), &plain, &sp, &error)) << error;
  harvest::Options o = Small(2);
  o.font = "RobotoCondensed-Bold";
  ASSERT_TRUE(harvest::Harvest(o, &other, &so, &error)) << error;
  EXPECT_GE(so.labelled, 4 * 5);
  for (const training::HarvestedPiece& p : other) EXPECT_EQ(p.font, "RobotoCondensed-Bold");
  // Other glyphs, other features.
  std::set<std::string> a, b;
  // Cuts off the symbol, the blank and the font name, font.size() + 2 characters, leaving the size
  // and the features. With the names left in, no line of the two fonts could ever be equal.
  // std::set keeps the lines sorted, as set_intersection needs.
  for (const training::HarvestedPiece& p : plain)
    if (p.symbol != training::kNonCharacter) a.insert(training::FormatPiece(p).substr(p.font.size() + 2));
  for (const training::HarvestedPiece& p : other)
    if (p.symbol != training::kNonCharacter) b.insert(training::FormatPiece(p).substr(p.font.size() + 2));
  std::vector<std::string> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  EXPECT_LT(common.size(), b.size() / 4);
  EXPECT_NE(harvest::FormatFile(o, so, other).find("--font RobotoCondensed-Bold"), std::string::npos);
  EXPECT_EQ(harvest::FormatFile(Small(2), sp, plain).find("--font"), std::string::npos);
}

TEST(Harvest, AFaceWithoutAGlyphDrawsOnlyTheTextsItCanSet) {
  // The drawn plate faces have no G: scenes in them take texts without one.
  harvest::Options o = Small(2);
  o.count = 16;
  o.font = "KvPlateSquare";
  std::vector<training::HarvestedPiece> pieces;
  harvest::Statistics s;
  std::string error;
  ASSERT_TRUE(harvest::Harvest(o, &pieces, &s, &error)) << error;
  // All 16 scenes must be there: a text the face cannot set is replaced, and does not cost a
  // scene.
  EXPECT_EQ(s.scenes, 16);
  EXPECT_GE(s.labelled, 16 * 5);
  std::set<char> symbols;
  for (const training::HarvestedPiece& p : pieces) symbols.insert(p.symbol);
  EXPECT_EQ(symbols.count('G'), 0u);
  // With at least ten different symbols, the missing G is not just the result of too few
  // characters.
  EXPECT_GE(symbols.size(), 10u);
}

}  // namespace
