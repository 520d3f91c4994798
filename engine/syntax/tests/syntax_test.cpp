// The syntax module over the fixture modules, with the engine linked in statically.
// D: one or two letters, an inserted '-', two or three digits; XA: three or four
// digits under a module check; XB: no syntax model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "modload/cs.h"
#include "syntax/syntax.h"
#include "syntax/syntax_entry.h"
#include "syntax/syntax_internal.h"

namespace {

// The order matters: the registry lists D first, model rows number D as 0 and XA as 1, and an
// empty style text reads back as exactly this string.
constexpr const char* kCountries = "D,XA,XB";

// Brings up the two libraries once for the whole run. The tests share this state, so a test that
// finalizes either library has to initialize it again with kCountries before it ends.
class SyntaxEnvironment : public testing::Environment {
 public:
  // The folder is set before CsInitialize, and the syntax library starts last because it builds
  // its catalogue from the modules.
  void SetUp() override {
    CsSetModuleFolder(KORVANE_SYNTAX_FIXTURE_DIR);
    ASSERT_EQ(CsInitialize("3.1.7", kCountries, nullptr), 0);
    ASSERT_EQ(SyntaxInitialize("7.1.12", kCountries), 0);
  }
  // Reverse order of SetUp: the syntax library goes before the modules it was built on.
  void TearDown() override {
    SyntaxFinalize();
    CsFinalize();
  }
};
// googletest takes ownership of the environment and deletes it, so nothing here may do so.
// Registering from a namespace-scope initializer puts it in place before the tests are run.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new SyntaxEnvironment);

struct OptionsCloser {
  void operator()(SyntaxOptions* o) const { SyntaxDestroyOptions(o); }
};
using Options = std::unique_ptr<SyntaxOptions, OptionsCloser>;

// Flag 4 asks for the approximate search; 1 is the exact search and 8 the search confirmed by the
// module check. The larger flags used below modify one of these. EXPECT is used since ASSERT
// cannot return from a function with a value; a refused style text is therefore reported and the
// options come back regardless.
Options Make(const char* styles, int32_t flags = 4) {
  SyntaxOptions* o = nullptr;
  EXPECT_EQ(SyntaxCreateOptions(&o), 0);
  EXPECT_EQ(SyntaxSetStyles(o, styles), 0) << styles;
  EXPECT_EQ(SyntaxSetOptionFlags(o, flags), 0);
  return Options(o);
}

// Kinds 0, 1 and 2 give the selection by country, by series and by plate; kind 3 gives the text as
// it was set. A null text becomes an empty string so that it can be compared.
std::string Text(const SyntaxOptions* o, int kind) {
  const char* text = nullptr;
  EXPECT_EQ(SyntaxGetStyleText(o, kind, &text), 0);
  return text ? text : "";
}

// One position per character with the given confidence; "[xy]" gives a position with alternatives.
struct Input {
  std::vector<SyntaxInputRecord> records;
  // Boxes follow from the position: position 3 covers 300 to 390, with a gap of 10 to the next.
  // Alternatives at one position share the same box and differ in symbol, confidence and record
  // index, which is the order of the Add calls.
  Input& Add(char symbol, int32_t position, int32_t confidence) {
    SyntaxInputRecord r{};
    r.symbol = static_cast<uint8_t>(symbol);
    r.position_index = position;
    r.confidence = confidence;
    r.left = position * 100;
    r.right = position * 100 + 90;
    r.top = 10;
    r.bottom = 50;
    r.extra[0] = r.extra[1] = -1;
    records.push_back(r);
    return *this;
  }
  // "[1A]B" gives '1' and 'A' at position 0 and 'B' at position 1. Each '[' needs its ']'. The
  // default confidence of -1 is not a valid one: plain searches accept it but then report scores
  // of -1.
  static Input Of(const std::string& text, int32_t confidence = -1) {
    Input in;
    int32_t position = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '[') {
        size_t end = text.find(']', i);
        for (size_t k = i + 1; k < end; ++k) in.Add(text[k], position, confidence);
        i = end;
      } else {
        in.Add(text[i], position, confidence);
      }
      ++position;
    }
    return in;
  }
};

// Owns the entries that SyntaxCheck puts into the result and clears them on destruction. A copy
// would hold the same entries pointer and clear it a second time, which is why Check hands it out
// through a unique_ptr.
struct Found {
  int rc = 0;
  SyntaxResult result{};
  ~Found() { SyntaxClearResult(&result); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (int32_t i = 0; i < result.count; ++i) t.push_back(result.entries[i].text);
    return t;
  }
};

// The SyntaxInput only borrows the records, so the Input must live until SyntaxCheck returns; a
// temporary in the caller's expression does. The return code is stored, not asserted, so that
// tests can look at refusals.
std::unique_ptr<Found> Check(const SyntaxOptions* o, const Input& in) {
  auto f = std::make_unique<Found>();
  SyntaxInput input{};
  input.box_count = static_cast<int32_t>(in.records.size());
  input.boxes = in.records.data();
  f->rc = SyntaxCheck(o, &input, &f->result);
  return f;
}

using Texts = std::vector<std::string>;

// For searches with deletions, where the expectation is about which texts are found and not about
// their order.
Texts Sorted(Texts t) {
  std::sort(t.begin(), t.end());
  return t;
}

// The country of a result entry is this registry index. It is a different number from the row,
// which counts countries with a syntax model.
int32_t RegistryIndex(const char* code) {
  int32_t index = -1;
  CsCountryIndex(code, &index);
  return index;
}

