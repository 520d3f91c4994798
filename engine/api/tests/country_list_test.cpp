/*
 * Checks both halves of country-list handling: the syntax check and the expansion into a sorted,
 * comma-separated list. The positive expansion tests go through one helper that asserts success
 * and frees the result. The refusal test calls the expander directly, because it needs the exact
 * error codes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "country_list.h"

namespace {

TEST(CountryList, Check) {
  struct Case {
    const char* text;
    int valid;
  };
  // These two mark the length limit: a code of 31 characters is accepted and one of 32 is refused.
  const std::string max_token(31, 'A');
  const std::string long_token(32, 'A');
  const Case cases[] = {{"D", 1},         {"D, NL", 1},      {" D ,\tNL \n", 1}, {"D,", 1},
                        {"USA_TX", 1},    {"_X9", 1},        {"D,,NL", 0},       {"D NL", 0},
                        {"1D", 0},        {"", 0},           {",", 0},           {"D;NL", 0},
                        {"  ", 0},        {max_token.c_str(), 1}, {long_token.c_str(), 0}};
  for (const Case& c : cases) EXPECT_EQ(KorvaneCheckCountryList(c.text), c.valid) << '"' << c.text << '"';
  EXPECT_EQ(KorvaneCheckCountryList(nullptr), 0);
}

std::string Expand(const char* text) {
  char* out = nullptr;
  EXPECT_EQ(KorvaneExpandCountryList(text, &out), KORVANE_RETURN_OK) << text;
  // The caller owns the returned buffer, so the text is copied before the free below.
  std::string result = out ? out : "";
  std::free(out);
  return result;
}

TEST(CountryList, ExpandSortsDropsDuplicatesAndBlanks) {
  // Case counts: nl stays beside NL and sorts behind it by byte value, while the second D is
  // dropped.
  EXPECT_EQ(Expand(" NL , D,nl,D "), "D,NL,nl");
  EXPECT_EQ(Expand("CANADA, D"),
            "CDN_AB,CDN_BC,CDN_MB,CDN_NB,CDN_NL,CDN_NS,CDN_NT,CDN_NU,CDN_ON,CDN_PE,CDN_QC,CDN_SK,CDN_YT,D");
}

TEST(CountryList, AllCountriesExpandsEveryGroup) {
  std::string all = Expand("ALL_COUNTRIES");
  // 179 members, three of them groups of 8, 13 and 51 codes: 176 + 72 codes.
  size_t codes = 1;
  // Counting starts at 1 because n codes are separated by n - 1 commas.
  for (char c : all) codes += c == ',';
  EXPECT_EQ(codes, 176u + 8 + 13 + 51);
  for (const char* group : {"AUSTRALIA", "CANADA", "UNITED_STATES", "ALL_COUNTRIES"})
    EXPECT_EQ(("," + all + ",").find(std::string(",") + group + ","), std::string::npos) << group;
  EXPECT_NE(all.find("AUS_WA,AX,AZ"), std::string::npos);  // byte order, groups merged in
  EXPECT_NE(all.find("USA_WY,UZ"), std::string::npos);
}

TEST(CountryList, ExpandRefusesBadInput) {
  char* out = reinterpret_cast<char*>(1);
  EXPECT_EQ(KorvaneExpandCountryList("D,,NL", &out), KORVANE_RETURN_ILLEGAL_COUNTRY_LIST);
  EXPECT_EQ(KorvaneExpandCountryList(nullptr, &out), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneExpandCountryList("D", nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

}  // namespace
