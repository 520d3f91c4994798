// Look-alike letters and digits settled within the groups of a reading: groups split at
// marks, line breaks and gaps clearly wider than the reading's usual one, whatever the
// size of the characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

using cm_test::Item;
using cm_test::Reading;

// A reading drawn from a layout: a letter or digit is a box 1000 wide and 2000 high (a '1'
// or 'I' a bar 400 wide, in the middle of a cell as wide as the others or, in a proportional
// typeface, a cell of its own) with a gap of `gap` to the next cell; ' ' adds a group gap of
// 800 (0.4 of the height), '.' a narrow one of 240 (0.12, within a group) and ',' one of 80,
// '/' starts a lower line, '-' is a list item without a box. A small letter is its capital
// read unsurely (confidence 300 against 700). Everything is multiplied by `scale` and moved
// by `shift`.
std::vector<Item> Layout(const std::string& layout, int scale = 1, int shift = 0, int gap = 200,
                         bool proportional = false) {
  std::vector<Item> items;
  int x = 0, top = 0, space = 0;
  for (char ch : layout) {
    if (ch == ' ' || ch == '.' || ch == ',') {
      space += ch == ' ' ? 800 : ch == '.' ? 240 : 80;
      continue;
    }
    if (ch == '/') {
      x = 0;
      top += 2600;
      continue;
    }
    if (ch == '-') {
      items.push_back({ch, false, 0, 0, 0, 0, 0});
      continue;
    }
    x += space;
    space = 0;
    const bool unsure = ch >= 'a' && ch <= 'z';
    if (unsure) ch = static_cast<char>(ch - 'a' + 'A');
    const bool bar = ch == '1' || ch == 'I';
    const int inset = bar && !proportional ? 300 : 0;
    const int cell = bar && proportional ? 400 : 1000;
    items.push_back({ch, true, shift + (x + inset) * scale, shift + (x + cell - inset) * scale, shift + top * scale,
                     shift + (top + 2000) * scale, unsure ? 300 : 700});
    x += cell + gap;
  }
  return items;
}

// The reading's text with a blank before each item that starts a new group.
std::string Grouped(const Reading& r) {
  int32_t group[CM_SYNTAX_MAX_LIST];
  CmLookAlikeGroups(r.candidate, group);
  std::string s;
  int32_t last = -1;
  for (int i = 0; i < r.candidate.list_count; ++i) {
    if (group[i] >= 0 && last >= 0 && group[i] != last) s += ' ';
    if (group[i] >= 0) last = group[i];
    s += static_cast<char>(r.At(i).symbol);
  }
  return s;
}

TEST(LookAlikeGroups, SplitAtWideGapsLineBreaksAndMarks) {
  struct Case {
    const char* layout;
    int gap;  // the usual gap between neighbours
    const char* groups;
    bool proportional = false;
  } cases[] = {
      {"ABC1234", 200, "ABC1234"},
      {"ABC 1234", 200, "ABC 1234"},
      {"XX 99 XX", 200, "XX 99 XX"},
      {"GB 123 B", 200, "GB 123 B"},
      // A widely spaced typeface: its usual gap is no group gap.
      {"AZJ6991", 700, "AZJ6991"},
      {"AB 12 CD", 700, "AB 12 CD"},
      // Narrow bars centred in their cells leave wider edges, not a group gap.
      {"A1I1I1A", 200, "A1I1I1A"},
      {"OEL II45", 200, "OEL II45"},
      {"AZJ699I", 200, "AZJ699I"},
      // Bars in cells of their own keep their group gaps, at the end of a line too.
      {"A1I1I1A", 200, "A1I1I1A", true},
      {"NN 1", 200, "NN 1", true},
      {"ABC 1", 200, "ABC 1", true},
      {"XX 99 I", 200, "XX 99 I", true},
      {"1 ABC", 200, "1 ABC", true},
      {"ABCD/1234", 200, "ABCD 1234"},
      {"ABC-1234", 200, "ABC- 1234"},
      // A gap a little wider than the usual one parts no group.
      {"OEL.II45", 200, "OELII45"},
      {"ABC.1234", 200, "ABC1234"},
      {"-AB-", 200, "-AB-"},
  };
  for (const Case& c : cases)
    for (int scale : {1, 3}) {
      Reading r(Layout(c.layout, scale, 5000, c.gap, c.proportional));
      EXPECT_EQ(Grouped(r), c.groups) << c.layout << " x" << scale;
    }
}

TEST(LookAlikeGroups, TheGroupGapIsMeasuredAgainstTheCharacterHeight) {
  // A gap of 500 beside a usual one of 0: a group gap for characters lower than 2500 (500 is
  // a fifth of that), not for taller ones.
  for (int height : {2400, 2600}) {
    std::vector<Item> items = {{'A', true, 0, 1000, 0, height, 700},
                               {'B', true, 1000, 2000, 0, height, 700},
                               {'C', true, 2500, 3500, 0, height, 700},
                               {'D', true, 3500, 4500, 0, height, 700}};
    Reading r(items);
    EXPECT_EQ(Grouped(r), height < 2500 ? "AB CD" : "ABCD") << height;
  }
}