// ---- start-up, styles and options ----

TEST(SyntaxLibrary, VersionNeedsMajorAndMinor) {
  // The environment has already started the library, so it is stopped first. The successful call
  // with "7.1.0" further down leaves it running for the tests that follow.
  SyntaxFinalize();
  // Two parts are not enough, and another minor number is refused. The build number need not
  // match: "7.1.0" is accepted by a library that reports 7.1.12.
  EXPECT_EQ(SyntaxInitialize("7.1", kCountries), kSyntaxBadVersion);
  EXPECT_EQ(SyntaxInitialize("7.2.0", kCountries), kSyntaxBadVersion);
  EXPECT_EQ(SyntaxInitialize(nullptr, kCountries), kSyntaxBadVersion);
  EXPECT_EQ(SyntaxIsInitialized(), 0);
  SyntaxOptions* o = nullptr;
  EXPECT_EQ(SyntaxCreateOptions(&o), kSyntaxNotInitialized);
  EXPECT_EQ(SyntaxInitialize("7.1.0", kCountries), 0);
  EXPECT_EQ(SyntaxIsInitialized(), 1);
  const char* description = nullptr;
  EXPECT_STREQ(SyntaxGetVersion(nullptr, nullptr, nullptr, &description), "7.1.12 (built on Apr  9 2009 12:31:46)");
  EXPECT_STREQ(description, "Syntax 7.1.12: approximate matching/color check");
}

TEST(SyntaxCatalogue, BuiltFromTheModules) {
  const SyntaxCatalogue& cat = SyntaxGetCatalogue();
  ASSERT_EQ(cat.countries.size(), 3u);
  EXPECT_EQ(cat.countries[0]->code, "D");
  EXPECT_EQ(cat.countries[0]->description, "Syntax fixture D");
  // A series without plates still counts here, which is why EMPTY is among the five.
  EXPECT_EQ(cat.series.size(), 5u);  // D: NORMAL, HISTORICAL, EMPTY; XA and XB: NORMAL
  // Four plates from D (P1, P2 and P4 in NORMAL, P3 in HISTORICAL) and one each from XA and XB;
  // EMPTY adds none.
  ASSERT_EQ(cat.plates.size(), 6u);
  const SyntaxPlateNode* p1 = cat.plates[0];
  EXPECT_EQ(p1->name, "D:NORMAL:P1");
  EXPECT_EQ(p1->side, 3);  // FRONT_AND_REAR counts for every side
  EXPECT_EQ(p1->rows, 2);
  EXPECT_EQ(p1->polarity, 2);
  EXPECT_EQ(p1->font->name, "D:FX");
  EXPECT_EQ(cat.plates[1]->name, "D:NORMAL:P2");
  EXPECT_EQ(cat.plates[1]->side, 2);
  EXPECT_EQ(cat.plates[1]->rows, 1);
  EXPECT_EQ(cat.plates[2]->name, "D:NORMAL:P4");  // plates are grouped by series
  EXPECT_EQ(cat.plates[2]->side, 3);               // no mounting text
  EXPECT_EQ(cat.plates[3]->name, "D:HISTORICAL:P3");
  EXPECT_EQ(cat.plates[3]->side, 1);
  // Only D and XA have syntax models.
  ASSERT_EQ(SyntaxRows().size(), 2u);
  // Rows are numbered over the countries with a model, and -1 says that a country has none.
  EXPECT_EQ(SyntaxRowForCode("XA"), 1);
  EXPECT_EQ(SyntaxRowForCode("XB"), -1);
}

// 2 means dark on light and 1 light on dark. 3 has both bits set and is the answer where the pair
// does not settle it: YELLOW on BLACK, names in lower case, or a missing colour.
TEST(SyntaxCatalogue, Polarity) {
  EXPECT_EQ(SyntaxPolarity("BLACK", "YELLOW"), 2);
  EXPECT_EQ(SyntaxPolarity("DARK", "LIGHT"), 2);
  EXPECT_EQ(SyntaxPolarity("SILVER", "BLACK"), 1);
  EXPECT_EQ(SyntaxPolarity("YELLOW", "BLACK"), 3);
  EXPECT_EQ(SyntaxPolarity("black", "yellow"), 3);
  EXPECT_EQ(SyntaxPolarity(nullptr, "WHITE"), 3);
}

TEST(SyntaxStyles, EmptyTextSelectsTheNormalSeriesOfEveryUsableCountry) {
  Options o = Make("");
  EXPECT_EQ(Text(o.get(), 3), kCountries);
  EXPECT_EQ(Text(o.get(), 0), "D,XA,XB");
  EXPECT_EQ(Text(o.get(), 1), "D[NORMAL],XA[NORMAL],XB[NORMAL]");
  EXPECT_EQ(Text(o.get(), 2), "D[NORMAL[P1,P2,P4]],XA[NORMAL[P1]],XB[NORMAL[P1]]");
  // The style list is flat, one entry per plate in selection order: D's P1, P2 and P4 at 0 to 2,
  // XA at 3, XB at 4.
  ASSERT_EQ(o->style_count, 5);
  // One check per country: the first style of a country carries its row, countries without a model none.
  EXPECT_EQ(o->styles[0].row, 0);
  EXPECT_EQ(o->styles[1].row, -1);
  EXPECT_EQ(o->styles[2].row, -1);
  EXPECT_EQ(o->styles[3].row, 1);
  EXPECT_EQ(o->styles[4].row, -1);
  EXPECT_STREQ(o->styles[3].name, "XA:NORMAL:P1");
}

