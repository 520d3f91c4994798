// The modules that keep every reading, one table row each: records, bulk sizes of the
// catalogue, the layouts their automata accept, their readchar alternatives and
// trained networks, and the check that only writes the plate box (Romania's also judges
// the blanks its syntax inserts).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "neural_check.h"

namespace {

using cm_test::Item;
using cm_test::Module;
using cm_test::Reading;

// One module's expected values. The tests open the module by its code and compare what it delivers
// with the row, so a module is added here without new test code.
struct KeepAllModule {
  // Besides selecting the module, this must equal the codes in its country record, styles and
  // neural model, and it is the prefix of its font name.
  const char* code;
  const char* name;
  const char* version;
  const char* description;
  // Order matters, as the ids are compared index by index with the module's style table.
  std::vector<std::string> styles;
  cm_test::BulkSizes bulk;
  int accepting;
  std::vector<std::string> layouts;  // 'l' a letter, 'd' a digit, [c] inserted
  // An escape such as \xC6 takes in any hex digit typed straight after it, so a letter from A to F
  // added there needs a separate string literal.
  const char* letters;               // letters the layouts take
  // If empty, the module is expected to request one class per character; otherwise it requests
  // two, whatever the best one turns out to be.
  std::string second_after;          // best symbols that bring the second class along
  // The second value is wider than a char because numbers such as 0x267F do not fit in one. The
  // class letter is the one used in the row's layouts, such as 'w' in "wddddd".
  std::vector<std::pair<char, uint32_t>> symbols;  // classes drawn as symbols
  // A style naming this id passes without an entry in the font table. It stays last, with a
  // default, because the rows leave it off.
  std::string fonts_outside = "";  // a font id some styles name though the font table lacks it
};

const KeepAllModule kModules[] = {
    {"IS", "IS", "5.0.2 (built on Mar 10 2009 11:57:31)", "IS - Iceland country module country module",
     {"Standard", "Standard_square", "Motor", "Taxfreetruck", "Diplomatic", "Diplomatic_square", "Temp",
      "CommercialNoTax", "Vanity", "Trade"},
     {9, 77632, 30, 50}, 1,
     {"lliddd", "llildd", "dlliddd", "dllildd", "flliddd", "fllildd", "ll[j]ddd", "ll[j]ldd", "dll[j]ddd",
      "dll[j]ldd", "fll[j]ddd", "fll[j]ldd"},
     "ABK\xDE\xC6", "0O1I", {}},
    {"USA_CO", "USA_CO", "5.0.1 (built on Sep 18 2008 12:02:36)", "USA Colorado country module",
     {"passenger_0", "passenger_1", "passenger_2", "passenger_denim", "handicapped_0", "handicapped_1", "motorcycle",
      "handicapped_motorcycle", "dealer", "truck", "apportioned", "trailer", "recreational", "farm",
      "gross_vehicle_weight", "semi_truck", "tractor", "vanity", "amateur_radio"},
     {19, 130200, 22, 47}, 1, {"ldldddd", "llldddd", "ddd[.]lll", "lll[.]ddd"}, "ABZ", "", {}},
    {"USA_ID", "USA_ID", "5.0.1 (built on Jun 13 2008 14:29:08)", "USA Idaho country module",
     {"passenger_0", "passenger_1", "passenger_2", "passenger_3", "passenger_4", "passenger_centennial_0",
      "passenger_centennial_1", "passenger_centennial_2", "passenger_centennial_3", "motorcycle_0", "motorcycle_1",
      "motorcycle_vanity", "handicapped_0", "handicapped_1", "handicapped_2", "dealer", "vanity", "truck_0",
      "truck_1", "apportioned", "commercial", "permanent_trailer", "motorhome"},
     {23, 155040, 102, 43}, 4,
     {"dddlll", "lddddd", "clldddd", "plldddd", "ddd[_]lll", "k[_]ddddl", "l[_]ddddd", "l[_]ldddd", "l[_]llddd",
      "ll[_]dddd", "lll[_]ddd", "dl[_]ddddd", "dl[_]ldddd", "dl[_]llddd", "l[_]dddddd", "sddd[_]ddd", "w[_]ll[_]d",
      "d[_]ddd[-]d", "ddl[_]ddddd", "ddl[_]ldddd", "ddl[_]llddd", "dl[_]dddddd", "w[_]ll[_]dd", "ddl[_]dddddd",
      "l[_]dd[_]ddd", "s[_]dd[_]ddd", "w[_]ll[_]ddd"},
     "AKZ", "", {{'w', 0x267F}}},
    {"USA_RI", "USA_RI", "5.0.1 (built on Sep 18 2008 12:10:03)", "USA Rhode Island country module",
     {"passenger1", "passenger2", "passenger3", "apportioned", "commercial_truck", "trailer", "vanity", "dealer",
      "motorcycle"},
     {9, 61440, 23, 40}, 3, {"ddddd", "addddd", "dddddd", "l[_]ddd", "ll[_]dd", "ll[-]ddd", "ll[_]ddd"}, "AQZ", "", {{'a', 0x2693}}},
    {"USA_SC", "USA_SC", "1.0.1 (built on Sep 18 2008 12:13:14)", "USA South Carolina country module",
     {"Standard", "Standard_god", "Vanity", "Car_disabled", "Standard_motor", "Motor_vanity", "Truck", "Apportioned",
      "Taxi", "Car_dealer"},
     {10, 66272, 60, 39}, 1, {"ddddd", "wddddd", "dddbdll", "dddblll", "ldddddd", "llddddd", "ddd[%]dll", "ddd[%]lll"},
     "ACY", "", {{'w', 0x267F}}},
    {"RO", "Romania", "5.4.1 (built on Sep 24 2008 16:40:43)", "Romanian country module",
     {"P1", "P2", "P3", "P4", "official_mai", "official_mai_square", "P5", "P6", "P7", "P8", "P9", "P10", "P11", "P12",
      "P13", "P14", "P15", "P16"},
     {9, 80480, 53, 43}, 9,
     {"lllddd", "l[_]ddd", "llldddd", "l[_]dddd", "ll[_]ddd", "lllddddd", "l[_]ddddd", "l[_]ddlll", "ll[_]dddd",
      "llldddddd", "l[_]dddddd", "ll[_]ddddd", "ll[_]ddlll", "lllddddddd", "l[_]ddddddd", "ll[_]dddddd",
      "ll[_]ddddddd"},
     "BCJ", "0O", {}},
};

// GoogleTest finds this by argument type, so it must stay in the type's namespace. Without it a
// failure would show the parameter as raw bytes.
void PrintTo(const KeepAllModule& m, std::ostream* out) { *out << m.code; }

class KeepAll : public ::testing::TestWithParam<KeepAllModule> {};

TEST_P(KeepAll, VersionRecordsAndBulkSizes) {
  const KeepAllModule& k = GetParam();
  Module m(k.code);
  const char *major = nullptr, *minor = nullptr, *build = nullptr, *description = nullptr;
  const std::string version = m.version(&major, &minor, &build, &description);
  EXPECT_EQ(version, k.version);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. For
  // Romania the parts 5, 4 and 1 must give "5.4.1 (built on ".
  EXPECT_EQ(version.rfind(std::string(major) + "." + minor + "." + build + " (built on ", 0), 0u);
  EXPECT_STREQ(description, k.description);
  const CmModelSet& s = m.Models();
  EXPECT_EQ(s.font, nullptr);
  const CmCountryInfo& c = *s.country;
  EXPECT_STREQ(c.name, k.name);
  EXPECT_STREQ(c.module_code, k.code);
  EXPECT_STREQ(c.plate_country_code, k.code);
  // Fatal on a mismatch, because the loop below indexes the expected styles by the module's own
  // count.
  ASSERT_EQ(c.style_count, static_cast<int>(k.styles.size()));
  for (int i = 0; i < c.style_count; ++i) {
    const CmPlateStyle& p = c.styles[i];
    EXPECT_EQ(p.id, k.styles[i]);
    EXPECT_STREQ(p.country_code, k.code);
    // Both flags are then searched for in the country's own tables, so a style cannot name a
    // series that the record lacks.
    bool series = false, font = p.font_id == k.fonts_outside;
    for (int j = 0; j < c.series_count; ++j) series = series || std::string(c.series[j].id) == p.series_id;
    for (int j = 0; j < c.font_count; ++j) font = font || std::string(c.fonts[j].id) == p.font_id;
    EXPECT_TRUE(series) << p.id << " " << p.series_id;
    EXPECT_TRUE(font) << p.id << " " << p.font_id;
    EXPECT_TRUE(p.description[0] == '+' || p.description[0] == '-') << p.description;
    EXPECT_NE(std::string(p.description).find(" mm, "), std::string::npos) << p.description;
    EXPECT_GT(p.width_mm, 0);
    EXPECT_TRUE(p.rows == 1 || p.rows == 2);
    EXPECT_GT(std::string(p.syntax).size(), 0u);
    // A style carries at most one image, in the first place, and that one may be absent too.
    EXPECT_EQ(p.images[1], nullptr);
    if (p.images[0]) {
      // The decoded data must hold exactly three bytes per pixel with no header or padding; 10
      // rows of 20 columns would need 600 bytes.
      EXPECT_EQ(cm_test::DecodeBase64(p.images[0]->base64).size(),
                static_cast<size_t>(3 * p.images[0]->rows * p.images[0]->columns));
    }
  }
  EXPECT_EQ(cm_test::MeasureBulk(s), k.bulk);
  EXPECT_EQ(cm_test::AcceptingCount(*s.syntax), k.accepting);
  EXPECT_STREQ(s.neural->code, k.code);
  // Fatal, since the next line reads entry 0.
  ASSERT_EQ(s.readchar->font_count, 1);
  EXPECT_EQ(std::string(s.readchar->font_names[0]), std::string(k.code) + ":NORMAL");
}

TEST_P(KeepAll, EveryLayoutIsAcceptedAndAWrongClassIsNot) {
  const KeepAllModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  // The digits and the last two characters are the same for every module, so a new row has to
  // supply layouts and letters that work with them.
  cm_test::ExpectLayoutsReadAndWrongClassRefused(a, k.layouts, k.letters, "2719", '5', 'E');
}

// The test plays the engine's part. The first step fills the request, the test writes the results
// into it, the second step turns them into alternatives, and the third asks for nothing more. The
// same state and request must go through all three calls.
TEST_P(KeepAll, ReadcharOutputsTheBestClassAndItsSecondWhereTheModuleSays) {
  const KeepAllModule& k = GetParam();
  Module m(k.code);
  const CmModelSet& s = m.Models();
  // Every best symbol gets zeroed records, so no progress or alternative is carried over from the
  // one before.
  for (char best : std::string("0OI1A")) {
    CmReadcharState state{};
    CmReadcharRequest request{};
    CmCharContext context{};
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    // The count is settled before any result is known, so a module that sometimes needs the second
    // class has to ask for two each time.
    EXPECT_EQ(request.operations[0].count, k.second_after.empty() ? 1 : 2);
    request.results[0].classes[0] = {best, 800};
    // The runner-up is supplied even to modules that asked for one class, which shows that they do
    // not pass it on.
    request.results[0].classes[1] = {'D', 300};
    request.results[0].class_count = 2;
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    // For example, best '1' brings 'D' along for Iceland, whose list is "0O1I", but not for
    // Romania, whose list is "0O".
    const bool second = k.second_after.find(best) != std::string::npos;
    ASSERT_EQ(state.alternative_count, second ? 2 : 1) << k.code << " " << best;
    EXPECT_EQ(state.alternatives[0].output_symbol, best);
    EXPECT_EQ(state.alternatives[0].output_score, 800);
    if (second) {
      EXPECT_EQ(state.alternatives[1].output_symbol, 'D');
      EXPECT_EQ(state.alternatives[1].output_score, 300);
    }
    // No operations in the request is how the module signals that the character is finished.
    ASSERT_EQ(s.readchar->step(&state, &context, &request), 0);
    EXPECT_EQ(request.operation_count, 0);
  }
}

TEST_P(KeepAll, CleanGlyphsAreRead) {
  const KeepAllModule& k = GetParam();
  Module m(k.code);
  const CmNeuralModel& n = *m.Models().neural;
  const cm_test::GlyphReading g =
      cm_test::ReadCleanGlyphs(n, {"OSP-DIN", "DejaVuSansCondensed-Bold", "URWGothic-Demi"}, 717171, 3, k.symbols);
  EXPECT_TRUE(g.scores_in_range);
  // Characters sharing an output read as the first of them; '0' and 'O' may trade places.
  const std::string labels = n.labels;
  int misses = 0;
  for (size_t at = 0; (at = g.wrong.find('>', at)) != std::string::npos; ++at) {
    // Each error is written as drawn, '>', read. The pair is turned round to put the read
    // character first, as in a label group: 'O' read as '0' is "O>0" and gives "0O", which is
    // found in a label list with that group. Commas between groups keep neighbours from different
    // outputs from matching.
    const std::string pair = std::string(1, g.wrong[at + 1]) + g.wrong[at - 1];
    const bool shared = labels.find(pair) != std::string::npos;
    const bool zero_o = (pair == "0O" || pair == "O0");
    if (!shared && !zero_o) ++misses;
  }
  // With no glyphs drawn, the limit below would hold as 0 <= 0.
  EXPECT_GT(g.count, 0);
  // At most 3 % may be misread, kept in whole numbers: of 200 glyphs, 6 misses pass (600 <= 600)
  // and 7 fail.
  EXPECT_LE(misses * 100, g.count * 3) << k.code << ": " << g.wrong;
}

TEST_P(KeepAll, EveryReadingIsKeptWithItsPlateBox) {
  const KeepAllModule& k = GetParam();
  Module m(k.code);
  const CmSyntaxModel& a = *m.Models().syntax;
  Reading r({{'_', false, 0, 0, 0, 0, 0},
             {'A', true, 1000, 1900, 500, 2500, 700},
             {'B', true, 2000, 2800, 502, 2503, 650},
             {'-', false, 0, 0, 0, 0, 0}});
  // The blank and the dash have no box, only zeros, and must not take part. The plate box runs
  // from the left of 'A' to the right of 'B', with the mean of the two tops, (500 + 502) / 2 =
  // 501, and of the bottoms, (2500 + 2503) / 2 = 2501.5, cut to 2501.
  ASSERT_EQ(a.check(&r.candidate), 1);
  EXPECT_EQ(r.candidate.plate_box[0], 1000);
  EXPECT_EQ(r.candidate.plate_box[1], 2800);
  EXPECT_EQ(r.candidate.plate_box[2], 501);
  EXPECT_EQ(r.candidate.plate_box[3], 2501);
  // Symbols and confidences must come through unchanged; the check adds the box and nothing else
  // here.
  EXPECT_EQ(r.Symbols(), "_AB-");
  EXPECT_EQ(r.At(1).confidence, 700);
}

// Romanian groups are printed apart: a reading whose blank stands at a close gap while the
// plate's group gap lies elsewhere puts a letter of the county among the digits ("V 0226"
// of "VO 226"); Iceland keeps it as it keeps everything.
TEST(KeepAllBlanks, RomaniaRefusesABlankAtACloseGap) {
  // Both variants have the same character boxes: 'V' ends at 1400, 'O' spans 1460 to 1860 and the
  // first '2' starts at 2260. Only the blank's place in the list differs, before 'O' at the gap of
  // 60 or before the '2' at the gap of 400.
  auto plate = [](bool blank_first) {
    std::vector<Item> items;
    const char* text = "VO226";
    const int gaps[] = {60, 400, 60, 60};
    int x = 1000;
    for (int i = 0; i < 5; ++i) {
      if (i > 0) x += gaps[i - 1];
      if ((blank_first && i == 1) || (!blank_first && i == 2)) items.push_back({'_', false, 0, 0, 0, 0, 0});
      items.push_back({text[i], true, x, x + 400, 0, 1000, 800});
      x += 400;
    }
    return items;
  };
  Module ro("RO"), is("IS");
  // Each check gets its own reading because a check writes into the candidate it is given.
  Reading at_gap(plate(false)), at_close(plate(true)), kept(plate(true));
  EXPECT_EQ(ro.Models().syntax->check(&at_gap.candidate), 1);
  EXPECT_EQ(ro.Models().syntax->check(&at_close.candidate), 0);
  EXPECT_EQ(is.Models().syntax->check(&kept.candidate), 1);
}

// The code becomes the test name's suffix, so it must be unique among the rows and use only
// letters, digits and underscores. Each row runs all the TEST_P tests above.
INSTANTIATE_TEST_SUITE_P(Modules, KeepAll, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<KeepAllModule>& info) { return std::string(info.param.code); });

}  // namespace
