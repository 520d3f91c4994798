// The font model library over fixture networks registered in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/font_model.h"
#include "font/rc.h"
#include "fixture_templates.h"
#include "test_images.h"

namespace {

// Checks registration of font models, template matching and the search for split columns, on small
// pictures whose right answers can be worked out by hand. The class registers the fixture model
// before each test; Data turns a picture into match data, and Match then queries that data by
// character set, font list and factor bounds, so Data has to come first. The registration tests
// start from an empty table and free what each attempt left behind. SplitModel registers its own
// model of two glyphs and draws them at chosen columns.
class FontModel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FontAddTemplates(&kFixtureFontModel), 1); }
  void TearDown() override {
    // The match data goes before the picture it was created from, and the templates go last.
    FontFreeMatchData(data_);
    ImFreeArray(&image_);
    FontFreeTemplates();
  }
  // Match data of the picture at scale 1.
  FontMatchData* Data(ImageArray image) {
    // On the first call these still hold null and kImInvalidArray, so both free functions are
    // called on empty values too.
    FontFreeMatchData(data_);
    ImFreeArray(&image_);
    image_ = image;
    // Cleared first, so that a failed creation does not leave TearDown a pointer that is already
    // freed.
    data_ = nullptr;
    EXPECT_EQ(FontCreateMatchData(image_, 1.0f, FontFindModel("RCB"), &data_), 1);
    return data_;
  }
  std::vector<CmMatchCandidate> Match(const char* set, const char* fonts = "", int32_t low = -1, int32_t high = -1,
                                      int32_t wanted = 6, const char* ranges = "DEFAULT_RANGES") {
    // The array size and the room argument passed below are both 6 and have to change together.
    CmMatchCandidate out[6];
    int32_t count = -1;
    EXPECT_EQ(FontMatchTemplates(data_, ranges, set, fonts, low, high, wanted, 6, &count, out), 1);
    return std::vector<CmMatchCandidate>(out, out + count);
  }
  FontMatchData* data_ = nullptr;
  ImageArray image_ = kImInvalidArray;
};

TEST_F(FontModel, Registration_NumbersTemplatesAndStoresRanges) {
  const FontModelRow* row = FontGetModel(FontFindModel("RCB"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->description, "RCB model containing: RCB_A, RCB_B");
  ASSERT_EQ(row->networks.size(), 3u);
  // Templates are numbered through the whole row: network 0 holds 0 and 1, so network 1 starts at
  // 2 and network 2 at 3.
  EXPECT_EQ(row->networks[1].first_template, 2);
  EXPECT_EQ(row->networks[2].first_template, 3);
  ASSERT_EQ(row->templates.size(), 4u);
  EXPECT_EQ(row->templates[1].width, 10);
  EXPECT_EQ(row->templates[1].index, 1);
  EXPECT_EQ(row->templates[3].network, 2);
  EXPECT_EQ(FontGetNormalHeight(FontFindModel("RCB")), 10);
  // Columns left and right include the template's margins.
  const FontRange& r = row->templates[0].ranges[0];
  EXPECT_EQ(r.set, 0);
  EXPECT_EQ(r.above, 1);
  EXPECT_EQ(r.below, 1);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(row->templates[3].ranges[1].set, -1);  // 'I' takes no part in WIDE_RANGES
  EXPECT_EQ(row->networks[0].ranges[1].left, 7);
  // Template 3 is the sole template of network 2, so its absence from the range set takes the
  // whole network out.
  EXPECT_EQ(row->networks[2].ranges[1].set, -1);
  const int32_t all = FontFindCharacterSet(FontFindModel("RCB"), "ALL_TEMPLATES");
  // Registration adds this set itself, behind the model's four own sets at 0 to 3.
  ASSERT_EQ(all, 4);
  EXPECT_EQ(row->sets[all].templates, (std::vector<int32_t>{0, 1, 2, 3}));
  // A set also lists the networks its templates belong to; the run counts tested further down
  // depend on this.
  EXPECT_EQ(row->sets[3].networks, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(FontFindRangeSet(FontFindModel("RCB"), "WIDE_RANGES"), 1);
  // Codes are compared with case, and a missing model gives -1, not an error.
  EXPECT_EQ(FontFindModel("rcb"), -1);
  EXPECT_EQ(FontGetModel(7), nullptr);
}

TEST_F(FontModel, ExactPicture_ScoresOneWithTheBoxInsideTheMargins) {
  Data(FromTemplate(kI, 5, 10));
  const auto c = Match("Set_I");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].symbol, 'I');
  EXPECT_EQ(c[0].score, 1.0f);
  EXPECT_EQ(c[0].template_number, 3);
  // The picture is 5 columns wide with one blank column on each side, so the box is 1 to 3. The
  // right and bottom edges are inclusive: ten rows end at 9.
  EXPECT_EQ(c[0].left, 1);
  EXPECT_EQ(c[0].top, 0);
  EXPECT_EQ(c[0].right, 3);
  EXPECT_EQ(c[0].bottom, 9);
}