// A country without brackets means its NORMAL series, and a series without brackets means its
// plates in catalogue order. Duplicates collapse, and ALL_COUNTRIES passes over countries that
// lack the named series. Kind 3 still returns the text unexpanded.
TEST(SyntaxStyles, SelectionTexts) {
  struct Case {
    const char* text;
    const char* plates;
  } cases[] = {
      {"D[NORMAL,NORMAL]", "D[NORMAL[P1,P2,P4]]"},
      {"D[NORMAL[P2,P1],HISTORICAL],XA", "D[NORMAL[P2,P1],HISTORICAL[P3]],XA[NORMAL[P1]]"},
      {"ALL_COUNTRIES[HISTORICAL]", "D[HISTORICAL[P3]]"},
      {"ALL_COUNTRIES[NORMAL[P1]]", "D[NORMAL[P1]],XA[NORMAL[P1]],XB[NORMAL[P1]]"},
      {"D[ALL_SERIES[P3,P1]]", "D[HISTORICAL[P3],NORMAL[P1]]"},  // triples in the order given
      {"XA,D[HISTORICAL[ALL_PLATES]]", "XA[NORMAL[P1]],D[HISTORICAL[P3]]"},
  };
  for (const Case& k : cases) {
    Options o = Make(k.text);
    EXPECT_EQ(Text(o.get(), 2), k.plates) << k.text;
    EXPECT_EQ(Text(o.get(), 3), k.text);
  }
  // The coarser kinds drop the lower levels: the choice of P1 and P2 shows in neither the country
  // nor the series text.
  Options mixed = Make("D[NORMAL[P1,P2],HISTORICAL],XA");
  EXPECT_EQ(Text(mixed.get(), 0), "D,XA");
  EXPECT_EQ(Text(mixed.get(), 1), "D[NORMAL,HISTORICAL],XA[NORMAL]");
}

// Setting styles is all or nothing: after a refusal both the stored text and the style list are
// those of the last accepted call.
TEST(SyntaxStyles, RefusedTextsKeepThePreviousSelection) {
  Options o = Make("XA");
  // Besides broken punctuation the list has names that do not exist at their level. P1 exists in
  // NORMAL but not in HISTORICAL, and ALL_COUNTRIES fails as well when the series is found
  // nowhere.
  const char* bad[] = {"D,",     "Q",        "D[NOPE]",          "D[NORMAL[P9]]", "D[NORMAL",
                       "D]",     ",D",       "ALL_COUNTRIES[X]", "D[HISTORICAL[P1]]", "D[NORMAL[P1[P2]]]",
                       "D[,]"};
  for (const char* text : bad) {
    EXPECT_EQ(SyntaxSetStyles(o.get(), text), kSyntaxBadStyleText) << text;
    EXPECT_EQ(Text(o.get(), 3), "XA");
    EXPECT_EQ(o->style_count, 1);
  }
  // The length of the token is tested here, with 256 characters and no separator.
  const std::string long_token(256, 'D');
  EXPECT_EQ(SyntaxSetStyles(o.get(), long_token.c_str()), kSyntaxBadStyleText);
  // Valid texts that select nothing.
  EXPECT_EQ(SyntaxSetStyles(o.get(), "D[]"), kSyntaxNoMemory);
  EXPECT_EQ(SyntaxSetStyles(o.get(), "D[EMPTY]"), kSyntaxNoMemory);
  EXPECT_EQ(Text(o.get(), 3), "XA");
  EXPECT_EQ(Text(o.get(), 2), "XA[NORMAL[P1]]");
}

// A caller has to set the presorted mark after the styles, since a new style text resets it to 0.
TEST(SyntaxStyles, PresortedIsClearedBySettingStyles) {
  Options o = Make("D");
  SyntaxSetPresorted(o.get(), 1);
  EXPECT_EQ(SyntaxSetStyles(o.get(), "XA"), 0);
  EXPECT_EQ(o->presorted, 0);
}

TEST(SyntaxStyles, FontsAndSummaries) {
  Options o = Make("D[NORMAL]");
  const int32_t* fonts = nullptr;
  int32_t count = 0;
  ASSERT_EQ(SyntaxGetStyleFonts(o.get(), &fonts, &count), 0);
  // Three plates share two fonts, and a shared font is listed once.
  ASSERT_EQ(count, 2);
  const char* name = nullptr;
  EXPECT_EQ(SyntaxGetFontName(fonts[0], &name), 0);
  EXPECT_STREQ(name, "D:FX");
  EXPECT_EQ(SyntaxGetFontName(fonts[1], &name), 0);
  EXPECT_STREQ(name, "D:FY");
  EXPECT_EQ(SyntaxGetFontName(-1, &name), kSyntaxBadFontIndex);
  // Font indices refer to the catalogue's font list, so its size is the first index that is out of
  // range.
  EXPECT_EQ(SyntaxGetFontName(static_cast<int32_t>(SyntaxGetCatalogue().fonts.size()), &name), kSyntaxBadFontIndex);

  Options two = Make("D[NORMAL[P1,P2]]");
  // Both summaries combine the selected styles as bits. For rows, one-row P2 gives 1 and two-row
  // P1 gives 2, together 3.
  int32_t rows = 0, polarity = 0;
  SyntaxGetRowsSummary(two.get(), &rows);
  SyntaxGetPolaritySummary(two.get(), &polarity);
  EXPECT_EQ(rows, 3);  // a one-row and a two-row style
  EXPECT_EQ(polarity, 2);
  // P1 has side 3, which includes side 1, so it stays and leaves a rows summary of 2.
  ASSERT_EQ(SyntaxSetVisibleSide(two.get(), 1), 0);  // the rear-only P2 drops out
  SyntaxGetRowsSummary(two.get(), &rows);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(SyntaxSetVisibleSide(two.get(), 4), kSyntaxBadSide);

  Options mixed = Make("D[NORMAL[P1,P4]]");
  SyntaxGetPolaritySummary(mixed.get(), &polarity);
  // P1 alone has polarity 2, so the other bit comes from P4.
  EXPECT_EQ(polarity, 3);
}