TEST(LookAlikeGroups, LookAlikesTakeTheClassOfTheirGroup) {
  struct Case {
    const char* layout;
    const char* expected;
  } cases[] = {
      {"AZJ699I", "AZJ6991"},
      {"OKV B004", "OKV 8004"},
      {"JSC74B6", "JSC7486"},
      {"0KL 08I7", "OKL 0817"},
      {"0EL II45", "OEL 1145"},
      // Without a gap the fewest symbols changed decide where the letters end.
      {"0KL08I7", "OKL0817"},
      {"ABCD/I234", "ABCD/1234"},
      {"ABC-I234", "ABC-1234"},
      {"X1BCD", "XIBCD"},
      {"7B0 C8I", "780 CBI"},
      // A one-character group, a group of look-alikes only and a tie stay as read.
      {"GB 123 B", "GB 123 B"},
      {"ABC I 234", "ABC I 234"},
      {"0IB8 ABC", "0IB8 ABC"},
      {"A812", "A812"},
      // Fewer changes than these need another class for a character that has no twin.
      {"AB12CDE", "AB12CDE"},
      {"AB12 CDE", "AB12 CDE"},
      {"7ABC123", "7ABC123"},
      {"ABCI234", "ABCI234"},
      {"OKVB004", "OKVB004"},
      // The gap decides: "B" after the digits is a group of its own only with it.
      {"GB123B", "GB1238"},
      // Letters and digits part where the gap is a little wider, not where fewest change;
      // a gap hardly wider than the others does not count.
      {"0EL.II45", "OEL.1145"},
      {"OEL.II45", "OEL.1145"},
      {"OEL.1145", "OEL.1145"},
      {"0ELII45", "OELII45"},
      {"0EL,II45", "OELII45"},
      {"AB.I234", "AB.1234"},
      {"ABI.234", "ABI.234"},
      {"AI8.0B2", "AIB.082"},
      // More switches are never taken for a gap.
      {"AB.1C.D", "AB.IC.D"},
      // A letter read unsurely that is drawn like a digit takes the digits' class; read surely
      // it stays, as do the digits among letters.
      {"GWT 2t80", "GWT 2180"},
      {"AB 12T4", "AB 12T4"},
      {"AB 12j4", "AB 1214"},
      {"AB 12J4", "AB 12J4"},
      {"AB 12q4", "AB 1204"},
      {"AB 1g34", "AB 1634"},
      {"AtC 123", "ATC 123"},
      {"NYY q", "NYY Q"},
      {"A6C", "A6C"},
  };
  for (const Case& c : cases)
    for (int scale : {1, 4}) {
      Reading r(Layout(c.layout, scale, 700));
      const std::string before = r.Symbols();
      std::vector<int32_t> confidences;
      for (int i = 0; i < r.candidate.list_count; ++i) confidences.push_back(r.At(i).confidence);
      const int32_t changed = CmSettleLookAlikes(&r.candidate, kCmLookAlikePairs);
      std::string expected;
      for (char ch : std::string(c.expected))
        if (ch != ' ' && ch != '/' && ch != '.' && ch != ',') expected += ch;
      EXPECT_EQ(r.Symbols(), expected) << c.layout << " x" << scale;
      int32_t differ = 0;
      for (size_t i = 0; i < before.size(); ++i) differ += before[i] != expected[i];
      EXPECT_EQ(changed, differ) << c.layout;
      for (int i = 0; i < r.candidate.list_count; ++i) EXPECT_EQ(r.At(i).confidence, confidences[i]) << c.layout;
    }
}

TEST(LookAlikeGroups, AnUnsureReadingIsJudgedAgainstTheReadingsOwnConfidence) {
  // The same 'T' among digits: unsure beside sure neighbours, not among neighbours as unsure.
  struct Case {
    int others, letter;
    const char* expected;
  } cases[] = {{700, 300, "AB 1214"}, {700, 520, "AB 1214"}, {700, 530, "AB 12T4"}, {300, 300, "AB 12T4"},
               {300, 200, "AB 1214"}};
  for (const Case& c : cases) {
    std::vector<Item> items = Layout("AB 12T4");
    for (Item& i : items) i.confidence = i.symbol == 'T' ? c.letter : c.others;
    Reading r(items);
    CmSettleLookAlikes(&r.candidate, kCmLookAlikePairs);
    std::string expected;
    for (char ch : std::string(c.expected))
      if (ch != ' ') expected += ch;
    EXPECT_EQ(r.Symbols(), expected) << c.others << " " << c.letter;
  }
  // A table without such letters leaves them as read.
  Reading r(Layout("AB 12t4"));
  CmSettleLookAlikes(&r.candidate, CmLookAlikePairs{"0O1I8B", ""});
  EXPECT_EQ(r.Symbols(), "AB12T4");
}