TEST_F(FontModel, EachNetworkRunsOncePerCharacterAndIsFreedWithIt) {
  // The counters are global and keep counting across tests, so differences are compared.
  const int runs = fixture_network_runs, frees = fixture_network_frees;
  Data(FromTemplate(kO90, 8, 10));
  Match("Set_I");
  Match("Set_I");
  EXPECT_EQ(fixture_network_runs - runs, 1);
  Match("Set_O0");
  Match("Set_O");
  // "Set_O0" runs the two networks not yet used, and "Set_O" reuses one of those results: 1 + 2 +
  // 0 = 3.
  EXPECT_EQ(fixture_network_runs - runs, 3);
  FontFreeMatchData(data_);
  // Without this, TearDown would free the same data again.
  data_ = nullptr;
  EXPECT_EQ(fixture_network_frees - frees, 3);
}

TEST_F(FontModel, OAndZero_BothReturnedBetterFirst_WantedCutsByCode) {
  Data(FromTemplate(kO90, 8, 10));
  const auto both = Match("Set_O0");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].symbol, 'O');
  EXPECT_EQ(both[0].score, 1.0f);
  EXPECT_EQ(both[1].symbol, '0');
  EXPECT_LT(both[1].score, 1.0f);
  // The codes are cut (in code order) before they are ordered: one wanted keeps '0'.
  const auto one = Match("Set_O0", "", -1, -1, 1);
  ASSERT_EQ(one.size(), 1u);
  // '0' (0x30) comes before 'O' (0x4F), so it survives the cut although 'O' has the better score.
  EXPECT_EQ(one[0].symbol, '0');
}

TEST_F(FontModel, EqualBounds_TakeTheNearestFactorTheSmallerOnATie) {
  Data(FromTemplate(kO110, 10, 10));
  const auto any = Match("Set_O");
  // Two templates stand for 'O', but a symbol appears once, with its better template.
  ASSERT_EQ(any.size(), 1u);
  EXPECT_EQ(any[0].template_number, 1);
  EXPECT_EQ(any[0].score, 1.0f);
  // The two factors are 90 and 110. 100 lies 10 from both and goes to the smaller; 90 and 0 are
  // nearer to 90. The choice precedes scoring, so template 0 wins even though the picture is that
  // of template 1.
  for (int32_t v : {100, 90, 0}) {
    const auto c = Match("Set_O", "", v, v);
    ASSERT_EQ(c.size(), 1u) << v;
    EXPECT_EQ(c[0].template_number, 0) << v;
  }
  const auto near110 = Match("Set_O", "", 105, 105);
  ASSERT_EQ(near110.size(), 1u);
  EXPECT_EQ(near110[0].template_number, 1);
  // Unequal bounds filter instead of choosing the nearest: neither 90 nor 110 lies in 95 to 105.
  // With the upper bound left open at -1, 110 passes.
  EXPECT_TRUE(Match("Set_O", "", 95, 105).empty());
  const auto above = Match("Set_O", "", 95, -1);
  ASSERT_EQ(above.size(), 1u);
  EXPECT_EQ(above[0].template_number, 1);
}

TEST_F(FontModel, FontList_WholeNamesOnly) {
  Data(FromTemplate(kO90, 8, 10));
  struct Case {
    const char* list;
    std::string symbols;
  };
  // "XRCB_A" contains a real name and "RCB" is part of one, so a plain substring search would fail
  // here. The order of the list does not matter, since results come by score, and an empty list
  // admits every font.
  for (const Case& c : {Case{"RCB_B", "0"}, Case{"XRCB_A", ""}, Case{"RCB", ""}, Case{"RCB_B:RCB_A", "O0"},
                        Case{"RCB_A:", "O"}, Case{"", "O0"}}) {
    std::string symbols;
    for (const auto& m : Match("Set_O0", c.list)) symbols += m.symbol;
    EXPECT_EQ(symbols, c.symbols) << c.list;
  }
}