TEST(SyntaxOptions, SettersClampAndRefuse) {
  Options o = Make("D");
  // 6 combines the questions 2 and 4, and 32 is a modifier without a question; both are refused. 0
  // is accepted and stored as the default question 4.
  EXPECT_EQ(SyntaxSetOptionFlags(o.get(), 6), kSyntaxBadQuestion);
  EXPECT_EQ(SyntaxSetOptionFlags(o.get(), 32), kSyntaxBadQuestion);
  EXPECT_EQ(SyntaxSetOptionFlags(o.get(), 0), 0);
  EXPECT_EQ(o->flags, 4);
  EXPECT_EQ(SyntaxSetOptionFlags(o.get(), 4 + 32 + 1024), 0);
  EXPECT_EQ(o->flags, 1060);
  // Confidences run from 0 to 1000, and both setters clamp to that range instead of refusing.
  SyntaxSetKeepConfidence(o.get(), 1500);
  EXPECT_EQ(o->keep_confidence, 1000);
  SyntaxSetKeepConfidence(o.get(), 300);
  EXPECT_EQ(o->keep_confidence, 300);
  SyntaxSetMinConfidence(o.get(), 1500);
  EXPECT_EQ(o->min_confidence, 1000);
  SyntaxSetMinConfidence(o.get(), -5);
  EXPECT_EQ(o->min_confidence, 0);
  // Zero is accepted and stored as -1, whereas a negative number of deletions is raised to 0.
  SyntaxSetMaxOptions(o.get(), 0);
  EXPECT_EQ(o->max_options, -1);
  SyntaxSetMaxDeletions(o.get(), -3);
  EXPECT_EQ(o->max_deletions, 0);
  EXPECT_EQ(SyntaxSetResultMode(o.get(), 4), kSyntaxBadResultMode);
  EXPECT_EQ(SyntaxGetStyleText(o.get(), 4, nullptr), kSyntaxBadTextKind);
  // A zeroed structure that SyntaxCreateOptions did not make fails the handle check, so destroying
  // it is refused. A null handle is accepted by SyntaxDestroyOptions as nothing to do.
  SyntaxOptions fake{};
  EXPECT_EQ(SyntaxSetMaxDeletions(&fake, 1), kSyntaxBadHandle);
  EXPECT_EQ(SyntaxDestroyOptions(&fake), kSyntaxBadHandle);
  EXPECT_EQ(SyntaxDestroyOptions(nullptr), 0);
}

// ---- the check ----

TEST(SyntaxCheck, ArgumentChecks) {
  Options o = Make("D");
  Input fifty_one;
  for (int i = 0; i < 51; ++i) fifty_one.Add('A', i, 500);
  EXPECT_EQ(Check(o.get(), fifty_one)->rc, kSyntaxTooManyRecords);
  EXPECT_EQ(Check(o.get(), Input())->rc, kSyntaxNoRecords);
  SyntaxOptions* raw = o.get();
  // With flag 32 the confidences decide which option wins, so values outside 0 to 1000 are an
  // error. Without it the -1 from Input::Of passes.
  SyntaxSetOptionFlags(raw, 4 + 32);
  EXPECT_EQ(Check(raw, Input::Of("AB12", 1001))->rc, kSyntaxBadInput);
  EXPECT_EQ(Check(raw, Input::Of("AB12", -1))->rc, kSyntaxBadInput);
  SyntaxSetOptionFlags(raw, 4);
  Input negative = Input::Of("AB");
  // Position indices must not be negative, whatever the flags.
  negative.records[1].position_index = -1;
  EXPECT_EQ(Check(raw, negative)->rc, kSyntaxBadInput);
  SyntaxInput input{};
  input.box_count = 1;
  input.boxes = Input::Of("A").records.data();
  EXPECT_EQ(SyntaxCheck(raw, &input, nullptr), kSyntaxNoResultHolder);
  // Question 2 is accepted as an option flag, but the check answers it with a code of its own.
  SyntaxSetOptionFlags(raw, 2);
  EXPECT_EQ(Check(raw, Input::Of("AB12"))->rc, kSyntaxQuestion2);
}

