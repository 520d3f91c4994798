// The plate-syntax, country and plate-style exports, on a fresh engine copy with the fixture modules.
#include <gtest/gtest.h>

#include <string>

#include "korvane.h"
#include "tests/engine_copy.h"

namespace {

using korvane_test::EngineCopy;
using korvane_test::ScopedCurrentFolder;

// Every test gets its own engine copy holding the D, XA and XB modules only, so P is absent and
// nothing carries over from one test to the next.
class SyntaxExports : public testing::Test {
 protected:
  SyntaxExports()
      : engine_(KORVANE_LIBRARY_FILE, KORVANE_SYNTAX_FIXTURE_DIR,
                {"korvane_cm_D.so", "korvane_cm_XA.so", "korvane_cm_XB.so"}) {}
  void SetUp() override {
    ScopedCurrentFolder here(engine_.folder());
    ASSERT_EQ(KORVANE_GET(engine_, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  }
  void TearDown() override { KORVANE_GET(engine_, KorvaneFinitLibrary)(); }

  int32_t Fits(const char* text, const char* styles) {
    // Starts at neither answer, so a call that succeeds without writing cannot pass for 0 or 1.
    int32_t result = -1;
    EXPECT_EQ(KORVANE_GET(engine_, KorvaneCheckPlateRegistrationNumber)(text, styles, &result), KORVANE_RETURN_OK);
    return result;
  }

  // The options text, or the code when the call fails.
  std::string Options(const char* candidates, const char* styles) {
    auto get = KORVANE_GET(engine_, KorvaneGetSyntaxOptions);
    // The first call has no buffer and only fetches the length, which already counts the closing
    // zero. The second gets one byte more than that, so an empty result, length 0, still has room
    // for its zero. The 'x' filling shows up in a comparison if the engine leaves the buffer
    // unwritten.
    int32_t length = -1;
    KorvaneReturnCode rc = get(candidates, styles, nullptr, &length);
    if (rc != KORVANE_RETURN_OK) return "code " + std::to_string(rc);
    std::string buffer(static_cast<size_t>(length) + 1, 'x');
    int32_t size = static_cast<int32_t>(buffer.size());
    rc = get(candidates, styles, buffer.data(), &size);
    if (rc != KORVANE_RETURN_OK) return "code " + std::to_string(rc);
    return buffer.c_str();
  }

  EngineCopy engine_;
};

TEST_F(SyntaxExports, CheckPlateRegistrationNumber) {
  // Fixture D reads A and B into state 2, inserts its own '-' and takes 1 and 2 to state 5, which
  // accepts; a third digit ends in state 6, which accepts too.
  EXPECT_EQ(Fits("AB-12", "D"), 1);
  EXPECT_EQ(Fits(" A B 1 2 ", "D"), 1);  // only letters and digits count
  EXPECT_EQ(Fits("AB123", "D"), 1);
  EXPECT_EQ(Fits("ABC12", "D"), 0);     // nearly fits: one letter too many
  EXPECT_EQ(Fits("AB1234", "D"), 0);
  EXPECT_EQ(Fits("ab12", "D"), 0);      // the fixture knows upper-case letters only
  EXPECT_EQ(Fits("----", "D"), 0);
  EXPECT_EQ(Fits("193", "XA"), 1);      // exact matching runs no module check
  // D begins with a letter, so the same digits that fit XA fail at the first position.
  EXPECT_EQ(Fits("193", "D"), 0);
  EXPECT_EQ(Fits("AB12", "NOT_A_COUNTRY"), 1);  // a refused style text leaves the usable countries
  int32_t result = 5;
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneCheckPlateRegistrationNumber)(nullptr, "D", &result),
            KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneCheckPlateRegistrationNumber)("AB12", "D", nullptr),
            KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

TEST_F(SyntaxExports, SyntaxOptions) {
  // Tabs separate the positions. The result lists reading and country, also tab-separated, and the
  // '-' that D inserts appears as a space.
  EXPECT_EQ(Options("A\tB\t1\t2", "D"), "AB 12\tD");
  EXPECT_EQ(Options("A\t\tB\t1\t2\t", "D"), "AB 12\tD");  // empty pieces are dropped
  // The characters of one piece are alternatives for a single position: 1 or 2 followed by 3 gives
  // two hits, AB 13 and AB 23.
  EXPECT_EQ(Options("A\tB\t12\t3", "D"), "AB 13\tD\tAB 23\tD");
  // D cannot start with a digit, so XA alone answers; its module check lets 123 through because it
  // holds no 9.
  EXPECT_EQ(Options("1\t2\t3", "D,XA"), "123\tXA");
  // Two letters stop before the first digit, short of states 5 and 6, so the call succeeds with an
  // empty text.
  EXPECT_EQ(Options("A\tB", "D"), "");
  // Unlike the fitting check above, this export refuses a style text it cannot resolve.
  EXPECT_EQ(Options("A\tB\t1\t2", "Q"), "code " + std::to_string(KORVANE_RETURN_ILLEGAL_COUNTRY_LIST));
}

TEST_F(SyntaxExports, SyntaxOptionsBufferSizes) {
  auto get = KORVANE_GET(engine_, KorvaneGetSyntaxOptions);
  int32_t length = -1;
  ASSERT_EQ(get("A\tB\t1\t2", "D", nullptr, &length), KORVANE_RETURN_OK);
  // Seven characters, AB 12, tab and D, plus the closing zero.
  EXPECT_EQ(length, 8);
  char buffer[16] = "unchanged";
  int32_t size = 7;
  EXPECT_EQ(get("A\tB\t1\t2", "D", buffer, &size), KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL);
  EXPECT_EQ(size, 8);
  EXPECT_STREQ(buffer, "unchanged");
  size = 8;
  EXPECT_EQ(get("A\tB\t1\t2", "D", buffer, &size), KORVANE_RETURN_OK);
  EXPECT_STREQ(buffer, "AB 12\tD");
  // Nothing found: the empty text, or the length 0 without a buffer.
  size = 16;
  // With a buffer the size stays at 16 even though the text is empty; without one the length is 0
  // and does not count a closing zero.
  EXPECT_EQ(get("A", "D", buffer, &size), KORVANE_RETURN_OK);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(size, 16);
  length = 5;
  EXPECT_EQ(get("A", "D", nullptr, &length), KORVANE_RETURN_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(get(nullptr, "D", nullptr, &length), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(get("A", "D", nullptr, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

TEST_F(SyntaxExports, ModuleDescriptionAndPlateStyles) {
  const char* text = nullptr;
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetModuleDescription)("D", &text), KORVANE_RETURN_OK);
  EXPECT_STREQ(text, "Syntax fixture D");
  // This export gives the same code for an empty and an absent country, whereas the plate-style
  // exports below tell an absent one apart.
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetModuleDescription)("", &text), KORVANE_RETURN_ILLEGAL_COUNTRY);
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetModuleDescription)("GB", &text), KORVANE_RETURN_ILLEGAL_COUNTRY);
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetModuleDescription)("D", nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);