TEST_F(FontModel, UnknownNames_GiveNoCandidates) {
  Data(FromTemplate(kO90, 8, 10));
  CmMatchCandidate out[6];
  int32_t count = -1;
  // The refused call must still overwrite the -1 in count, so that a caller who ignores the return
  // value sees no candidates.
  EXPECT_EQ(FontMatchTemplates(data_, "DEFAULT_RANGES", "Set_Q", "", -1, -1, 6, 6, &count, out), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(FontMatchTemplates(data_, "NO_RANGES", "Set_O", "", -1, -1, 6, 6, &count, out), 0);
  EXPECT_EQ(FontMatchTemplates(nullptr, "DEFAULT_RANGES", "Set_O", "", -1, -1, 6, 6, &count, out), 0);
  FontMatchData* none = nullptr;
  EXPECT_EQ(FontCreateMatchData(image_, 1.0f, 5, &none), 0);
}

TEST_F(FontModel, WantedIsClampedToTheRoom) {
  Data(FromTemplate(kO90, 8, 10));
  CmMatchCandidate out[2];
  // A known byte pattern in both elements makes a write to the second one visible.
  std::memset(out, 0x5a, sizeof out);
  int32_t count = -1;
  EXPECT_EQ(FontMatchTemplates(data_, "DEFAULT_RANGES", "Set_O0", "", -1, -1, 500, 1, &count, out), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(static_cast<unsigned char>(out[1].symbol), 0x5a);  // nothing written past the room
  // A negative number wanted counts as zero: the call succeeds and returns nothing, unlike an
  // unknown name, which returns 0.
  EXPECT_EQ(FontMatchTemplates(data_, "DEFAULT_RANGES", "Set_O0", "", -1, -1, -3, 6, &count, out), 1);
  EXPECT_EQ(count, 0);
}

TEST_F(FontModel, RangeSetWiderThanTheWindow_ScansWhatTheMapsHold) {
  Data(FromTemplate(kO90, 8, 10));
  const auto wide = Match("Set_O", "", -1, -1, 6, "WIDE_RANGES");
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].score, 1.0f);
  EXPECT_EQ(wide[0].left, 1);
  // Match also expects a return value of 1, so a set without templates in the range set is an
  // empty answer, not a refusal.
  EXPECT_TRUE(Match("Set_I", "", -1, -1, 6, "WIDE_RANGES").empty());
}

TEST_F(FontModel, CharacterShiftedInItsImage_BoxFollowsIt) {
  // The '0' drawn two columns right of the left edge and one row low, clipped at the bottom.
  std::vector<std::string> rows(10, std::string(12, '.'));
  // Nine of the ten rows are copied, because row y + 1 must stay inside the picture; the last row
  // of the '0' is lost.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) rows[y + 1][x + 2] = kZero[y * 9 + x] == '*' ? '*' : '.';
  Data(Picture(rows));
  const auto c = Match("Set_0");
  ASSERT_EQ(c.size(), 1u);
  // The box moves with the ink: left 1 + 2 = 3, top 0 + 1 = 1. The bottom becomes 9 + 1 = 10, one
  // past the last image row, so the box is not clipped to the image.
  EXPECT_EQ(c[0].left, 3);
  EXPECT_EQ(c[0].top, 1);
  EXPECT_EQ(c[0].right, 9);
  EXPECT_EQ(c[0].bottom, 10);
  // The lost bottom row may cost some score, so an exact 1 is not demanded.
  EXPECT_GT(c[0].score, 0.9f);
}

// ---- Refusals while registering ----

CmFontModel ModelWithSets(const CmCharacterSet* sets, int32_t count) {
  // A shallow copy: networks and templates stay those of the fixture, and the caller's set array
  // must outlive the returned struct.
  CmFontModel m = kFixtureFontModel;
  m.sets = sets;
  m.set_count = count;
  return m;
}