TEST(SyntaxCheck, ExactMatchInsertsTheSeparator) {
  Options o = Make("D", 1);
  auto f = Check(o.get(), Input::Of("AB12"));
  ASSERT_EQ(f->rc, 0);
  ASSERT_EQ(f->Texts(), Texts{"AB 12"});  // D writes its separator as a blank
  const SyntaxResultEntry& e = f->result.entries[0];
  EXPECT_EQ(e.country, RegistryIndex("D"));
  EXPECT_EQ(e.row, 0);
  EXPECT_EQ(e.score1, -1);  // the input confidences were not valid
  EXPECT_EQ(e.score2, -1);
  // Letters and digits are ordered symbols, the text-only separator is not.
  ASSERT_EQ(e.ordered_count, 4);
  // In "AB 12" the blank sits at text index 2, so the digits are at 3 and 4 while their records
  // are 2 and 3. The value is 1 for a letter and 2 for a digit.
  const int32_t text_index[] = {0, 1, 3, 4}, record[] = {0, 1, 2, 3}, value[] = {1, 1, 2, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e.ordered[i].text_index, text_index[i]);
    EXPECT_EQ(e.ordered[i].record, record[i]);
    EXPECT_EQ(e.ordered[i].value, value[i]);
    EXPECT_EQ(e.ordered[i].unused[0], -1);
  }
  EXPECT_EQ(e.ordered[2].character, '1');
  EXPECT_EQ(e.reserved[0], 10);
  EXPECT_EQ(e.reserved[2], 1);
  // Without a module check the box is that of the matched records.
  EXPECT_EQ(e.left, 0);
  // The last record is at position 3, so its right edge is 3 * 100 + 90.
  EXPECT_EQ(e.right, 390);
  EXPECT_EQ(e.top, 10);
  EXPECT_EQ(e.bottom, 50);
}

// The inputs walk the limits of D: one letter or three digits still fit, while three letters, four
// digits, no digits or no letter do not.
TEST(SyntaxCheck, ExactTable) {
  struct Case {
    const char* input;
    Texts texts;
  } cases[] = {
      {"A12", {"A 12"}}, {"AB123", {"AB 123"}}, {"ABC12", {}}, {"AB1234", {}}, {"AB", {}},
      {"A#12", {}},  // a symbol outside the character map ends every branch
      {"123", {}},
  };
  Options o = Make("D", 1);
  for (const Case& k : cases) EXPECT_EQ(Check(o.get(), Input::Of(k.input))->Texts(), k.texts) << k.input;
}

TEST(SyntaxCheck, ExactMatchAcrossCountries) {
  // "123" has no letter, so D cannot take it, and XB has no model to search. That leaves XA.
  Options o = Make("D,XA,XB", 1);
  auto f = Check(o.get(), Input::Of("123"));
  ASSERT_EQ(f->Texts(), Texts{"123"});
  EXPECT_EQ(f->result.entries[0].country, RegistryIndex("XA"));
  EXPECT_EQ(f->result.entries[0].row, 1);
}

TEST(SyntaxCheck, ApproximateWithoutDeletionsTakesAlternativesWildcardsAndSkips) {
  Options o = Make("D", 4);
  // '1' cannot be a first letter, nor 'Z' a digit, so one path through the alternatives remains.
  EXPECT_EQ(Check(o.get(), Input::Of("[1A]B[Z1]2"))->Texts(), Texts{"AB 12"});
  // The position read as '~' is passed over without needing a deletion.
  EXPECT_EQ(Check(o.get(), Input::Of("AB~12"))->Texts(), Texts{"AB 12"});
  // '?' reads as any class: any second letter, or after the separator any first digit.
  Texts wild = Check(o.get(), Input::Of("A?12"))->Texts();
  // 26 texts with '?' as the second letter ("AA 12" to "AZ 12") and 10 with it as the first of
  // three digits ("A 012" to "A 912").
  EXPECT_EQ(wild.size(), 36u);
  for (const char* t : {"AA 12", "AZ 12", "A 012", "A 912"})
    EXPECT_NE(std::find(wild.begin(), wild.end(), t), wild.end()) << t;
  // What exact search finds, approximate search finds too.
  EXPECT_EQ(Check(o.get(), Input::Of("AB12"))->Texts(), Texts{"AB 12"});
  // Three letters in a row do not fit D, and no deletion is allowed here.
  EXPECT_EQ(Check(o.get(), Input::Of("XAB12"))->Texts(), Texts{});
}

// Each '?' multiplies the number of paths. Four wild positions among the first five are refused,
// three are still searched: after "AB" they already stand for 1000 numbers.
TEST(SyntaxCheck, MostlyWildReadingsAreNotSearched) {
  Options o = Make("D", 4);
  EXPECT_EQ(Check(o.get(), Input::Of("?????"))->Texts(), Texts{});
  EXPECT_EQ(Check(o.get(), Input::Of("??"))->Texts(), Texts{});
  EXPECT_EQ(Check(o.get(), Input::Of("A????1"))->Texts(), Texts{});  // four of the first five
  EXPECT_FALSE(Check(o.get(), Input::Of("AB???"))->Texts().empty());
}

TEST(SyntaxCheck, OneDeletionRemovesAnExtraSymbol) {
  Options o = Make("D", 4);
  SyntaxSetMaxDeletions(o.get(), 1);
  // Leading: the extra X; internal: the A or the B.
  EXPECT_EQ(Sorted(Check(o.get(), Input::Of("XAB12", 500))->Texts()), Sorted({"AB 12", "XA 12", "XB 12"}));
  // One of the four digits has to go, which gives four texts. Dropping a letter would still leave
  // one digit too many.
  EXPECT_EQ(Sorted(Check(o.get(), Input::Of("AB1239", 500))->Texts()),
            Sorted({"AB 123", "AB 129", "AB 139", "AB 239"}));
  EXPECT_EQ(Check(o.get(), Input::Of("AB1X2", 500))->Texts(), Texts{"AB 12"});
  // Deleted positions are gone from the ordered symbols and the scores.
  auto f = Check(o.get(), Input::Of("AB1X2", 500));
  ASSERT_EQ(f->result.count, 1);
  EXPECT_EQ(f->result.entries[0].ordered_count, 4);
  // Record numbers stay those of the input: '2' is record 4 although the X before it was deleted.
  EXPECT_EQ(f->result.entries[0].ordered[3].record, 4);
  // Score 1 is the lowest confidence used and score 2 the mean times 100, so four symbols at 500
  // give 500 and 50000.
  EXPECT_EQ(f->result.entries[0].score1, 500);
  EXPECT_EQ(f->result.entries[0].score2, 50000);
}

