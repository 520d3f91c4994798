// The engine starts with the Texas and Florida modules beside it: their countries, versions,
// plate styles and syntax are reachable through its exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"

namespace {

// Starts one engine with the Florida and Texas modules side by side and checks what its exports
// report for each. The constructor passes the two module files to the base fixture; the tests then
// reach the engine through engine_, with KORVANE_GET picking an export by name. Each export
// returns a status and hands its results out through pointers, so the tests assert the status
// before they look at a result.
class EngineWithTexasAndFlorida : public cm_test::EngineWithModuleFiles {
 protected:
  EngineWithTexasAndFlorida()
      : EngineWithModuleFiles("korvane-txfl-modules", cm_test::ModuleFiles({"USA_FL", "USA_TX"})) {}
};

TEST_F(EngineWithTexasAndFlorida, BothModulesAreLoadedWithTheirVersionsAndStyles) {
  const char* countries = nullptr;
  int32_t count = 0;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryCountries)(&countries, &count), KORVANE_RETURN_OK);
  EXPECT_EQ(std::string(countries), "USA_FL,USA_TX");
  EXPECT_EQ(count, 2);
  const char *version = nullptr, *date = nullptr, *report = nullptr;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLibraryInfo)(&version, &date, &report), KORVANE_RETURN_OK);
  for (const char* v : {"5.5.12 (built on May  6 2008 09:57:54)", "2.1.2 (built on Jan 23 2008 16:41:50)"})
    EXPECT_NE(std::string(report).find(v), std::string::npos) << v << "\n" << report;
  const char* description = nullptr;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetModuleDescription)("USA_TX", &description), KORVANE_RETURN_OK);
  // This is the name in the module's country record, with a capital C and M; the version
  // description spells it "USA - Texas country module".
  EXPECT_STREQ(description, "USA - Texas Country Module");
  for (const auto& [code, n] : {std::pair{"USA_FL", 46}, {"USA_TX", 40}}) {
    int32_t styles = 0;
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetNofSupportedPlateStyles)(code, &styles), KORVANE_RETURN_OK);
    EXPECT_EQ(styles, n) << code;
  }
  // Texts come back as the module holds them.
  KorvaneImage *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
  const char *text = nullptr, *syntax = nullptr;
  // The index counts from 0, and since the id P1 is used twice, index 18 is the style P18 and
  // index 5 below is P5.
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetSupportedPlateStyle)("USA_TX", 18, &p1, &p2, &p3, &text, &syntax),
            KORVANE_RETURN_OK);
  EXPECT_STREQ(text, "-4airborne parachutists motorcycle plate [192x130 mm, blue on white, front and rear]");
  EXPECT_STREQ(syntax, "#X, #XX, #X-X, #X.X, #X X, #X#X, #X. X, #X-#X, ..., #XXXX");
  EXPECT_NE(p1, nullptr);
  EXPECT_EQ(p2, nullptr);
  if (p1) KORVANE_GET(*engine_, KorvaneDestroyImage)(p1);
  // p1 still holds the address of the destroyed image, so the null check below passes only if the
  // export clears it for a style without a picture.
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetSupportedPlateStyle)("USA_TX", 5, &p1, &p2, &p3, &text, &syntax),
            KORVANE_RETURN_OK);
  EXPECT_STREQ(text, "-2log loader plate");
  EXPECT_STREQ(syntax, "");
  EXPECT_EQ(p1, nullptr);
}

TEST_F(EngineWithTexasAndFlorida, SyntaxAndLocalizedCharacters) {
  struct Case {
    const char* text;
    const char* styles;
    int32_t fits;
  } cases[] = {{"BCD123", "USA_TX", 1}, {"1E2345", "USA_TX", 1}, {"2E2345", "USA_TX", 0}, {"ABC123", "USA_TX", 0},
               {"BCD1234", "USA_TX", 0}, {"ABC123", "USA_FL", 1}, {"AB12345", "USA_FL", 1}, {"ABO123", "USA_FL", 0},
               {"AB12", "USA_FL", 0},    {"BCD123", "USA_FL", 1}};
  for (const Case& c : cases) {
    // A start value that is neither 0 nor 1 lets an untouched result fail the comparison.
    int32_t result = -1;
    ASSERT_EQ(KORVANE_GET(*engine_, KorvaneCheckPlateRegistrationNumber)(c.text, c.styles, &result),
              KORVANE_RETURN_OK)
        << c.text;
    EXPECT_EQ(result, c.fits) << c.text << " " << c.styles;
  }
  // Texas has no localisation entry: every character stays itself.
  uint16_t localized = 0;
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLocalizedChar)("USA_TX", 'K', &localized), KORVANE_RETURN_OK);
  EXPECT_EQ(localized, 0x4B);
  // 0xC4 is negative where char is signed; the result must be 0xC4, not the sign-extended 0xFFC4.
  ASSERT_EQ(KORVANE_GET(*engine_, KorvaneGetLocalizedChar)("USA_FL", static_cast<char>(0xC4), &localized),
            KORVANE_RETURN_OK);
  EXPECT_EQ(localized, 0xC4);
}

}  // namespace