TEST(LookAlikeGroups, TheReadersOwnAlternativeOfTheOtherClassMayBeTaken) {
  // The last character of "OUH 919T" read 'T' at 900; the reader offered another symbol for
  // the same position.
  struct Case {
    char offered;
    int confidence;
    const char* expected;
    bool taken;
  } cases[] = {
      {'1', 443, "OUH9191", true},
      {'1', 350, "OUH919T", false},  // below 40 % of the reading (360)
      {'7', 500, "OUH9197", true},   // any digit the reader saw there
      {'Y', 800, "OUH919T", false},  // a letter is no help among digits
  };
  for (const Case& c : cases) {
    Reading r(Layout("OUH 919T"));
    r.boxes[6].confidence = r.candidate.positions[6].confidence = 900;
    r.boxes.push_back(r.boxes[6]);
    r.boxes.back().symbol = static_cast<unsigned char>(c.offered);
    r.boxes.back().confidence = c.confidence;
    r.area.boxes = r.boxes.data();
    r.area.box_count = static_cast<int32_t>(r.boxes.size());
    EXPECT_EQ(CmSettleLookAlikes(&r.candidate, kCmLookAlikePairs), c.taken ? 1 : 0) << c.offered;
    EXPECT_EQ(r.Symbols(), c.expected) << c.offered;
    // What is taken comes with the reader's record and confidence.
    EXPECT_EQ(r.At(6).box_index, c.taken ? 7 : 6) << c.offered;
    EXPECT_EQ(r.At(6).confidence, c.taken ? c.confidence : 900) << c.offered;
  }
  // An offer for another position is none for this one.
  Reading r(Layout("OUH 919T"));
  r.boxes.push_back(r.boxes[6]);
  r.boxes.back().symbol = '1';
  r.boxes.back().position_index = 5;
  r.area.boxes = r.boxes.data();
  r.area.box_count = static_cast<int32_t>(r.boxes.size());
  CmSettleLookAlikes(&r.candidate, kCmLookAlikePairs);
  EXPECT_EQ(r.Symbols(), "OUH919T");
  // A twin the reader offered too takes its record.
  Reading twin(Layout("AB 12I4"));
  twin.boxes.push_back(twin.boxes[4]);
  twin.boxes.back().symbol = '1';
  twin.boxes.back().confidence = 650;
  twin.area.boxes = twin.boxes.data();
  twin.area.box_count = static_cast<int32_t>(twin.boxes.size());
  CmSettleLookAlikes(&twin.candidate, kCmLookAlikePairs);
  EXPECT_EQ(twin.Symbols(), "AB1214");
  EXPECT_EQ(twin.At(4).box_index, 6);
  EXPECT_EQ(twin.At(4).confidence, 650);
}

TEST(LookAlikeGroups, PairsOfOneDirectionAndFurtherPairs) {
  const CmLookAlikePairs pairs = {"0O1I8B5S2Z", "D0"};
  struct Case {
    const char* layout;
    const char* expected;
  } cases[] = {
      {"12D4", "1204"},  // a 'D' among digits is a zero
      {"ADC", "ADC"},
      {"AB0C", "ABOC"},  // a zero among letters is an 'O', never a 'D'
      {"5TU", "STU"},
      {"AB2C 123", "ABZC 123"},
      {"AB3I", "AB31"},
  };
  for (const Case& c : cases) {
    Reading r(Layout(c.layout));
    CmSettleLookAlikes(&r.candidate, pairs);
    std::string expected;
    for (char ch : std::string(c.expected))
      if (ch != ' ') expected += ch;
    EXPECT_EQ(r.Symbols(), expected) << c.layout;
  }
}

TEST(LookAlikeGroups, ItemsOutsideTheBoxTableAndEmptyReadingsAreLeftAlone) {
  Reading r(Layout("AZJ699I"));
  r.candidate.positions[r.candidate.list[6]].box_index = 40;  // no such box
  EXPECT_EQ(CmSettleLookAlikes(&r.candidate, kCmLookAlikePairs), 0);
  EXPECT_EQ(r.Symbols(), "AZJ699I");
  Reading none(std::vector<Item>{});
  EXPECT_EQ(CmSettleLookAlikes(&none.candidate, kCmLookAlikePairs), 0);
  // A bar far out to the right is no neighbour of the digits, however the sums would wrap.
  std::vector<Item> far = Layout("AZJ699I");
  far[6].left = 2000000000;
  far[6].right = 2000000400;
  Reading distant(far);
  EXPECT_EQ(CmSettleLookAlikes(&distant.candidate, kCmLookAlikePairs), 0);
  EXPECT_EQ(distant.Symbols(), "AZJ699I");
  Reading negative(Layout("AZJ699I"));
  negative.candidate.list_count = -3;
  EXPECT_EQ(CmSettleLookAlikes(&negative.candidate, kCmLookAlikePairs), 0);
  EXPECT_EQ(negative.candidate.positions[6].symbol, 'I');
}

}  // namespace