TEST(SyntaxCheck, ResolveSidesAllowsDeletionsOnlyAtTheEnds) {
  // Flag 64 limits deletions to the ends. The inner X of "AB1X2" must stay, so nothing fits, while
  // the leading X and the trailing 9 of the other two inputs may go.
  Options o = Make("D", 4 + 64);
  SyntaxSetMaxDeletions(o.get(), 1);
  EXPECT_EQ(Check(o.get(), Input::Of("AB1X2", 500))->Texts(), Texts{});
  EXPECT_EQ(Check(o.get(), Input::Of("XAB12", 500))->Texts(), Texts{"AB 12"});
  EXPECT_EQ(Sorted(Check(o.get(), Input::Of("AB1239", 500))->Texts()), Sorted({"AB 123"}));
}

TEST(SyntaxCheck, KeepConfidenceProtectsAPosition) {
  Options o = Make("D", 4);
  SyntaxSetMaxDeletions(o.get(), 1);
  // X at 900 is above the limit and may not be deleted; the others at 500 may. Without the limit
  // "AB 12" would be found as well.
  SyntaxSetKeepConfidence(o.get(), 800);
  Input in;
  in.Add('X', 0, 900).Add('A', 1, 500).Add('B', 2, 500).Add('1', 3, 500).Add('2', 4, 500);
  EXPECT_EQ(Sorted(Check(o.get(), in)->Texts()), Sorted({"XA 12", "XB 12"}));  // X itself stays
}

TEST(SyntaxCheck, ResultModesAndScores) {
  Options o = Make("D", 4);
  Input in;
  // Two 'A' records at position 0 make two paths with the same text, which is what the result
  // modes treat differently.
  in.Add('A', 0, 800).Add('A', 0, 900).Add('B', 1, 1000).Add('1', 2, 1000).Add('2', 3, 1000);
  auto mode1 = Check(o.get(), in);
  ASSERT_EQ(mode1->result.count, 1);
  EXPECT_EQ(mode1->result.entries[0].score1, 900);  // the better of the two equal texts
  // The mean of 900, 1000, 1000 and 1000 is 975, times 100.
  EXPECT_EQ(mode1->result.entries[0].score2, 97500);
  EXPECT_EQ(mode1->result.entries[0].ordered[0].record, 1);

  Input tie;
  tie.Add('A', 0, 800).Add('A', 0, 800).Add('B', 1, 900).Add('1', 2, 900).Add('2', 3, 900);
  auto first = Check(o.get(), tie);
  ASSERT_EQ(first->result.count, 1);
  EXPECT_EQ(first->result.entries[0].ordered[0].record, 0);  // on equal scores the first stays

  // Mode 2 keeps both paths although their texts are equal; mode 3 returns one option for this
  // input.
  SyntaxSetResultMode(o.get(), 2);
  EXPECT_EQ(Check(o.get(), in)->result.count, 2);
  SyntaxSetResultMode(o.get(), 3);
  EXPECT_EQ(Check(o.get(), in)->result.count, 1);

  SyntaxSetResultMode(o.get(), 1);
  SyntaxSetMinConfidence(o.get(), 900);  // score 1 must be above it
  EXPECT_EQ(Check(o.get(), in)->result.count, 0);
  SyntaxSetMinConfidence(o.get(), 899);
  EXPECT_EQ(Check(o.get(), in)->result.count, 1);
}

// "AB 15" has a lowest confidence of 900 and "AB 25" one of 950, so flag 32 keeps the second for
// D.
TEST(SyntaxCheck, BestPerModelKeepsOneOptionPerCountry) {
  Options o = Make("D", 4 + 32);
  Input in;
  in.Add('A', 0, 1000).Add('B', 1, 1000).Add('1', 2, 900).Add('2', 2, 950).Add('5', 3, 1000);
  auto f = Check(o.get(), in);
  EXPECT_EQ(f->Texts(), Texts{"AB 25"});
}

TEST(SyntaxCheck, MaximumOptions) {
  Options o = Make("D", 4);
  SyntaxSetResultMode(o.get(), 2);
  Input in;
  in.Add('A', 0, 500).Add('B', 1, 500);
  // Four digits at one position give four texts with equal scores. With a maximum of two, those of
  // the first two records remain.
  for (char c : std::string("1234")) in.Add(c, 2, 500);
  in.Add('5', 3, 500);
  EXPECT_EQ(Check(o.get(), in)->result.count, 4);
  SyntaxSetMaxOptions(o.get(), 2);
  EXPECT_EQ(Check(o.get(), in)->Texts(), Texts({"AB 15", "AB 25"}));
}