TEST(FontRegistration, RefusalsLeaveWhatWasAdded) {
  // Templates are numbered 0 to 3, so 4 is the first number outside.
  const int32_t bad_number[] = {0, 4};
  const int32_t repeated[] = {1, 1, 0};
  struct Case {
    const char* what;
    std::vector<CmCharacterSet> sets;
    size_t sets_kept;
  };
  // The last field is how many sets remain after the refusal. In the third case the model's own
  // set goes in first and the engine's set of the same name is the one refused, which leaves 1.
  const std::vector<Case> cases = {
      {"duplicate set", {{"Set_A", 1, kSetO}, {"Set_A", 1, kSetI}}, 1},
      {"template outside the row", {{"Set_A", 1, kSetO}, {"Set_B", 2, bad_number}}, 1},
      {"own set named like the engine's", {{"ALL_TEMPLATES", 1, kSetO}}, 1},
  };
  for (const Case& c : cases) {
    const CmFontModel m = ModelWithSets(c.sets.data(), static_cast<int32_t>(c.sets.size()));
    EXPECT_EQ(FontAddTemplates(&m), 0) << c.what;
    // A refused model still leaves its row in the table, so each round has to free the templates
    // before the next one looks at row 0.
    ASSERT_EQ(FontGetModelCount(), 1) << c.what;
    EXPECT_EQ(FontGetModel(0)->sets.size(), c.sets_kept) << c.what;
    FontFreeTemplates();
  }
  const CmCharacterSet dup_numbers[] = {{"Set_R", 3, repeated}};
  const CmFontModel m = ModelWithSets(dup_numbers, 1);
  EXPECT_EQ(FontAddTemplates(&m), 1);
  // Repeats are dropped and the order of first mention is kept, not sorted: 1, 1, 0 becomes 1, 0.
  // Both templates lie in network 0, which is listed once.
  EXPECT_EQ(FontGetModel(0)->sets[0].templates, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(FontGetModel(0)->sets[0].networks, (std::vector<int32_t>{0}));
  FontFreeTemplates();
  EXPECT_EQ(FontGetModelCount(), 0);
}

TEST(FontRegistration, LinksAndRangeSetNames) {
  const CmTemplateLink good[] = {{"next", 1, 7, 8}};
  // The targets differ, so it is the name alone that makes the second link a duplicate.
  const CmTemplateLink duplicate[] = {{"same", 1, 0, 0}, {"same", 2, 0, 0}};
  const CmTemplateLink outside[] = {{"far", 9, 0, 0}};
  struct Case {
    const CmTemplateLink* links;
    int32_t count;
    int expected;
  };
  for (const Case& c : {Case{good, 1, 1}, Case{duplicate, 2, 0}, Case{outside, 1, 0}}) {
    // The entries are copied so that the links of template 2 can be replaced without changing the
    // shared fixture table.
    CmTemplateEntry entries[4] = {kFixtureTemplates[0], kFixtureTemplates[1], kFixtureTemplates[2],
                                  kFixtureTemplates[3]};
    entries[2].link_count = c.count;
    entries[2].links = c.links;
    CmFontModel m = kFixtureFontModel;
    m.templates = entries;
    EXPECT_EQ(FontAddTemplates(&m), c.expected);
    if (c.expected) {
      ASSERT_EQ(FontGetModel(0)->templates[2].links.size(), 1u);
      EXPECT_EQ(FontGetModel(0)->templates[2].links[0].name, "next");
      EXPECT_EQ(FontGetModel(0)->templates[2].links[0].value1, 8);
    }
    FontFreeTemplates();
  }
  const char* const same[] = {"DEFAULT_RANGES", "DEFAULT_RANGES"};
  CmFontModel m = kFixtureFontModel;
  m.range_set_names = same;
  EXPECT_EQ(FontAddTemplates(&m), 0);
  // The first name was already stored when the second was refused.
  EXPECT_EQ(FontGetModel(0)->range_sets.size(), 1u);
  FontFreeTemplates();
}

// A network whose description is corrupt is refused before anything of it is used.
void BadDescribe(uint32_t op, CmMatchDescriptor* d) {
  if (op != CM_MATCH_DESCRIBE) return;
  // Static, because the descriptor keeps pointers to it after the function returns.
  static const int32_t widths[] = {-3};
  d->template_count = 1;
  d->widths = widths;
  d->heights = widths;
}

TEST(FontRegistration, CorruptNetworkDescriptionIsRefused) {
  const CmMatchNetwork networks[] = {{MatchRCBO, "MatchRCBO"}, {BadDescribe, "MatchBad"}};
  CmFontModel m = kFixtureFontModel;
  m.networks = networks;
  m.network_count = 2;
  // Own sets are left out so that they cannot be the cause of the refusal.
  m.set_count = 0;
  EXPECT_EQ(FontAddTemplates(&m), 0);
  ASSERT_EQ(FontGetModelCount(), 1);
  // The valid network came first and stays with its two templates; nothing of the second was
  // added.
  EXPECT_EQ(FontGetModel(0)->networks.size(), 1u);
  EXPECT_EQ(FontGetModel(0)->templates.size(), 2u);
  FontFreeTemplates();
}

TEST(FontLibrary, VersionAndInitialize) {
  const char *major, *minor, *build, *name;
  EXPECT_STREQ(FontGetVersion(&major, &minor, &build, &name), "2.0.0 (built on May 14 2009 15:09:08)");
  EXPECT_STREQ(name, "Font model library");
  EXPECT_STREQ(MatchGetVersion(nullptr, nullptr, &build, &name), "2.0.2 (built on May 14 2009 15:09:07)");
  EXPECT_STREQ(build, "2");
  // FontInitialize returns 0 on success. A different minor number, an empty string and null are
  // refused, while "2.0.9" shows that the last part need not match.
  EXPECT_EQ(FontInitialize("2.1.0", ""), 1);
  EXPECT_EQ(FontInitialize("", ""), 1);
  EXPECT_EQ(FontInitialize(nullptr, ""), 1);
  EXPECT_EQ(FontInitialize("2.0.9", ""), 0);
  EXPECT_EQ(FontInitialize("1.0.0", ""), 0);  // already initialised
  FontFinalize();
  FontFreeTemplates();
}

// ---- Split columns ----

// A font model of two glyphs for the split search: a ring 11 columns wide and a solid bar 12 wide.
class SplitModel : public ::testing::Test {
 protected:
  // The picture is one string, row after row without separators, w + 2 columns wide with a blank
  // margin on each side. Ring(11) has 13 columns, with walls at columns 1-2 and 10-11 and at rows
  // 0-1 and 8-9.
  static std::string Ring(int w) {
    std::string p;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < w + 2; ++x) {
        const bool glyph = x >= 1 && x <= w;
        const bool edge = y < 2 || y > 7 || x <= 2 || x >= w - 1;
        p += glyph && edge ? '*' : '.';
      }
    return p;
  }
  static std::string Bar(int w) {
    std::string p;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < w + 2; ++x) p += (x >= 1 && x <= w) ? '*' : '.';
    return p;
  }
  void SetUp() override {
    ring_ = Ring(11);
    bar_ = Bar(12);
    // The strings must be complete before their pointers are taken; changing them later could
    // leave the network with stale pictures.
    pictures_[0] = ring_.c_str();
    pictures_[1] = bar_.c_str();
    net_ = {2, widths_, heights_, pictures_, names_, infos_, nullptr, 0};
    // Set before registration, which already calls Entry to have the network described.
    self_ = this;
    networks_[0] = {&SplitModel::Entry, "MatchSPL"};
    model_ = {"SPL", "split model", 2, entries_, 1, networks_, 0, nullptr, 1, range_names_, 10};
    ASSERT_EQ(FontAddTemplates(&model_), 1);
  }
  void TearDown() override { FontFreeTemplates(); }
  // A network entry is a plain function without a user pointer, so the current fixture is reached
  // through self_.
  static void Entry(uint32_t op, CmMatchDescriptor* d) { FixtureNetworkEntry(&self_->net_, op, d); }

  // Split columns of a 10-row image holding the ring at `ring_left` and the bar at `bar_left`.
  std::pair<int32_t, int32_t> Split(int32_t width, int32_t ring_left, int32_t bar_left, int32_t height = 10) {
    std::vector<std::string> rows(height, std::string(width, '.'));
    // The - 1 removes the picture's margin, so ring_left is the first inked column: 2 puts the
    // ring at 2 to 12. Ink beyond the image is dropped, and a negative position leaves the glyph
    // out.
    for (int y = 0; y < 10 && y < height; ++y)
      for (int x = 0; x < 13; ++x)
        if (ring_left >= 0 && ring_[y * 13 + x] == '*' && ring_left + x - 1 < width) rows[y][ring_left + x - 1] = '*';
    for (int y = 0; y < 10 && y < height; ++y)
      for (int x = 0; x < 14; ++x)
        if (bar_left >= 0 && bar_[y * 14 + x] == '*' && bar_left + x - 1 < width) rows[y][bar_left + x - 1] = '*';
    ImageArray image = Picture(rows);
    FontMatchData* data = nullptr;
    EXPECT_EQ(FontCreateMatchData(image, 1.0f, FontFindModel("SPL"), &data), 1);
    int32_t count = -1, column = -1;
    const int ok = FontFindSplitColumns(data, &count, &column);
    FontFreeMatchData(data);
    ImFreeArray(&image);
    // The pair of -1 marks a refused search and cannot be confused with one that found no split.
    return ok ? std::make_pair(count, column) : std::make_pair(-1, -1);
  }

  std::string ring_, bar_;
  const char* pictures_[2] = {};
  const int32_t widths_[2] = {13, 14}, heights_[2] = {10, 10};
  const char* const names_[2] = {"R_SPL", "B_SPL"};
  const CmTemplateInfo infos_[2] = {{'R', "SPL", 0, 100, {0, 0}, 0, 1, 1}, {'B', "SPL", 0, 100, {0, 0}, 0, 1, 1}};
  const int32_t ranges_[4] = {1, 1, 3, 3};
  const CmTemplateEntry entries_[2] = {{0, nullptr, ranges_}, {0, nullptr, ranges_}};
  const char* const range_names_[1] = {"DEFAULT_RANGES"};
  CmMatchNetwork networks_[1] = {};
  CmFontModel model_{};
  FixtureNetwork net_{};
  static SplitModel* self_;
};
SplitModel* SplitModel::self_ = nullptr;

