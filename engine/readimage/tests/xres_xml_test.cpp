// The intermediate results of hand-built recognitions: the XML text, its escaping and
// well-formedness, the best expert, and the per-position queries with their codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "env/du.h"
#include "font/rc.h"
#include "modload/cs.h"
#include "readimage/model_table.h"
#include "readimage/ri_xml.h"
#include "readimage/sg_graph.h"
#include "readimage/sg_paths.h"
#include "readimage/sg_syntax.h"
#include "sg_fixture.h"
#include "syntax/tests/in_process_engine.h"
#include "xres_fixture.h"

using xres_test::BuiltData;

namespace {

// Checks the intermediate results on recognitions assembled by hand, so that each expected value
// follows from the numbers in the test. A test adds passes with their candidates, then areas that
// refer to a pass and a candidate, then readings, and may hang a graph of expert paths on a
// candidate. It then queries the data through the public calls, either for the XML text or for
// single positions. Passes must be added before the areas and graphs that refer to them by index.
// The environment starts the engine with the fixture modules, which supply the country indexes and
// model tables used here.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(XRES_FIXTURE_DIR));

// The index is looked up in the loaded modules, so the tests don't depend on the order of
// countries. It stays -1 if the lookup fails without writing it.
int32_t Nl() {
  int32_t index = -1;
  EXPECT_EQ(CsCountryIndex("NL", &index), 0);
  return index;
}

// Returns a copy, so the string stays usable after the data is destroyed. A null text becomes an
// empty string, which avoids building a string from a null pointer.
std::string Xml(KorvaneData d) {
  const char* text = nullptr;
  EXPECT_EQ(KorvaneGetIntermediateRecognitionResults(d, &text), KORVANE_RETURN_OK);
  return text ? text : "";
}

// Runs xmllint over the text; its exit status (0 well-formed) and what it printed.
int XmlLint(const std::string& text, const std::string& arguments, std::string* output = nullptr) {
  // The name must be a writable array, since mkstemp replaces the X characters in place.
  char name[] = "/tmp/xres_xml_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  const std::string command = "xmllint " + arguments + " " + name + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (p && fgets(buffer, sizeof buffer, p)) out += buffer;
  // Waiting for xmllint to end comes before the file is removed, as it may still be reading it.
  const int status = p ? pclose(p) : -1;
  unlink(name);
  if (output) *output = out;
  return status;
}

// Two different states must give the same text: data on which nothing was recognised, and two
// passes that found no candidate.
TEST(IntermediateXml, NoCandidateGivesTheTwoLines) {
  {
    KorvaneData d = nullptr;
    ASSERT_EQ(KorvaneCreateData(&d), KORVANE_RETURN_OK);
    EXPECT_EQ(Xml(d), "<recognition_results>\n</recognition_results>\n");
    KorvaneDestroyData(d);
  }
  BuiltData b("NL");
  b.AddPass(0, 0);
  b.AddPass(0, 0);
  EXPECT_EQ(Xml(b.d), "<recognition_results>\n</recognition_results>\n");
}

TEST(IntermediateXml, OneReadingAsTheOptionOfItsArea) {
  BuiltData b("NL");
  b.AddPass(0, 1);
  b.AddArea(0, 0);
  b.AddReading(0, "AB123", 870, 2400, Nl());
  b.SetPlates(1);
  // The reading appears under the recognised areas, while the candidate's own area element is
  // empty because no graph was attached to it. For the same reason the best expert has no model
  // name.
  EXPECT_EQ(Xml(b.d),
            "<recognition_results>\n"
            "  <recognized>\n"
            "    <area>\n"
            "      <option>\n"
            "        <regnum>\"AB123\"</regnum>\n"
            "        <confidence>870</confidence>\n"
            "        <char_height>2400</char_height>\n"
            "        <country>\"NL\"</country>\n"
            "      </option>\n"
            "    </area>\n"
            "  </recognized>\n"
            "  <all>\n"
            "    <best_expert>\n"
            "      <image_index>0</image_index>\n"
            "      <area_index>0</area_index>\n"
            "      <expert_index>-1</expert_index>\n"
            "    </best_expert>\n"
            "    <image>\n"
            "      <area>\n"
            "      </area>\n"
            "    </image>\n"
            "  </all>\n"
            "</recognition_results>\n");
}

TEST(IntermediateXml, AreasWithoutPlatesWriteOnlyTheAllBlock) {
  BuiltData b("NL");
  b.AddPass(0, 0);
  b.AddPass(0, 3);
  b.AddPass(0, 0);
  // All three areas refer to the middle pass, so the expected image index is 1. Passes without
  // candidates still write an empty image element, which keeps the element order equal to the pass
  // order. With no graph to compare, the first area is named as best.
  for (int32_t i = 0; i < 3; ++i) b.AddArea(1, i, 300);
  const std::string xml = Xml(b.d);
  // The root element doesn't disturb this search, because its name contains "recognition" and not
  // "recognized".
  EXPECT_EQ(xml.find("recognized"), std::string::npos) << xml;
  const std::string empty_area = "      <area>\n      </area>\n";
  EXPECT_NE(xml.find("  <all>\n    <best_expert>\n      <image_index>1</image_index>\n"
                     "      <area_index>0</area_index>\n      <expert_index>-1</expert_index>\n"
                     "    </best_expert>\n"
                     "    <image>\n    </image>\n"
                     "    <image>\n" + empty_area + empty_area + empty_area + "    </image>\n"
                     "    <image>\n    </image>\n  </all>\n"),
            std::string::npos)
      << xml;
  EXPECT_EQ(XmlLint(xml, "--noout"), 0);
}

TEST(IntermediateXml, TextsAreEscapedAndTheDocumentIsWellFormed) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"A&B", "&amp;"},
      {"<AB>12", "&lt;AB&gt;12"},
      {"\"Q\"", "&quot;Q&quot;"},
      {"</regnum><x>", "&lt;/regnum&gt;&lt;x&gt;"},
  };
  for (const Case& c : cases) {
    BuiltData b("NL");
    b.AddPass(0, 1);
    b.AddArea(0, 0);
    b.AddReading(0, c.text, 700, 1800, Nl());
    // A second, plain reading follows the special one, so the test also covers text written after
    // the escaped value.
    b.AddReading(0, "PLAIN1", 600, 1800, Nl());
    b.SetPlates(1);
    const std::string xml = Xml(b.d);
    EXPECT_NE(xml.find(c.escaped), std::string::npos) << xml;
    std::string lint;
    EXPECT_EQ(XmlLint(xml, "--noout", &lint), 0) << c.text << ": " << lint;
    // The parsed value is the text again, between its double quotes.
    std::string value;
    EXPECT_EQ(XmlLint(xml, "--xpath 'string(//option[1]/regnum)'", &value), 0);
    // Only one trailing line break is removed, the one xmllint may add after the value.
    if (!value.empty() && value.back() == '\n') value.pop_back();
    // The writer's own quotes surround the value, so the text "Q" with its quotes comes back with
    // two quotes on each side.
    EXPECT_EQ(value, "\"" + std::string(c.text) + "\"");
  }
}