TEST(SyntaxCheck, MarkSubstitution) {
  Options o = Make("D", 4 + 1024);
  // A position read as something the model cannot take may become the separator, once.
  EXPECT_EQ(Check(o.get(), Input::Of("AB#12", 500))->Texts(), Texts{"AB 12"});
  auto f = Check(o.get(), Input::Of("AB#12", 500));
  ASSERT_EQ(f->result.count, 1);
  // The substituted position becomes the separator and is not counted among the ordered symbols.
  EXPECT_EQ(f->result.entries[0].ordered_count, 4);
  // A sure reading is substituted only by a mark it offers itself.
  EXPECT_EQ(Check(o.get(), Input::Of("AB#12", 990))->Texts(), Texts{});
  Input offered;
  offered.Add('A', 0, 990).Add('B', 1, 990).Add('#', 2, 990).Add('-', 2, 990).Add('1', 3, 990).Add('2', 4, 990);
  EXPECT_EQ(Check(o.get(), offered)->Texts(), Texts{"AB 12"});
  // Two unreadable positions would need two substitutions, and one is the limit.
  EXPECT_EQ(Check(o.get(), Input::Of("AB##12", 500))->Texts(), Texts{});
}

TEST(SyntaxCheck, MarkDeletion) {
  // A plain internal deletion comes first; the model inserts its own separator then.
  Options o = Make("D", 4 + 512);
  SyntaxSetMaxDeletions(o.get(), 1);
  EXPECT_EQ(Check(o.get(), Input::Of("AB#12", 500))->Texts(), Texts{"AB 12"});
  // Without internal deletions the position is deleted through the mark, which goes with it.
  Options sides = Make("D", 4 + 512 + 64);
  SyntaxSetMaxDeletions(sides.get(), 1);
  // The text has no blank: the separator is used up together with the deleted position.
  EXPECT_EQ(Check(sides.get(), Input::Of("AB#12", 500))->Texts(), Texts{"AB12"});
  // Deleting through the mark uses up the deletion allowance, so with none left nothing is found.
  SyntaxSetMaxDeletions(sides.get(), 0);
  EXPECT_EQ(Check(sides.get(), Input::Of("AB#12", 500))->Texts(), Texts{});
}

TEST(SyntaxCheck, ModuleCheckConfirmsEveryHit) {
  Options checked = Make("XA", 8);
  auto f = Check(checked.get(), Input::Of("123", 700));
  ASSERT_EQ(f->Texts(), Texts{"123"});
  // The fixture's check writes counts into the box, which lets the test see what the module was
  // given.
  EXPECT_EQ(f->result.entries[0].left, 3);   // the module saw the three input records
  EXPECT_EQ(f->result.entries[0].right, 3);  // and three positions
  EXPECT_EQ(f->result.entries[0].bottom, 44);
  EXPECT_EQ(f->result.entries[0].score1, 700);
  // "193" fits the three-digit pattern, so it is the module check that turns it down; the plain
  // search below accepts it with the box of its records, 0 to 290.
  EXPECT_EQ(Check(checked.get(), Input::Of("193", 700))->Texts(), Texts{});
  Options unchecked = Make("XA", 4);
  auto g = Check(unchecked.get(), Input::Of("193", 700));
  ASSERT_EQ(g->Texts(), Texts{"193"});
  EXPECT_EQ(g->result.entries[0].left, 0);
  EXPECT_EQ(g->result.entries[0].right, 290);
}

// For the country P the deleted positions are removed before the module check sees the candidate.
TEST(SyntaxCheck, CountryPSeesNoDeletedPositions) {
  // P is not in the usual country list, so both libraries are restarted with another one, the
  // syntax library stopped first and started last.
  SyntaxFinalize();
  CsFinalize();
  ASSERT_EQ(CsInitialize("3.1.7", "P,XA", nullptr), 0);
  ASSERT_EQ(SyntaxInitialize("7.1.12", "P,XA"), 0);
  for (const char* country : {"XA", "P"}) {
    Options o = Make(country, 8);
    SyntaxSetMaxDeletions(o.get(), 1);
    auto f = Check(o.get(), Input::Of("1234X", 500));
    ASSERT_EQ(f->Texts(), Texts{"1234"}) << country;
    // The right edge is the number of positions the module saw. Five were read and X was deleted:
    // XA still sees 5, P sees 4.
    EXPECT_EQ(f->result.entries[0].right, std::string(country) == "P" ? 4 : 5) << country;
  }
  // Puts the shared state back for the tests that follow.
  SyntaxFinalize();
  CsFinalize();
  ASSERT_EQ(CsInitialize("3.1.7", kCountries, nullptr), 0);
  ASSERT_EQ(SyntaxInitialize("7.1.12", kCountries), 0);
}

TEST(SyntaxCheck, EntryPointHandedToModulesRunsTheCheck) {
  Options o = Make("XA", 1);
  // Kept in a named variable because input.boxes points into its records until the check is done.
  Input in = Input::Of("1234");
  SyntaxInput input{};
  input.box_count = 4;
  input.boxes = in.records.data();
  SyntaxResult result{};
  ASSERT_EQ(SyntaxCheckEntry(o.get(), &input, &result), 0);
  EXPECT_EQ(result.count, 1);
  // Clearing also resets the count and the pointer, so no stale entries remain reachable through
  // the structure.
  SyntaxClearResult(&result);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.entries, nullptr);
}

TEST(SyntaxCheck, UnsortedAlternativesAreGroupedByPosition) {
  Options o = Make("D", 4);
  Input in;
  // Records are grouped by position index, not by arrival. The ordered symbols still name the
  // arrival index: 'A' is record 1 and '2' is record 0.
  in.Add('2', 3, 500).Add('A', 0, 500).Add('1', 2, 500).Add('B', 1, 500);
  auto f = Check(o.get(), in);
  ASSERT_EQ(f->Texts(), Texts{"AB 12"});
  EXPECT_EQ(f->result.entries[0].ordered[0].record, 1);
  EXPECT_EQ(f->result.entries[0].ordered[3].record, 0);
}

}  // namespace