// The ink covers 2-12 and 14-25, which leaves column 13. The bar's end at 25 is not below 30 - 5,
// so no mark is added on the right.
TEST_F(SplitModel, OneColumnGap_SplitsInTheMiddleOfIt) {
  EXPECT_EQ(Split(30, 2, 14), std::make_pair(1, 13));
}

TEST_F(SplitModel, TouchingCharacters_SplitWhereTheClaimsChange) {
  // Claims 2-12 and 13-24: first the right end (24 < 30 - 5) at 25, then the change at 12.
  EXPECT_EQ(Split(30, 2, 13), std::make_pair(2, 12));
}

// The column returned is that of the last mark found, so the second case reports 23 and not 13.
TEST_F(SplitModel, WideGap_MarksBothEnds) {
  // Claims 2-12 and 18-29: the gap 13-17 is five columns, not longer, so its middle.
  EXPECT_EQ(Split(30, 2, 18), std::make_pair(1, 15));
  // Claims 2-12 and 24-35 in a 40-column image: gap 13-23 is longer than five.
  EXPECT_EQ(Split(40, 2, 24), std::make_pair(2, 23));
}

TEST_F(SplitModel, ClaimsAwayFromTheEnds_MarkBesideThem) {
  // Ring alone at 8-18 of a 30-column image: marks at 7 and at 19.
  EXPECT_EQ(Split(30, 8, -1), std::make_pair(2, 19));
}