TEST(IntermediateXml, TheTextIsKeptUntilTheResultChanges) {
  BuiltData b("NL");
  b.AddPass(0, 1);
  b.AddArea(0, 0);
  const char* first = nullptr;
  const char* second = nullptr;
  ASSERT_EQ(KorvaneGetIntermediateRecognitionResults(b.d, &first), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneGetIntermediateRecognitionResults(b.d, &second), KORVANE_RETURN_OK);
  // This compares the addresses, not the contents: a second call must hand out the stored text, so
  // that a pointer the caller already holds stays usable.
  EXPECT_EQ(first, second);
  EXPECT_EQ(KorvaneGetIntermediateRecognitionResults(b.d, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneGetIntermediateRecognitionResults(nullptr, &first), KORVANE_RETURN_ILLEGAL_DATA);
}

TEST(IntermediateXml, AResultWhoseCountriesGiveNoModelTableFails) {
  BuiltData b("QQ");
  b.AddPass(0, 1);
  b.AddArea(0, 0);
  // The pointer starts at a value other than null, which is never dereferenced, so the last check
  // proves that the failing call itself sets it to null.
  const char* text = reinterpret_cast<const char*>(1);
  EXPECT_EQ(KorvaneGetIntermediateRecognitionResults(b.d, &text), KORVANE_RETURN_OUT_OF_MEMORY);
  EXPECT_EQ(text, nullptr);
}

// A graph of one line and two experts: expert 0 rejects the second character, so only
// expert 1 has a full path.
SgExpertRun* TwoExpertRun(bool expert0_rejects) {
  sg_test::RegisterModels();
  // The position of an id in this list is the expert number used by the reads below.
  const int32_t ids[2] = {0, 1};
  SgExpertRun* run = nullptr;
  EXPECT_EQ(SgCreateRun(20, ids, 2, &run), 0);
  SgLine* line = nullptr;
  EXPECT_EQ(SgAppendLine(run, 0, 9, &line), 0);
  // The two hypotheses meet at 10, so together they form an unbroken path across the line.
  SgHypothesis* a = sg_test::Hyp(line, 0, 10);
  SgHypothesis* c = sg_test::Hyp(line, 10, 19);
  for (int32_t k = 0; k < 2; ++k) sg_test::Read(a, k, 'A', 900);
  // A '*' with confidence 0 is how this expert rejects the character. Without the rejection both
  // experts read "AC" with 900 for each character, so their paths are equally good.
  sg_test::Read(c, 0, expert0_rejects ? '*' : 'C', expert0_rejects ? 0 : 900);
  sg_test::Read(c, 1, 'C', 900);
  // Paths are built from the readings, so this has to come after the last read.
  EXPECT_EQ(SgEnumeratePaths(run), 0);
  return run;
}

// Takes the name from the model table of "NL" instead of writing it into the test, so the
// expectation follows the fixture module. The name is copied before the table is destroyed, and an
// empty result means failure, which the caller checks.
std::string ModelNameOfFirstExpert() {
  RiModelTable* table = nullptr;
  EXPECT_EQ(RiCreateModelTable("NL", 3, nullptr, &table), kRiTableOk);
  const std::string name = table && table->distinct_count > 0 ? RcGetModelCode(table->distinct_ids[0]) : "";
  RiDestroyModelTable(table);
  return name;
}

TEST(IntermediateXml, BestExpertIsTheMostConfidentPath) {
  BuiltData b("NL");
  b.AddPass(0, 2);
  b.AddPass(0, 3);
  // Only candidate 2 of pass 1 gets a graph, so it alone can supply a path, and the expected
  // indexes are 1 and 2. The two experts tie, and the expected model name shows that expert 0
  // wins. The expert index is written as -1 even though a model is named.
  b.Candidate(1, 2).graph = TwoExpertRun(false);
  for (int32_t i = 0; i < 3; ++i) b.AddArea(1, i);
  const std::string xml = Xml(b.d);
  const std::string name = ModelNameOfFirstExpert();
  ASSERT_FALSE(name.empty());
  EXPECT_NE(xml.find("    <best_expert>\n      <image_index>1</image_index>\n      <area_index>2</area_index>\n"
                     "      <expert_index>-1</expert_index>\n      <model_name>\"" + name + "\"</model_name>\n"
                     "    </best_expert>\n"),
            std::string::npos)
      << xml;
}

TEST(IntermediateXml, AnExpertBeyondTheModelListNamesNoModel) {
  // The table of "NL" has one model; the best path is expert 1's.
  BuiltData b("NL");
  b.AddPass(0, 1);
  // Expert 0 rejects the second character, so the best path belongs to expert 1. The model list
  // has one entry, at index 0, so index 1 lies beyond it and the name element is left out.
  b.Candidate(0, 0).graph = TwoExpertRun(true);
  b.AddArea(0, 0);
  const std::string xml = Xml(b.d);
  EXPECT_NE(xml.find("      <area_index>0</area_index>\n      <expert_index>-1</expert_index>\n"
                     "    </best_expert>\n"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("model_name"), std::string::npos) << xml;
}

// ---- Positions ----

// A reading over a syntax run of four positions: A|R, B, 1|7, X|Y; the reading uses A, B and 1.
struct ReadingWithSyntax {
  BuiltData b{"NL"};
  // The characters of the reading point into this array, so it must live as long as the data, and
  // an object of this type must not be copied or moved.
  SyntaxOrderedSymbol ordered[3];
  // Builds the chain that the position queries follow: the reading's hit index selects a syntax
  // hit of the candidate's graph, the hit leads to its run, and the run holds the records. The
  // area must exist before the reading is added to it.
  ReadingWithSyntax() {
    b.AddPass(0, 1);
    sg_test::RegisterModels();
    const int32_t ids[1] = {0};
    SgExpertRun* run = nullptr;
    EXPECT_EQ(SgCreateRun(40, ids, 1, &run), 0);
    b.Candidate(0, 0).graph = run;
    struct R {
      char symbol;
      int32_t position, confidence;
    };
    // Each position except 1 has two competing records. The confidences are set so that at
    // position 2 the record used by the reading is the weaker one, 200 against 900.
    const R records[] = {{'A', 0, 700}, {'R', 0, 300}, {'B', 1, 800}, {'1', 2, 200},
                         {'7', 2, 900}, {'X', 3, 400}, {'Y', 3, 600}};
    const int32_t n = sizeof records / sizeof records[0];
    // calloc leaves the fields that are not set here at zero or null; the candidates array
    // likewise holds only null pointers.
    auto* s = static_cast<SgSyntaxRun*>(std::calloc(1, sizeof(SgSyntaxRun)));
    s->record_count = n;
    s->records = static_cast<SyntaxInputRecord*>(std::calloc(n, sizeof(SyntaxInputRecord)));
    s->candidates = static_cast<SgCandidate**>(std::calloc(n, sizeof(SgCandidate*)));
    for (int32_t i = 0; i < n; ++i) {
      s->records[i].symbol = records[i].symbol;
      s->records[i].position_index = records[i].position;
      s->records[i].confidence = records[i].confidence;
    }
    auto* hit = static_cast<SgSyntaxHit*>(std::calloc(1, sizeof(SgSyntaxHit)));
    hit->run = s;
    EXPECT_EQ(DuArrayCreate(&run->syntax_results), 0);
    // The array stores plain values, so the address of the hit is converted to one.
    EXPECT_EQ(DuArrayAppend(run->syntax_results, reinterpret_cast<DuValue>(hit)), 0);
    b.AddArea(0, 0);
    PlateReading& r = b.AddReading(0, "AB1", 800, 2000, Nl());
    // The hit appended above is the first in the array, hence index 0.
    r.hit_index = 0;
    // These are record indexes, not positions: record 0 is 'A', 2 is 'B' and 3 is '1'. Record 1,
    // the 'R', is skipped, and no record of position 3 is used.
    const int32_t used[3] = {0, 2, 3};
    r.position_count = 3;
    r.characters = static_cast<PlateCharacter*>(std::calloc(3, sizeof(PlateCharacter)));
    for (int32_t i = 0; i < 3; ++i) {
      // The first field is the position and the second the record index, so the last character
      // becomes position 2 with record 3.
      ordered[i] = SyntaxOrderedSymbol{i, used[i], 0, 0, {-1, -1, -1, -1}};
      r.characters[i].symbol = "AB1"[i];
      r.characters[i].position = &ordered[i];
    }
    b.SetPlates(1);
  }
};

struct Position {
  char symbol;
  int32_t used, confidence;
};

// The fields start at values that no test expects, so a successful call that leaves one unwritten
// shows up in the caller's comparison. After an expected failure the callers ignore the returned
// values.
Position At(KorvaneData d, int32_t area, int32_t reading, int32_t n, KorvaneReturnCode expected = KORVANE_RETURN_OK) {
  Position p{'~', -7, -7};
  EXPECT_EQ(KorvaneGetIntermediatePositionResults(d, area, reading, n, &p.symbol, &p.used, &p.confidence), expected)
      << "position " << n;
  return p;
}

TEST(IntermediatePositions, AReadingPrefersItsOwnRecords) {
  ReadingWithSyntax f;
  int32_t count = 0;
  ASSERT_EQ(KorvaneGetIntermediateNofPositions(f.b.d, 0, 0, &count), KORVANE_RETURN_OK);
  EXPECT_EQ(count, 4);
  struct Expected {
    char symbol;
    int32_t used, confidence;
  };
  // Position 2: the used '1' wins over the more confident '7'; position 3 has no used record.
  const Expected expected[] = {{'A', 1, 700}, {'B', 1, 800}, {'1', 1, 200}, {'Y', 0, 600}};
  for (int32_t n = 0; n < 4; ++n) {
    const Position p = At(f.b.d, 0, 0, n);
    EXPECT_EQ(p.symbol, expected[n].symbol) << n;
    EXPECT_EQ(p.used, expected[n].used) << n;
    EXPECT_EQ(p.confidence, expected[n].confidence) << n;
  }
}

TEST(IntermediatePositions, IndexesOutsideTheResultGiveTheirCodes) {
  ReadingWithSyntax f;
  struct Case {
    int32_t area, reading;
    KorvaneReturnCode code;
  };
  const Case cases[] = {{-1, 0, KORVANE_RETURN_ILLEGAL_AREA_INDEX},
                        {1, 0, KORVANE_RETURN_ILLEGAL_AREA_INDEX},
                        {INT32_MIN, 0, KORVANE_RETURN_ILLEGAL_AREA_INDEX},
                        {0, 1, KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX},
                        {0, -1, KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX}};
  for (const Case& c : cases) {
    int32_t count = 99;
    EXPECT_EQ(KorvaneGetIntermediateNofPositions(f.b.d, c.area, c.reading, &count), c.code) << c.area << "," << c.reading;
    // The count started at 99, so -1 must have been written by the failing call.
    EXPECT_EQ(count, -1);
    At(f.b.d, c.area, c.reading, 0, c.code);
  }
  // The reading has four positions, 0 to 3, so 4 is the first index past the end.
  for (int32_t n : {-1, 4, INT32_MAX}) At(f.b.d, 0, 0, n, KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX);
  int32_t count = 0;
  EXPECT_EQ(KorvaneGetIntermediateNofPositions(f.b.d, 0, 0, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneGetIntermediateNofPositions(nullptr, 0, 0, &count), KORVANE_RETURN_ILLEGAL_DATA);
  char s;
  int32_t u, c;
  EXPECT_EQ(KorvaneGetIntermediatePositionResults(f.b.d, 0, 0, 0, &s, nullptr, &c), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneGetIntermediatePositionResults(f.b.d, 0, 0, 0, nullptr, &u, &c), KORVANE_RETURN_ILLEGAL_NULL_POINTER);

  KorvaneData empty = nullptr;
  ASSERT_EQ(KorvaneCreateData(&empty), KORVANE_RETURN_OK);
  // Data without a recognition has no areas, so even area 0 is refused.
  EXPECT_EQ(KorvaneGetIntermediateNofPositions(empty, 0, 0, &count), KORVANE_RETURN_ILLEGAL_AREA_INDEX);
  KorvaneDestroyData(empty);
}

TEST(IntermediatePositions, AnAreaWithoutReadingsCountsTheCharactersOfItsBestPath) {
  BuiltData b("NL");
  b.AddPass(0, 1);
  sg_test::RegisterModels();
  const int32_t ids[1] = {0};
  SgExpertRun* run = nullptr;
  ASSERT_EQ(SgCreateRun(40, ids, 1, &run), 0);
  b.Candidate(0, 0).graph = run;
  SgLine* line = nullptr;
  ASSERT_EQ(SgAppendLine(run, 0, 9, &line), 0);
  // The path runs from 0 to 34 without a break: 'K', a gap, '-' and 'Z'. Neither the gap nor the
  // '-' counts as a character, which leaves two positions.
  sg_test::Read(sg_test::Hyp(line, 0, 10), 0, 'K', 900);
  sg_test::Gap(line, 10, 15);
  sg_test::Read(sg_test::Hyp(line, 15, 25), 0, '-', 800);
  sg_test::Read(sg_test::Hyp(line, 25, 34), 0, 'Z', 600);
  ASSERT_EQ(SgEnumeratePaths(run), 0);
  b.AddArea(0, 0, 250);
  int32_t count = 0;
  // Any reading index: the area has none.
  for (int32_t reading : {0, 5}) {
    // An index such as 5 is accepted here, whereas an area that has readings refuses an index
    // outside them.
    ASSERT_EQ(KorvaneGetIntermediateNofPositions(b.d, 0, reading, &count), KORVANE_RETURN_OK);
    EXPECT_EQ(count, 2);
  }
  Position p = At(b.d, 0, 0, 0);
  EXPECT_EQ(p.symbol, 'K');
  // No reading exists that could use the character, so the flag is 0 although the character lies
  // on the best path.
  EXPECT_EQ(p.used, 0);
  EXPECT_EQ(p.confidence, 900);
  // Index 1 is 'Z' and not '-', so positions are numbered after the separator has been dropped.
  p = At(b.d, 0, 0, 1);
  EXPECT_EQ(p.symbol, 'Z');
  EXPECT_EQ(p.confidence, 600);
  At(b.d, 0, 0, 2, KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX);
}

TEST(IntermediatePositions, ACandidateWithoutGraphHasNoPositions) {
  BuiltData b("NL");
  b.AddPass(0, 1);
  b.AddArea(0, 0, 250);
  // Starting at -5 shows that the call writes the 0 itself. A missing graph is no error for the
  // count, but with no positions even index 0 is out of range below.
  int32_t count = -5;
  EXPECT_EQ(KorvaneGetIntermediateNofPositions(b.d, 0, 0, &count), KORVANE_RETURN_OK);
  EXPECT_EQ(count, 0);
  At(b.d, 0, 0, 0, KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX);
}

}  // namespace
