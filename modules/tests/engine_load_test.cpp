// The engine starts with the shipped modules beside it and reaches their records
// through its exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"

namespace {

// Starts the engine with 32 module files and questions it only through its exports: the country
// list, versions, plate styles, registration syntax, localized characters and the choice of a
// country. This one list supplies the file names for the fixture, the expected country string and
// the codes tried for a recognition. Its order matters, because the engine's answer is compared
// with the codes joined in this order. A module added here must therefore stand where the engine
// reports it.
const std::vector<std::string> kShipped = {
    "A",      "BG",     "CH",     "DK",     "DZ",     "E",      "F",      "H",      "HKJ",    "I",
    "IS",     "L",      "PL",     "RO",     "TR",     "UAE_DU", "USA_AL", "USA_CO", "USA_DE", "USA_ID",
    "USA_IL", "USA_IN", "USA_KS", "USA_MD", "USA_NJ", "USA_NY", "USA_PA", "USA_RI", "USA_SC", "USA_TN",
    "X_EU",   "X_XX"};

class EngineWithModules : public cm_test::EngineWithModuleFiles {
 protected:
  // The list is a constant of the namespace, initialised before main runs, so it is complete when
  // gtest constructs a fixture.
  EngineWithModules() : EngineWithModuleFiles("korvane-modules-work", cm_test::ModuleFiles(kShipped)) {}
};

TEST_F(EngineWithModules, EveryShippedModuleIsLoadedAtStartUp) {
  const char* countries = nullptr;
  int32_t count = 0;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryCountries)(&countries, &count), KORVANE_RETURN_OK);
  std::string expected;
  // Joins the codes as "A,BG,CH,...", with a comma before each code except the first.
  for (const std::string& code : kShipped) expected += (expected.empty() ? "" : ",") + code;
  EXPECT_EQ(std::string(countries), expected);
  EXPECT_EQ(count, static_cast<int32_t>(kShipped.size()));
  const char* description = nullptr;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetModuleDescription)("UAE_DU", &description), KORVANE_RETURN_OK);
  EXPECT_STREQ(description, "UAE_DU");
  const char *version = nullptr, *date = nullptr, *report = nullptr;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryInfo)(&version, &date, &report), KORVANE_RETURN_OK);
  // The report is searched for pieces and not compared whole, so its layout may change. A module
  // whose version or build text changes needs the matching string changed here.
  EXPECT_NE(std::string(report).find("5.0.8 (built on Mar 10 2009 17:37:52)"), std::string::npos) << report;
  EXPECT_NE(std::string(report).find("1.0.15 (built on May 15 2008 08:48:16)"), std::string::npos) << report;
  EXPECT_NE(std::string(report).find("5.0.6 (built on Jan 15 2009 18:13:32)"), std::string::npos) << report;
  EXPECT_NE(std::string(report).find("1.1.5 (built on Oct 26 2006 12:05:09)"), std::string::npos) << report;
}

TEST_F(EngineWithModules, PlateStylesAndTheirPicturesAreReachable) {
  int32_t count = 0;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetNofSupportedPlateStyles)("BG", &count), KORVANE_RETURN_OK);
  EXPECT_EQ(count, 9);
  // Rows and columns are those of the decoded example picture. A null syntax means that the text
  // is not fixed here and must only be present.
  struct Case {
    const char* country;
    int index;
    int rows, columns;
    const char* syntax;
  } cases[] = {{"BG", 0, 22, 98, "ll_dddd_ll"}, {"BG", 1, 40, 56, "ll_ll/dddd"}, {"BG", 2, 31, 40, "ll_ldddd"},
               {"UAE_DU", 0, 31, 61, "L DDDD, L DDDDD"}, {"UAE_DU", 1, 25, 104, "L DDD, L DDDD, L DDDDD"},
               {"X_EU", 1, 40, 60, nullptr},  {"X_XX", 0, 22, 104, nullptr}};
  for (const Case& c : cases) {
    KorvaneImage *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
    const char *description = nullptr, *syntax = nullptr;
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetSupportedPlateStyle)(c.country, c.index, &p1, &p2, &p3, &description,
                                                                   &syntax),
              KORVANE_RETURN_OK);
    if (c.syntax) {
      EXPECT_STREQ(syntax, c.syntax);
    } else {
      EXPECT_NE(syntax, nullptr);
    }
    // Fatal, unlike the checks around it, because the picture is passed on to the next call.
    ASSERT_NE(p1, nullptr) << c.country << c.index;  // the example picture decoded
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(p3, nullptr);
    int32_t rows = 0, columns = 0;
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetImageDimensions)(p1, &rows, &columns), KORVANE_RETURN_OK);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);
    // The caller has to release the picture, and does so through the same engine while it is still
    // loaded.
    KORVANE_GET(*engine_, KorvaneDestroyImage)(p1);
  }
}