  int32_t count = -1;
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetNofSupportedPlateStyles)("D", &count), KORVANE_RETURN_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetNofSupportedPlateStyles)("GB", &count),
            KORVANE_RETURN_COUNTRY_NOT_IN_LIBRARY);
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetNofSupportedPlateStyles)(nullptr, &count), KORVANE_RETURN_ILLEGAL_COUNTRY);
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetNofSupportedPlateStyles)("D", nullptr),
            KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

TEST_F(SyntaxExports, SupportedPlateStyleGivesPictureCopies) {
  auto style = KORVANE_GET(engine_, KorvaneGetSupportedPlateStyle);
  KorvaneImage *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
  const char *description = nullptr, *syntax = nullptr;
  ASSERT_EQ(style("D", 0, &p1, &p2, &p3, &description, &syntax), KORVANE_RETURN_OK);
  ASSERT_NE(p1, nullptr);
  // P1 fills only the first of its three picture slots, so the other two come back null.
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(p3, nullptr);
  EXPECT_STREQ(description, "one-row plate");
  EXPECT_STREQ(syntax, "LL DDD");
  int32_t height = 0, width = 0;
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetImageDimensions)(p1, &height, &width), KORVANE_RETURN_OK);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(width, 3);
  uint8_t pixels[6] = {};
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneGetImageData)(p1, 1, pixels, 6), KORVANE_RETURN_OK);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[i], i);
  // The picture is the caller's copy and has to be destroyed by the caller.
  EXPECT_EQ(KORVANE_GET(engine_, KorvaneDestroyImage)(p1), KORVANE_RETURN_OK);

  EXPECT_EQ(style("D", 4, &p1, &p2, &p3, &description, &syntax), KORVANE_RETURN_ILLEGAL_PLATE_STYLE);
  EXPECT_EQ(style("D", -1, &p1, &p2, &p3, &description, &syntax), KORVANE_RETURN_ILLEGAL_PLATE_STYLE);
  EXPECT_EQ(style("GB", 0, &p1, &p2, &p3, &description, &syntax), KORVANE_RETURN_COUNTRY_NOT_IN_LIBRARY);
  EXPECT_EQ(style("", 0, &p1, &p2, &p3, &description, &syntax), KORVANE_RETURN_ILLEGAL_COUNTRY);
  // An output pointer is required even for a slot that has no picture.
  EXPECT_EQ(style("D", 0, &p1, nullptr, &p3, &description, &syntax), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

TEST_F(SyntaxExports, LocalizedCharacters) {
  auto localized = KORVANE_GET(engine_, KorvaneGetLocalizedChar);
  uint16_t out = 0;
  // Where char is signed, 196 arrives as -60; widening that straight to 16 bits would give 65476,
  // so the test pins the conversion through an unsigned byte.
  EXPECT_EQ(localized("", static_cast<char>(196), &out), KORVANE_RETURN_OK);
  EXPECT_EQ(out, 196);
  EXPECT_EQ(localized("D", 'a', &out), KORVANE_RETURN_OK);  // no module entry: the code itself
  EXPECT_EQ(out, 'a');
  EXPECT_EQ(localized(nullptr, 'b', &out), KORVANE_RETURN_OK);
  EXPECT_EQ(out, 'b');
  EXPECT_EQ(localized("D", 'a', nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

TEST(SyntaxExportsLocalized, TheModulesEntryReplacesTheCode) {
  // The loader's fixture D maps 'a' to U+0101.
  EngineCopy engine(KORVANE_LIBRARY_FILE, KORVANE_FIXTURE_DIR, {"korvane_cm_D.so"});
  ScopedCurrentFolder here(engine.folder());
  ASSERT_EQ(KORVANE_GET(engine, KorvaneInitLibrary)("a", "b", "c"), KORVANE_RETURN_OK);
  uint16_t out = 0;
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetLocalizedChar)("D", 'a', &out), KORVANE_RETURN_OK);
  EXPECT_EQ(out, 0x0101);
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetLocalizedChar)("D", 'b', &out), KORVANE_RETURN_OK);
  EXPECT_EQ(out, 'b');
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetLocalizedChar)("GB", 'a', &out), KORVANE_RETURN_OK);
  EXPECT_EQ(out, 'a');
  KORVANE_GET(engine, KorvaneFinitLibrary)();
}

TEST(SyntaxExportsBeforeStartUp, RefuseWithNotInitialized) {
  EngineCopy engine(KORVANE_LIBRARY_FILE, KORVANE_SYNTAX_FIXTURE_DIR, {});
  int32_t result = 0;
  EXPECT_EQ(KORVANE_GET(engine, KorvaneCheckPlateRegistrationNumber)("AB12", "D", &result),
            KORVANE_RETURN_LIB_NOT_INITIALIZED);
  int32_t length = 0;
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetSyntaxOptions)("A", "D", nullptr, &length),
            KORVANE_RETURN_LIB_NOT_INITIALIZED);
  uint16_t out = 0;
  // Needs no start-up, since the code itself is the answer when no module entry applies.
  EXPECT_EQ(KORVANE_GET(engine, KorvaneGetLocalizedChar)("D", 'x', &out), KORVANE_RETURN_OK);
  EXPECT_EQ(out, 'x');
}

}  // namespace
