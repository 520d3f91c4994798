// The order of one area's readings: by confidence, and at equal confidence the reading that
// adds letters or digits at the ends of the other's text, none of them a thin stroke.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "readimage/area_readings.h"
#include "readimage/result_records.h"
#include "syntax/syntax.h"

namespace {

// A reading of the text whose every position has a character, except those given as '_'.
struct Hand {
  std::string text;
  std::vector<SyntaxOrderedSymbol> records;
  std::vector<PlateCharacter> characters;
  PlateReading r{};
  Hand(const char* t, int32_t confidence) : text(t), records(text.size()), characters(text.size()) {
    for (size_t i = 0; i < text.size(); ++i) {
      records[i].record = text[i] == '_' ? -1 : static_cast<int32_t>(i);
      characters[i].symbol = text[i];
      characters[i].position = &records[i];
    }
    r.text = text.data();
    r.position_count = static_cast<int32_t>(text.size());
    r.characters = characters.data();
    r.confidence = confidence;
  }
};

TEST(RiReadingOrder, AtEqualConfidenceTheReadingWithCharactersAddedAtTheEndsGoesFirst) {
  const struct {
    const char* a;
    int32_t ca;
    const char* b;
    int32_t cb;
    bool a_first, b_first;
  } cases[] = {
      {"S9622DHI", 498, "9622DHI", 498, true, false},   // a character more, as surely read
      {"9622DHIS", 498, "9622DHI", 498, true, false},   // at either end
      {"AS9622DHI", 498, "9622DHI", 498, true, false},  // or two
      {"S9622DHI", 497, "9622DHI", 498, false, true},   // confidence first
      {"9622DHI", 499, "S9622DHI", 498, true, false},
      {"AB1231", 700, "AB123", 700, false, false},      // a thin stroke added at the end
      {"IAB123", 700, "AB123", 700, false, false},      // or at the start
      {"AB123L", 700, "AB123", 700, false, false},
      {"SAB123J", 700, "AB123", 700, false, false},     // one stroke among the added ones
      {"BGL7401", 260, "BG7401", 260, false, false},    // a character put inside the text
      {"AB1_23", 700, "AB123", 700, false, false},      // an inserted position is no character
      {"ABC123", 700, "XYZ12", 700, false, false},      // another text altogether
      {"SAB123", 0, "AB123", 0, false, false},          // dropped readings keep their order
      {"ABC12", 700, "ABC12", 700, false, false},
  };
  for (const auto& k : cases) {
    Hand a(k.a, k.ca), b(k.b, k.cb);
    EXPECT_EQ(RiReadingRanksBefore(a.r, b.r), k.a_first) << k.a << " " << k.ca << " / " << k.b << " " << k.cb;
    EXPECT_EQ(RiReadingRanksBefore(b.r, a.r), k.b_first) << k.b << " " << k.cb << " / " << k.a << " " << k.ca;
  }
}

}  // namespace