TEST_F(EngineWithModules, SyntaxAndLocalizedCharacters) {
  struct Case {
    const char* text;
    // Holds the code of one module, which is passed as the country to check the text against.
    const char* styles;
    int32_t fits;
  } cases[] = {{"CA1234AB", "BG", 1}, {"A1234B", "BG", 1}, {"OA1234AB", "BG", 0}, {"CA12345AB", "BG", 0},
               {"B12345", "UAE_DU", 1}, {"J123", "UAE_DU", 1}, {"K123", "UAE_DU", 0}, {"B12", "UAE_DU", 0},
               // A Brazilian plate is read by the complementary modules; BG reads "ABC1234" as a
               // square plate (prefix 'A', series "BC"), not one with a 'D'.
               {"ABC1234", "X_EU", 1}, {"ABC1234", "X_XX", 1}, {"ABD1234", "BG", 0}, {"ABC1234", "BG", 1},
               {"AB1", "X_EU", 1},     {"AB1", "X_XX", 0},     {"AB", "X_EU", 0},
               {"ABC12345678901234", "X_XX", 0}};
  for (const Case& c : cases) {
    // Starts as neither verdict, so a call that reports success without writing a result fails the
    // comparison.
    int32_t result = -1;
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneCheckPlateRegistrationNumber)(c.text, c.styles, &result),
              KORVANE_RETURN_OK)
        << c.text;
    EXPECT_EQ(result, c.fits) << c.text << " " << c.styles;
  }
  uint16_t localized = 0;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLocalizedChar)("BG", 'K', &localized), KORVANE_RETURN_OK);
  EXPECT_EQ(localized, 0x4B);
  // The cast is needed because 0xC4 does not fit a signed char.
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLocalizedChar)("UAE_DU", static_cast<char>(0xC4), &localized),
            KORVANE_RETURN_OK);
  // Where char is signed, the byte is -60, and widening it directly to 16 bits would give 0xFFC4.
  // The expected 0xC4 shows that it is taken as an unsigned code.
  EXPECT_EQ(localized, 0xC4);
}

// Every module can be chosen for a recognition: each of its plate styles names a typeface
// that a readchar model serves, so the engine builds its model table (RO's older styles once
// named a typeface outside its font table, and the engine refused the country).
TEST_F(EngineWithModules, EveryModuleCanBeChosenForARecognition) {
  KorvaneSettings settings = nullptr;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneCreateSettings)("modules", &settings), KORVANE_RETURN_OK);
  // One settings object serves all codes in turn. The check is not fatal, so every refused module
  // is named in one run and the settings are still destroyed, before TearDown shuts the library
  // down.
  for (const std::string& code : kShipped)
    EXPECT_EQ(KORVANE_GET(*engine_, KorvaneSetCountries)(settings, code.c_str()), KORVANE_RETURN_OK) << code;
  KORVANE_GET(*engine_, KorvaneDestroySettings)(settings);
}

}  // namespace