TEST_F(SplitModel, Recognizer_ReportsTheColumnInTheCharacterImage) {
  // The picture of the one-column-gap case at twice its size, on a line of 20 rows: the split
  // found at column 13 of the 30-column scaled image is column 26 of the character image.
  std::vector<std::string> rows(20, std::string(60, '.'));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      // Each pixel of the small picture becomes a 2 by 2 block.
      const int sy = y / 2, sx = x / 2;
      if (sx >= 2 && sx <= 12 && ring_[sy * 13 + sx - 1] == '*') rows[y][x] = '*';
      if (sx >= 14 && sx <= 25 && bar_[sy * 14 + sx - 13] == '*') rows[y][x] = '*';
    }
  ImageArray image = Picture(rows);
  RcCharacter* character = nullptr;
  // The Rc functions that create objects return 0 on success, while the template calls return 1.
  ASSERT_EQ(RcCreateCharacter(&image, 0, 19, &character), 0);
  int32_t count = -1, column = -1;
  EXPECT_EQ(RcSplitByTemplates(character, "SPL", &count, &column), 1);
  EXPECT_EQ(count, 1);
  // 13 * 2 = 26, the first of the two blank columns 26 and 27.
  EXPECT_EQ(column, 26);
  // An unknown model code also resets the count left by the previous call.
  EXPECT_EQ(RcSplitByTemplates(character, "NONE", &count, &column), 0);
  EXPECT_EQ(count, 0);
  RcDestroyCharacter(character);
  ImFreeArray(&image);
}

TEST_F(SplitModel, TooTallImage_IsRefused) {
  // Nineteen rows are refused; eighteen, with the same glyphs in the top ten, still give one
  // split.
  EXPECT_EQ(Split(30, 2, 14, 19), std::make_pair(-1, -1));
  EXPECT_EQ(Split(30, 2, 14, 18).first, 1);
}

}  // namespace
