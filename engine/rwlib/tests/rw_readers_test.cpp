/*
 * Tests the readers through their public calls, on contexts opened over strings and over temporary
 * files. A typical test opens a context, calls one or more readers and compares the return code,
 * the output, the cursor and the stored message. Several tests call readers in sequence on one
 * context and so depend on a failed or peeking call leaving the cursor where it was. Text handed
 * out by a reader belongs to the test, which releases it through Take.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "rwlib/rw_context.h"
#include "rwlib/rw_library.h"

namespace {

// Lets a test return at any point with its context closed; unique_ptr does not call the deleter
// for a null pointer.
struct ContextCloser {
  void operator()(ReadContext* c) const { RwClose(c); }
};
using Context = std::unique_ptr<ReadContext, ContextCloser>;

// Many callers pass a temporary string that is gone when the full expression ends, so the tests
// depend on the context not referring to text.c_str() after the open.
Context Open(const std::string& text) {
  ReadContext* c = nullptr;
  EXPECT_EQ(RwOpenBuffer(text.c_str(), &c), 0);
  return Context(c);
}

// Copies and frees a reader's text, after which the caller's pointer must not be used. Null
// becomes an empty string, so a failed read can be compared with "" as well.
std::string Take(char* text) {
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

TEST(RwLibrary, InitializeAgreesThroughTheSecondDot) {
  // The file fixture initialises the library and does not finalise it, so the state is reset
  // first; otherwise the refusals below would return 0 if this test ran later, as "garbage" does.
  RwFinalize();
  EXPECT_EQ(RwInitialize(nullptr), 1);
  EXPECT_EQ(RwInitialize(""), 1);
  EXPECT_EQ(RwInitialize("1.0"), 1);
  EXPECT_EQ(RwInitialize("1.1.0"), 1);
  // "1.0.9" is accepted because only the part "1.0." has to agree. "1.0" fails for lack of the
  // second dot, and "1.1.0" differs before it.
  EXPECT_EQ(RwInitialize("1.0.9"), 0);
  EXPECT_EQ(RwIsInitialized(), 1);
  EXPECT_EQ(RwInitialize("garbage"), 0);  // already initialised
  RwFinalize();
  EXPECT_EQ(RwIsInitialized(), 0);
  const char* name = nullptr;
  EXPECT_STREQ(RwGetVersion(nullptr, nullptr, nullptr, &name), "1.0.6 (built on Apr  9 2009 12:11:20)");
  EXPECT_STREQ(name, "read/write library");
}

TEST(RwReaders, CodeNames) {
  EXPECT_STREQ(RwCodeName(0), "READ_SUCCESS");
  EXPECT_STREQ(RwCodeName(25), "READ_ERROR_OUT_OF_MEMORT");
  EXPECT_STREQ(RwCodeName(35), "READ_ERROR_MISSING_XML_ELEMENT");
  // 33 has no name of its own although it lies below the valid 35, so a range check alone would
  // not satisfy this test; 36 lies past the last named code tested.
  EXPECT_STREQ(RwCodeName(33), "READ_ILLEGAL_ERROR_CODE");
  EXPECT_STREQ(RwCodeName(36), "READ_ILLEGAL_ERROR_CODE");
}

struct IntegerCase {
  const char* text;
  int code;
  int32_t value;  // checked when the value is written
};

class RwIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(RwIntegerTest, ReadsOrRefuses) {
  const IntegerCase& k = GetParam();
  Context c = Open(k.text);
  int32_t v = 12345;
  EXPECT_EQ(RwReadInteger(c.get(), &v, 0, kRwSkipNone), k.code) << k.text;
  // A number that is too large still writes the output, limited to 2147483647. For the other
  // failures the value is not checked.
  if (k.code == 0 || k.code == kRwIntegerTooLarge) {
    EXPECT_EQ(v, k.value);
  }
  if (k.code != 0) {
    EXPECT_EQ(c->pos.cursor, 0u) << "a failed read leaves the cursor";
  }
}

// The length limit is ten characters and counts the minus sign: "-999999999" is read, while
// "-1234567890" has eleven and is too long although it would fit in 32 bits. "2147483647" is
// already too large, so 2147483646 is the greatest value read. In "0<" the number simply ends at
// the '<'.
INSTANTIATE_TEST_SUITE_P(Table, RwIntegerTest,
                         testing::Values(IntegerCase{"2147483646", 0, 2147483646},
                                         IntegerCase{"-999999999", 0, -999999999}, IntegerCase{"0<", 0, 0},
                                         IntegerCase{"2147483647", kRwIntegerTooLarge, 2147483647},
                                         IntegerCase{"9999999999", kRwIntegerTooLarge, 2147483647},
                                         IntegerCase{"12345678901", kRwIntegerTooLong, 0},
                                         IntegerCase{"-1234567890", kRwIntegerTooLong, 0},
                                         IntegerCase{"-", kRwWrongInteger, 0}, IntegerCase{"-x", kRwWrongInteger, 0},
                                         IntegerCase{"x1", kRwWrongInteger, 0},
                                         IntegerCase{"", kRwMissingInteger, 0}));

// The character is reported by its code, 120 for 'x'. A context opened from a buffer has no file
// name and shows "---", followed by the line number in parentheses.
TEST(RwReaders, IntegerMessagesNameTheCharacterCodeAndLimits) {
  Context c = Open("x");
  int32_t v;
  RwReadInteger(c.get(), &v, 0, 0);
  EXPECT_STREQ(c->message,
               "---(1): error READ_ERROR_WRONG_INTEGER_FORMAT, wrong integer format, must start with digit or minus "
               "sign (found '120')");
  Context d = Open("2147483647");
  RwReadInteger(d.get(), &v, 0, 0);
  EXPECT_STREQ(d->message,
               "---(1): error READ_ERROR_INTEGER_TOO_LARGE, integer value too large (must be between -2147483648 and "
               "2147483647)");
}

// The version must be quoted and start with a digit, and an element without the attribute has
// version 0. "12abc" gives 12 because the conversion stops at the 'a'.
TEST(RwReaders, ElementVersion) {
  struct Case {
    const char* text;
    int code;
    int32_t version;
  } cases[] = {
      {"<KorvaneSettings version=\"107\">", 0, 107},
      {"<KorvaneSettings>", 0, 0},
      {"<KorvaneSettings\n  version = \"12abc\"\n>", 0, 12},
      {"<KorvaneSettings version=\"2147483646\">", 0, 2147483646},
      {"<KorvaneSettings version=\"2147483647\">", kRwIllegalElement, 0},
      {"<KorvaneSettings version=\"-1\">", kRwIllegalElement, 0},
      {"<KorvaneSettings version=\"x1\">", kRwIllegalElement, 0},
      {"<KorvaneSettings version=107>", kRwIllegalElement, 0},
      {"<KorvaneSettings version \"1\">", kRwIllegalElement, 0},
      {"KorvaneSettings>", kRwIllegalElement, 0},
      {"<KorvaneSettings version=\"1\"", kRwIllegalElement, 0},
      {"", kRwEndOfData, 0},
  };
  for (const Case& k : cases) {
    Context c = Open(k.text);
    char* name = nullptr;
    int32_t version = -5;
    EXPECT_EQ(RwReadElementVersion(c.get(), &name, &version, 0, kRwSkipAll), k.code) << k.text;
    if (k.code == 0) {
      EXPECT_EQ(Take(name), "KorvaneSettings");
      EXPECT_EQ(version, k.version);
    } else {
      // A failure must neither hand out a name, which nobody would free, nor move the cursor, even
      // when the fault lies at the very end, as with the missing '>'.
      EXPECT_EQ(name, nullptr);
      EXPECT_EQ(c->pos.cursor, 0u);
    }
  }
}

TEST(RwReaders, ExpectElementVersionNamesBothElements) {
  Context c = Open("<Other version=\"1\">");
  int32_t version = 0;
  EXPECT_EQ(RwExpectElementVersion(c.get(), "KorvaneSettings", &version, 0, kRwSkipAll), kRwIllegalElement);
  EXPECT_STREQ(c->message,
               "---(1): error READ_ERROR_ILLEGAL_XML_ELEMENT, wrong XML-element found <Other>, <KorvaneSettings> "
               "expected");
}

// The two-character sequences \n and \t become a newline and a tab; after other characters the
// backslash is just dropped, so \q gives q. The longest string has 1022 characters between its
// quotes, and an input that ends before the closing quote is refused, also right after a
// backslash.
TEST(RwReaders, StringsAndEscapes) {
  struct Case {
    std::string text;
    int code;
    std::string value;
  } cases[] = {
      {"\"a\\\"b\"", 0, "a\"b"},
      {"  \"x\\\\y\\n\\t\\'\\q\"", 0, "x\\y\n\t'q"},
      {"\"\"", 0, ""},
      {"\"" + std::string(1022, 'a') + "\"", 0, std::string(1022, 'a')},
      {"\"" + std::string(1023, 'a') + "\"", kRwWrongString, ""},
      {"\"open", kRwWrongString, ""},
      {"\"ends in escape\\", kRwWrongString, ""},
      {"x\"", kRwWrongString, ""},
      {"", kRwEndOfData, ""},
  };
  for (const Case& k : cases) {
    Context c = Open(k.text);
    char* out = nullptr;
    // Only the first 40 characters are printed on failure, as two of the cases are over a thousand
    // characters long.
    EXPECT_EQ(RwReadString(c.get(), &out, 0, kRwSkipBlanks), k.code) << k.text.substr(0, 40);
    // The failing cases expect "", which is what Take makes of the untouched null pointer.
    EXPECT_EQ(Take(out), k.value);
  }
}

TEST(RwReaders, LinesUpTo1022Characters) {
  Context ok = Open(std::string(1022, 'x') + "\nnext");
  char* line = nullptr;
  EXPECT_EQ(RwReadLine(ok.get(), &line, 0), 0);
  EXPECT_EQ(Take(line).size(), 1022u);
  // The newline was consumed with the first line but is not part of it. The last line needs no
  // newline; only the call after it gives kRwEndOfData.
  EXPECT_EQ(RwReadLine(ok.get(), &line, 0), 0);
  EXPECT_EQ(Take(line), "next");
  EXPECT_EQ(RwReadLine(ok.get(), &line, 0), kRwEndOfData);

  Context bad = Open(std::string(1023, 'x'));
  EXPECT_EQ(RwReadLine(bad.get(), &line, 0), kRwLineTooLong);
  EXPECT_NE(std::strstr(bad->message, "line to long (1023 characters allowed)"), nullptr);
}

// Line ends are not translated: the first line keeps its '\r'. The second line, a blank and a
// '\r', then passes as an empty line under kRwSkipAll.
TEST(RwReaders, CarriageReturnStaysInALineAndCountsAsBlank) {
  Context c = Open("ab\r\n \r\n<x>");
  char* line = nullptr;
  EXPECT_EQ(RwReadLine(c.get(), &line, 0), 0);
  EXPECT_EQ(Take(line), "ab\r");
  EXPECT_EQ(RwExpectOpeningTag(c.get(), "x", 0, kRwSkipAll), 0);
}

TEST(RwReaders, SkipAllPassesCommentsEmptyLinesAndBlanks) {
  Context c = Open("\n# a comment\n   \n#another\n\t  <tag>");
  EXPECT_EQ(RwExpectOpeningTag(c.get(), "tag", 0, kRwSkipAll), 0);
  EXPECT_EQ(c->pos.line, 5);
  // A '#' after blanks on the same line is not a comment line.
  Context d = Open("  # not a comment\n<tag>");
  // The skip stops at the '#', and the tag reader then finds it where '<' should be.
  EXPECT_EQ(RwExpectOpeningTag(d.get(), "tag", 0, kRwSkipAll), kRwMissingTag);
}

// The output pointer may be null for both readers, and the wrong line stays unread, so the second
// reader sees the same 'x'. On an empty buffer the codes differ: kRwMissingCommentLine for a
// comment, kRwEndOfData for an empty line.
TEST(RwReaders, CommentAndEmptyLineReaders) {
  Context c = Open("x\n");
  EXPECT_EQ(RwReadCommentLine(c.get(), nullptr, 0), kRwWrongCommentLine);
  EXPECT_NE(std::strstr(c->message, "must start with '#' (found 'x') at line 1"), nullptr);
  EXPECT_EQ(RwReadEmptyLine(c.get(), nullptr, 0), kRwWrongEmptyLine);
  Context e = Open("");
  EXPECT_EQ(RwReadCommentLine(e.get(), nullptr, 0), kRwMissingCommentLine);
  EXPECT_EQ(RwReadEmptyLine(e.get(), nullptr, 0), kRwEndOfData);
  // 1100 blanks without a newline are more than a line may hold, and give kRwMissingEmptyLine
  // instead of the end of data.
  Context l = Open(std::string(1100, ' '));
  EXPECT_EQ(RwReadEmptyLine(l.get(), nullptr, 0), kRwMissingEmptyLine);
}

// The reader takes '<', fails on '/' and goes back to the start, so a caller can try an opening
// tag first and then read the closing tag at the same place.
TEST(RwReaders, OpeningTagAtAClosingTagFailsAndStays) {
  Context c = Open("</x>");
  char* name = nullptr;
  EXPECT_EQ(RwReadOpeningTag(c.get(), &name, 0, kRwSkipAll), kRwIllegalTag);
  EXPECT_EQ(c->pos.cursor, 0u);
  EXPECT_EQ(c->last_error, kRwIllegalTag);
  EXPECT_EQ(RwReadClosingTag(c.get(), &name, 0, kRwSkipAll), 0);
  EXPECT_EQ(Take(name), "x");
}

// After the name x and the blank, 'y' stands where '>' is needed. The reported and the returned
// code differ on purpose here, so both are checked.
TEST(RwReaders, MissingGreaterThanIsReportedAs31AndReturnedAs34) {
  Context c = Open("<x y>");
  EXPECT_EQ(RwReadOpeningTag(c.get(), nullptr, 0, 0), kRwIllegalElement);
  EXPECT_EQ(c->last_error, kRwIllegalTag);
  EXPECT_NE(std::strstr(c->message, "illegal XML tag, missing '>', found 'y'"), nullptr);
}

// With peek set, running out of data is an answer and not an error, so a caller can ask whether
// another tag follows without leaving a message behind.
TEST(RwReaders, PeekAtTheEndGivesEndOfDataWithoutAMessage) {
  Context c = Open("  \n");
  char* name = nullptr;
  EXPECT_EQ(RwReadClosingTag(c.get(), &name, 1, kRwSkipAll), kRwEndOfData);
  EXPECT_EQ(c->error_pending, 0);
  EXPECT_STREQ(c->message, "");
}

// A peek still delivers the name, which must be freed, but restores the whole position, including
// the blanks it skipped. The real read then ends at 5: two blanks and the three characters of the
// tag.
TEST(RwReaders, PeekDoesNotMove) {
  Context c = Open("  <a>");
  char* name = nullptr;
  EXPECT_EQ(RwReadOpeningTag(c.get(), &name, 1, kRwSkipAll), 0);
  EXPECT_EQ(Take(name), "a");
  EXPECT_EQ(c->pos.cursor, 0u);
  EXPECT_EQ(c->pos.report, 1);
  EXPECT_EQ(RwExpectOpeningTag(c.get(), "a", 0, kRwSkipAll), 0);
  EXPECT_EQ(c->pos.cursor, 5u);
}

// A name from the table may stand for the number, as KORVANE_ALL does for -1. In "<min>1<min>" the
// second tag lacks its '/', so it counts as a malformed closing tag, while "</max>" is well formed
// and gives kRwWrongElementName.
TEST(RwReaders, IntElement) {
  static const RwName kNames[] = {{"KORVANE_ALL", -1}, {"KORVANE_ONE", 1}, {nullptr, 0}};
  struct Case {
    const char* text;
    int code;
    int32_t value;
    const char* message;
  } cases[] = {
      {"<min>10</min>", 0, 10, nullptr},
      {"<min>\n  -7\n</min>", 0, -7, nullptr},
      {"<min>KORVANE_ALL</min>", 0, -1, nullptr},
      {"<min>KORVANE_TWO</min>", kRwIllegalElement, 0, "illegal integer XML element value"},
      {"<max>1</max>", kRwWrongElementName, 0, "wrong XML opening tag, found <max>, needed <min>"},
      {"<min>1</max>", kRwWrongElementName, 0, "wrong XML closing tag, found </max>, needed </min>"},
      {"<min>1<min>", kRwIllegalElement, 0, "illegal XML element, wrong closing tag"},
      {"min>1</min>", kRwIllegalElement, 0, "illegal XML element, wrong opening tag"},
      {"", kRwEndOfData, 0, "missing <min>int</min> XML-element"},
  };
  for (const Case& k : cases) {
    Context c = Open(k.text);
    int32_t v = 99;
    EXPECT_EQ(RwReadIntElement(c.get(), "min", kNames, &v, 0, kRwSkipAll), k.code) << k.text;
    if (k.code == 0) {
      EXPECT_EQ(v, k.value);
    }
    if (k.message) {
      EXPECT_NE(std::strstr(c->message, k.message), nullptr) << c->message;
    }
  }
}

TEST(RwReaders, NameOutsideTheTableLeavesTheCursor) {
  // The entry with a null name ends the table. Passing no table at all, as below, leaves only
  // integers acceptable.
  static const RwName kNames[] = {{"A", 1}, {nullptr, 0}};
  Context c = Open("B");
  int32_t v = 0;
  EXPECT_EQ(RwReadIntegerOrName(c.get(), kNames, &v, 0, 0), kRwMissingInteger);
  EXPECT_EQ(c->pos.cursor, 0u);
  EXPECT_EQ(RwReadIntegerOrName(c.get(), nullptr, &v, 0, 0), kRwMissingInteger);
}

// The calls share one context and their order matters: each failure leaves the cursor, so the next
// call meets the same token. "12ab" is no identifier, as it starts with a digit, but it is an
// alphanumeric token. The final 127 letters are one too many for both readers; 126 are accepted.
TEST(RwReaders, IdentifiersTokensAndAlnums) {
  Context c = Open("_ab9 version 12ab " + std::string(127, 'a'));
  char* text = nullptr;
  EXPECT_EQ(RwReadIdentifier(c.get(), &text, 0, kRwSkipBlanks), 0);
  EXPECT_EQ(Take(text), "_ab9");
  EXPECT_EQ(RwExpectToken(c.get(), "other", 0, kRwSkipBlanks), kRwMissingNamedToken);
  EXPECT_NE(std::strstr(c->message, "missing \"other\" token (found \"version\")"), nullptr);
  EXPECT_EQ(RwExpectToken(c.get(), "version", 0, kRwSkipBlanks), 0);
  EXPECT_EQ(RwReadIdentifier(c.get(), &text, 0, kRwSkipBlanks), kRwWrongIdentifier);
  EXPECT_EQ(RwReadAlnumToken(c.get(), &text, 0, kRwSkipBlanks), 0);
  EXPECT_EQ(Take(text), "12ab");
  EXPECT_EQ(RwReadIdentifier(c.get(), &text, 0, kRwSkipBlanks), kRwIdentifierTooLong);
  EXPECT_EQ(RwReadAlnumToken(c.get(), &text, 0, kRwSkipBlanks), kRwAlnumTooLong);
  Context ok = Open(std::string(126, 'a'));
  EXPECT_EQ(RwReadIdentifier(ok.get(), &text, 0, 0), 0);
  EXPECT_EQ(Take(text).size(), 126u);
}

// Neither the null output nor the wrong expected character consumes the 'a', so the third call
// still reads it.
TEST(RwReaders, CharacterReaders) {
  Context c = Open("ab");
  char ch = 0;
  EXPECT_EQ(RwReadChar(c.get(), nullptr, 0, 0), kRwNullOutput);
  EXPECT_EQ(RwExpectChar(c.get(), 'b', 0, 0), kRwMissingCharacter);
  EXPECT_NE(std::strstr(c->message, "wrong character, found 'a' instead of 'b'"), nullptr);
  EXPECT_EQ(RwReadChar(c.get(), &ch, 0, 0), 0);
  EXPECT_EQ(ch, 'a');
  EXPECT_EQ(RwExpectChar(c.get(), 'b', 0, 0), 0);
  EXPECT_EQ(RwReadChar(c.get(), &ch, 0, 0), kRwEndOfData);
}

// Identifiers and integers have their own codes for missing data; the other readers give
// kRwEndOfData. None of them may write text, so one pointer serves them all and is still null at
// the end.
TEST(RwReaders, EmptyBufferGivesEveryReaderItsEndCode) {
  Context c = Open("");
  char* text = nullptr;
  char ch;
  int32_t v;
  EXPECT_EQ(RwReadLine(c.get(), &text, 0), kRwEndOfData);
  EXPECT_EQ(RwReadChar(c.get(), &ch, 0, 0), kRwEndOfData);
  EXPECT_EQ(RwExpectChar(c.get(), 'a', 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadIdentifier(c.get(), &text, 0, 0), kRwMissingIdentifier);
  EXPECT_EQ(RwReadInteger(c.get(), &v, 0, 0), kRwMissingInteger);
  EXPECT_EQ(RwExpectToken(c.get(), "a", 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadIntegerOrName(c.get(), nullptr, &v, 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadString(c.get(), &text, 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadAlnumToken(c.get(), &text, 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadOpeningTag(c.get(), &text, 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadClosingTag(c.get(), &text, 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadElementVersion(c.get(), &text, &v, 0, 0), kRwEndOfData);
  EXPECT_EQ(RwReadIntElement(c.get(), "a", nullptr, &v, 0, 0), kRwEndOfData);
  EXPECT_EQ(text, nullptr);
}

TEST(RwReaders, MessagesNameTheLineOfTheLastCharacterRead) {
  Context c = Open("\n<a>\n  <b>x</b>");
  EXPECT_EQ(RwExpectOpeningTag(c.get(), "a", 0, kRwSkipAll), 0);
  int32_t v = 0;
  EXPECT_EQ(RwReadIntElement(c.get(), "b", nullptr, &v, 0, kRwSkipAll), kRwIllegalElement);
  EXPECT_STREQ(c->message, "---(3): error READ_ERROR_ILLEGAL_XML_ELEMENT, illegal integer XML element value");
}

TEST(RwReaders, InvalidContext) {
  // A zero-filled context was not made by an open call, and must be refused with a code by the
  // readers and by RwClose. Closing null is allowed and returns 0.
  ReadContext fake{};
  int32_t v;
  EXPECT_EQ(RwReadInteger(&fake, &v, 0, 0), kRwIllegalContext);
  EXPECT_EQ(RwReadInteger(nullptr, &v, 0, 0), kRwIllegalContext);
  EXPECT_EQ(RwClose(&fake), kRwIllegalContext);
  EXPECT_EQ(RwClose(nullptr), 0);
  ReadContext* c = nullptr;
  EXPECT_EQ(RwOpenBuffer(nullptr, &c), kRwMissingFileName);
  EXPECT_EQ(c, nullptr);
}

// Gives each test an empty temporary file of its own. The tests use it by path, so the descriptor
// from mkstemp is closed at once.
class RwFileTest : public testing::Test {
 protected:
  void SetUp() override {
    RwInitialize("1.0.6");
    // mkstemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rw-test-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = pattern;
  }
  void TearDown() override {
    std::remove(path_.c_str());
    std::remove((path_ + ".log").c_str());
  }
  void Write(const std::string& text) {
    // Binary mode keeps "\r\n" as written on every platform, which the length check of 9 bytes
    // depends on.
    FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::string path_;
};

// The fixture's file is used as created, with no content.
TEST_F(RwFileTest, ZeroByteFileCannotBeRead) {
  ReadContext* c = nullptr;
  EXPECT_EQ(RwOpenFile(nullptr, path_.c_str(), nullptr, nullptr, &c), kRwCannotRead);
  EXPECT_EQ(c, nullptr);
}

TEST_F(RwFileTest, FileIsReadWholeWithoutLineEndTranslation) {
  Write("<a>\r\n</a>");
  ReadContext* c = nullptr;
  ASSERT_EQ(RwOpenFile(nullptr, path_.c_str(), nullptr, nullptr, &c), 0);
  // Three bytes for "<a>", two for the line end and four for "</a>".
  EXPECT_EQ(c->length, 9u);
  EXPECT_STREQ(c->source_name, path_.c_str());
  EXPECT_EQ(RwExpectOpeningTag(c, "a", 0, kRwSkipAll), 0);
  EXPECT_EQ(RwExpectClosingTag(c, "b", 0, kRwSkipAll), kRwIllegalElement);
  EXPECT_NE(std::strstr(c->message, (path_ + "(2): error").c_str()), nullptr) << c->message;
  EXPECT_EQ(RwClose(c), 0);
}

TEST_F(RwFileTest, CallerFileWithoutNameIsShownAsDashes) {
  Write("x");
  FILE* f = std::fopen(path_.c_str(), "rb");
  ReadContext* c = nullptr;
  ASSERT_EQ(RwOpenFile(f, nullptr, nullptr, nullptr, &c), 0);
  EXPECT_STREQ(c->source_name, "---");
  RwClose(c);
  // fclose returns 0 only if RwClose has not closed the file already, so the order of the two
  // calls matters.
  EXPECT_EQ(std::fclose(f), 0) << "the caller's file stays open";
}

// A failed open leaves no context to ask for its message, so the message file is the place to find
// it. It is read back right after the call, so the line must have been written out by then.
TEST_F(RwFileTest, MessagesGoToTheMessageFile) {
  std::string missing = path_ + ".missing";
  std::string log = path_ + ".log";
  ReadContext* c = nullptr;
  EXPECT_EQ(RwOpenFile(nullptr, missing.c_str(), nullptr, log.c_str(), &c), kRwCannotOpen);
  FILE* f = std::fopen(log.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char line[600] = "";
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  std::fclose(f);
  EXPECT_EQ(std::string(line),
            missing + "(1): error READ_ERROR_CANNOT_OPEN_FILE, cannot open file \"" + missing + "\"\n");
}

TEST_F(RwFileTest, MissingFileName) {
  ReadContext* c = nullptr;
  EXPECT_EQ(RwOpenFile(nullptr, "", nullptr, nullptr, &c), kRwMissingFileName);
  // The source "x" need not exist, yet the code expected is that of the message file.
  EXPECT_EQ(RwOpenFile(nullptr, "x", nullptr, "/nonexistent-dir/log", &c), kRwCannotOpenLog);
}

// The name alone is longer than the message buffer, so the text is cut to kRwMessageSize - 1
// characters plus the terminator.
TEST(RwReaders, LongSourceNamesAreCutToTheMessageBuffer) {
  std::string name(3000, 'n');
  FILE* f = std::tmpfile();
  std::fputs("x", f);
  ReadContext* c = nullptr;
  // The file position is behind the 'x' when the file is handed over. kRwWrongInteger below,
  // instead of kRwMissingInteger, shows that the content was read from the start.
  ASSERT_EQ(RwOpenFile(f, name.c_str(), nullptr, nullptr, &c), 0);
  int32_t v;
  EXPECT_EQ(RwReadInteger(c, &v, 0, 0), kRwWrongInteger);
  EXPECT_EQ(std::strlen(c->message), static_cast<size_t>(kRwMessageSize - 1));
  RwClose(c);
  std::fclose(f);
}

}  // namespace