// ---- the per-state class lists of a model row ----

TEST(SyntaxTransitionIndex, ListsFollowTheReachableStates) {
  // Classes 0..2. State 0: class 0 reads into 1, class 1 inserts into 2. State 1: class 0
  // reads into itself, class 2 inserts into 3. State 2: class 1 reads into 3. State 3 ends.
  // State 4 has transitions but cannot be reached.
  auto t = [](int32_t next, int32_t consumes) { return CmSyntaxTransition{next, consumes, 2, {-1, 77}, 0, 0}; };
  // A next state of -1 means no transition. Cells are addressed as state * class_count + class, so
  // these fill the places where a class leads nowhere.
  const CmSyntaxTransition none = t(-1, 0);
  const std::vector<CmSyntaxTransition> cells = {
      t(1, 1), t(2, 0), none,     // state 0
      t(1, 1), none,    t(3, 0),  // state 1
      none,    t(3, 1), none,     // state 2
      none,    none,    none,     // state 3
      t(0, 1), t(0, 0), t(4, 0),  // state 4
  };
  SyntaxModelRow row{};
  row.transitions = cells.data();
  row.class_count = 3;
  // State 4 is marked accepting on purpose: being unreachable must outweigh that.
  row.accepting = {3, 4};
  SyntaxIndexTransitions(&row);
  // 1 marks a reachable state and 2 a reachable accepting one. Nothing leads to state 4, so it has
  // no entry.
  EXPECT_EQ(row.reach, (std::vector<uint8_t>{1, 1, 1, 2}));
  // The lists of the states lie end to end in one array; state s owns the items from start[s] up
  // to start[s + 1]. That needs one more start than there are states, hence 5 for 4.
  const auto list = [](const std::vector<int32_t>& start, const std::vector<int32_t>& items, int32_t s) {
    return std::vector<int32_t>(items.begin() + start[s], items.begin() + start[s + 1]);
  };
  using List = std::vector<int32_t>;
  // The moves hold the classes with a transition of either kind, and the inserts just those that
  // consume no symbol. State 0 therefore has classes 0 and 1 as moves and class 1 as insert.
  const List moves[] = {{0, 1}, {0, 2}, {1}, {}};
  const List inserts[] = {{1}, {2}, {}, {}};
  ASSERT_EQ(row.move_start.size(), 5u);
  ASSERT_EQ(row.insert_start.size(), 5u);
  for (int32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(list(row.move_start, row.moves, s), moves[s]) << "state " << s;
    EXPECT_EQ(list(row.insert_start, row.inserts, s), inserts[s]) << "state " << s;
  }
}

// The lists only spare the search the classes without a transition: with or without them
// every question gives the very same options, byte for byte.
TEST(SyntaxTransitionIndex, SearchGivesTheSameOptionsWithoutTheLists) {
  struct Case {
    const char* styles;
    int32_t flags;
    int32_t deletions;
    const char* reading;
  };
  const Case cases[] = {
      {"D", 1, 0, "AB12"},         {"D", 4, 0, "[1A]B[Z1]2"},  {"D", 4, 0, "A?12"},
      {"D", 4, 1, "XAB12"},        {"D", 4, 2, "AB1239X"},     {"D", 4 + 64, 1, "AB1239"},
      {"D", 4 + 1024, 0, "AB#12"}, {"D", 4 + 512, 1, "AB#12"}, {"D", 4 + 512 + 64, 1, "AB#12"},
      {"D", 4 + 256, 2, "XA1B2Y"}, {"D,XA", 8, 1, "[A1]B~[12][3Z]4"}, {"XA", 8, 1, "1?34"},
  };
  // The rows belong to the library and are shared with the other tests. The constness is cast away
  // to take the lists out for one search.
  auto& rows = const_cast<std::vector<SyntaxModelRow>&>(SyntaxRows());
  for (const Case& c : cases) {
    Options o = Make(c.styles, c.flags);
    SyntaxSetMaxDeletions(o.get(), c.deletions);
    const Input in = Input::Of(c.reading, 500);
    auto indexed = Check(o.get(), in);
    for (SyntaxModelRow& row : rows) {
      ASSERT_FALSE(row.reach.empty()) << row.code;
      // An empty reach makes the search go without the lists. The assertion before it proves that
      // the first search did have them.
      row.reach.clear();
    }
    auto plain = Check(o.get(), in);
    // The lists are rebuilt before the comparisons, so a failing ASSERT below cannot leave the
    // rows without them.
    for (SyntaxModelRow& row : rows) SyntaxIndexTransitions(&row);
    EXPECT_EQ(indexed->rc, plain->rc) << c.reading;
    ASSERT_EQ(indexed->result.count, plain->result.count) << c.reading;
    EXPECT_GT(indexed->result.count, 0) << c.reading;  // a comparison of nothing shows nothing
    // memcmp also compares padding and unused fields, so entries have to be filled the same way
    // down to the bytes that carry no value.
    for (int32_t i = 0; i < plain->result.count; ++i)
      EXPECT_EQ(0, std::memcmp(&indexed->result.entries[i], &plain->result.entries[i], sizeof(SyntaxResultEntry)))
          << c.reading << " option " << i;
  }
}
