// A reading's text beside its score: the length weight the ranking gives it, rows of bars,
// and which best readings end a pass that has found the plates asked for.
#include <gtest/gtest.h>

#include <cstring>

#include "readimage/reading_weight.h"
#include "syntax/syntax.h"

namespace {

// An entry of the text; the positions listed in inserted were put in by the syntax.
SyntaxResultEntry Entry(const char* text, int32_t score1, std::initializer_list<int32_t> inserted = {}) {
  SyntaxResultEntry e{};
  std::strncpy(e.text, text, kSyntaxMaxText);
  e.score1 = score1;
  e.ordered_count = static_cast<int32_t>(std::strlen(text));
  for (int32_t i = 0; i < e.ordered_count; ++i) {
    e.ordered[i].text_index = i;
    e.ordered[i].record = i;
    e.ordered[i].character = static_cast<unsigned char>(text[i]);
  }
  for (int32_t i : inserted) e.ordered[i].record = -1;
  return e;
}

TEST(ReadingWeight, ShortReadingsKeepLessOfTheirScore) {
  const struct {
    int32_t score, characters, kept;
  } cases[] = {
      {800, 0, 680}, {800, 4, 680}, {800, 5, 760}, {800, 6, 800}, {800, 9, 800},
      {999, 4, 849},  // truncated, as the ranking has always done
      {2000000000, 3, 1700000000},  // no overflow on the way
  };
  for (const auto& k : cases)
    EXPECT_EQ(RiLengthWeighed(k.score, k.characters), k.kept) << k.score << " " << k.characters;
}

TEST(ReadingWeight, ARowOfBarsHasAtMostOneCharacterThatIsNoStroke) {
  const struct {
    const char* text;
    bool bars;
  } cases[] = {
      {"J11111", true},   // grille bars
      {"II11", true},
      {"K1III", true},    // one letter among the bars
      {"III-114", true},  // separators do not count
      {"1|1", true},
      {"IJI492", false},  // a registration with strokes in it
      {"K1IIIA", false},
      {"R6982", false},
      {"1", false},       // one stroke is no row
      {"A1", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& k : cases) EXPECT_EQ(RiBarsOnly(k.text), k.bars) << (k.text ? k.text : "null");
}

TEST(ReadingWeight, ARowOfOneSymbolHasAtMostOneOther) {
  const struct {
    const char* text;
    bool row;
  } cases[] = {
      {"XXXXI", true},     // grille bars crossed by a line
      {"IXXXX", true},     // the odd one first
      {"XXIXX", true},
      {"0000", true},
      {"OO-OO", true},     // separators do not count
      {"XXX", false},      // too short to be a row
      {"XXXIK", false},    // two others
      {"1800000", false},  // a registration of many zeros
      {"VJ912VY", false},
      {"AAB123", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& k : cases) EXPECT_EQ(RiOneSymbolRow(k.text), k.row) << (k.text ? k.text : "null");
}

TEST(ReadingWeight, OnlyTheFoundCharactersAreCounted) {
  EXPECT_EQ(RiEntryCharacterCount(Entry("AB1234", 900)), 6);
  EXPECT_EQ(RiEntryCharacterCount(Entry("AB1234", 900, {0, 5})), 4);
  EXPECT_EQ(RiEntryCharacterCount(Entry("", 900)), 0);
}

TEST(ReadingWeight, AWholeReadingEndsThePassWhenItsWeighedScoreReachesTheMinimum) {
  // The engine's default minimum confidence is 800.
  const struct {
    const char* what;
    SyntaxResultEntry entry;
    bool counts;
  } cases[] = {
      {"six characters at the minimum", Entry("AB1234", 800), true},
      {"six characters under it", Entry("AB1234", 799), false},
      {"five characters need 843", Entry("AB123", 843), true},
      {"five characters at 842", Entry("AB123", 842), false},
      {"four characters however sure", Entry("8731", 1000), false},
      {"three characters read from a sign", Entry("WM7", 1000), false},
      {"six positions, two inserted, count as four", Entry("AB1234", 1000, {1, 2}), false},
      {"six positions, one inserted, weigh as five", Entry("AB1234", 843, {5}), true},
      {"six positions, one inserted, under the five's share", Entry("AB1234", 842, {5}), false},
      {"a sure row of bars", Entry("J11111", 1000), false},
      {"bars with one letter", Entry("K1III", 1000), false},
      {"a registration with strokes", Entry("IJI492", 800), true},
  };
  for (const auto& k : cases) EXPECT_EQ(RiCountsTowardPlates(k.entry, 800), k.counts) << k.what;
  // Without a minimum every reading of five characters or more counts, but a row of bars.
  EXPECT_TRUE(RiCountsTowardPlates(Entry("AB123", 0), 0));
  EXPECT_FALSE(RiCountsTowardPlates(Entry("AB12", 1000), 0));
  EXPECT_FALSE(RiCountsTowardPlates(Entry("I1I1L", 1000), 0));
}

}  // namespace
