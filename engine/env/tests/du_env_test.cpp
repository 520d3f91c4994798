// The environment store and its two file forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

#include "env/du.h"

namespace fs = std::filesystem;

namespace {

// The variables live outside the fixture and are shared by the whole process, so they are cleared
// before and after each test. Each test also gets its own folder, removed with its contents at the
// end.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DuInitialize("5", "0"), kDuOk);
    DuEnvClear();
    char pattern[] = "/tmp/korvane-du-XXXXXX";
    // mkdtemp writes the final name into its argument, which is why the pattern is a local array
    // and not a literal.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    DuEnvClear();
    fs::remove_all(folder_);
  }

  // Writes in binary, so line ends such as \r\n reach the loader unchanged. A second call with the
  // same name replaces the file, which the case loops rely on.
  std::string File(const std::string& text, const char* name = "env.txt") {
    std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Gets the store's printed form as a string by printing to a stream in memory. The order of
  // lines is the order of the table, so comparing listings checks positions as well as values.
  static std::string Listing() {
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    DuEnvPrint(memory);
    // text and size are only settled once the stream is closed, so the string is built afterwards.
    // The buffer then belongs to the caller and is freed below.
    std::fclose(memory);
    std::string listing(text, size);
    std::free(text);
    return listing;
  }

  fs::path folder_;
};

TEST(DuModule, VersionAndInitialisation) {
  const char *major, *minor, *build, *name;
  EXPECT_STREQ(DuGetVersion(&major, &minor, &build, &name), "5.0.6 (built on Apr 14 2009 15:08:25)");
  EXPECT_STREQ(name, "DU 5.0.6: Tolvaren utilities");
  // Without this an earlier initialisation would still hold, and the wrong versions below would be
  // accepted.
  DuFinalize();
  EXPECT_EQ(DuInitialize("5", "1"), kDuVersion);
  // The version parts are compared whole: "50" must not pass because it begins with 5.
  EXPECT_EQ(DuInitialize("50", "0"), kDuVersion);
  EXPECT_EQ(DuIsInitialized(), 0);
  EXPECT_EQ(DuInitialize("5", "0"), kDuOk);
  EXPECT_EQ(DuInitialize("9", "9"), kDuOk);  // already initialised
}

TEST_F(Store, SetGetAndKinds) {
  EXPECT_EQ(DuEnvSetInt("A.b_C9", 1), kDuOk);
  EXPECT_EQ(DuEnvSetInt("A.b_C9", 2), kDuOk);
  EXPECT_EQ(DuEnvSetLong("L", 5), kDuOk);
  // Setting the same name twice with one kind replaces the value, so three calls leave two
  // variables.
  EXPECT_EQ(DuEnvCount(), 2);
  int32_t value = 0;
  EXPECT_EQ(DuEnvGetInt("A.b_C9", &value), kDuOk);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(DuEnvFind("A.b_C9"), 0);
  // Kinds must match exactly; a long isn't handed out as an int even when its value would fit.
  EXPECT_EQ(DuEnvGetInt("L", &value), kDuWrongKind);
  EXPECT_EQ(DuEnvGetLong("L", &value), kDuOk);
  EXPECT_EQ(DuEnvGetInt("missing", &value), kDuUndefined);
  EXPECT_EQ(DuEnvGetInt("bad-name", &value), kDuBadName);
  EXPECT_EQ(DuEnvSetInt("bad-name", 1), kDuBadName);
  // A change of kind moves the variable to the end of the table.
  EXPECT_EQ(DuEnvSetString("A.b_C9", "x"), kDuOk);
  EXPECT_EQ(DuEnvFind("A.b_C9"), 1);
  EXPECT_EQ(Listing(), "long L 5\nstring A.b_C9 \"x\"\n");
}

TEST_F(Store, PrintFormats) {
  // Above 127, so the listing shows that bytes are printed without a sign.
  DuEnvSetByte("b", 200);
  DuEnvSetInt("i", -3);
  DuEnvSetFloat("f", 1.5f);
  DuEnvSetDouble("d", 0.25);
  DuEnvSetString("s", "two words");
  EXPECT_EQ(Listing(), "byte b 200\nint i -3\nfloat f 1.500000\ndouble d 0.250000\nstring s \"two words\"\n");
  EXPECT_EQ(DuEnvPrint(nullptr), kDuNoStream);
}

TEST_F(Store, PlainFileCases) {
  struct Case {
    const char* what;
    const char* text;
    int code;
    const char* listing;  // after the load
  };
  // Tokens are split at any white space or line end, so several triples may share a line and one
  // may span two. A byte is read up to its first non-digit and must lie in 0 to 255. A closing
  // quote must be followed directly by the line end. Failing cases expect an empty listing, as a
  // load takes over either everything or nothing.
  const Case cases[] = {
      {"comments only", "# one\n\n   # two\n", kDuOk, ""},
      {"empty", "", kDuOk, ""},
      {"triples across lines", "int\nA 1 string B \"x y\"\r\n", kDuOk, "int A 1\nstring B \"x y\"\n"},
      {"comment ends a token", "int A 3#note\n", kDuOk, "int A 3\n"},
      {"byte with letters", "byte B 12ab\n", kDuOk, "byte B 12\n"},
      {"byte 256", "byte B 256\n", kDuFormat, ""},
      {"byte -1", "byte B -1\n", kDuFormat, ""},
      {"blank after quote", "string S \"a b\" \n", kDuFormat, ""},
      {"unquoted string", "string S abc\n", kDuFormat, ""},
      {"lone quote", "string S \"\n", kDuFormat, ""},
      {"unknown kind", "integer A 1\n", kDuWrongKind, ""},
      {"name with dash", "int A-B 1\n", kDuBadName, ""},
      {"missing value", "int A\n", kDuFormat, ""},
      {"header and a blank", "KORVANE_CONFIG_FILE 1.0 \nint A 1\n", kDuWrongKind, ""},
      {"later error keeps earlier values out", "int A 1\nint B x\nint C\n", kDuFormat, ""},
  };
  for (const Case& c : cases) {
    DuEnvClear();
    EXPECT_EQ(DuEnvLoad(File(c.text).c_str(), 1), c.code) << c.what;
    EXPECT_EQ(Listing(), c.listing) << c.what;
  }
}

TEST_F(Store, FailedLoadKeepsOldValues) {
  DuEnvSetInt("A", 7);
  // The first line is valid and would set A to 1, but the second lacks its value. A must still be
  // 7, which shows that values aren't stored while the file is being read.
  EXPECT_EQ(DuEnvLoad(File("int A 1\nint B\n").c_str(), 1), kDuFormat);
  int32_t value = 0;
  EXPECT_EQ(DuEnvGetInt("A", &value), kDuOk);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(DuEnvGetInt("B", &value), kDuUndefined);
  EXPECT_EQ(DuEnvLoad((folder_ / "none.txt").c_str(), 1), kDuCannotOpen);
  EXPECT_EQ(DuEnvLoad("", 1), kDuNoFileName);
  // With 0 as second argument only the encoded form is accepted, so a valid plain file fails as a
  // format error.
  EXPECT_EQ(DuEnvLoad(File("int A 1\n").c_str(), 0), kDuFormat);  // plain form not allowed
  EXPECT_EQ(DuEnvCount(), 1);
}

TEST_F(Store, OverlongTokenAndLine) {
  // The name and the quoted value below are each too long for the reader. Both must be refused and
  // not cut short, so the count stays 0.
  std::string long_name(1023, 'N');
  EXPECT_EQ(DuEnvLoad(File("int " + long_name + " 1\n").c_str(), 1), kDuFormat);
  std::string long_value = "\"" + std::string(1500, 'v') + "\"";
  EXPECT_EQ(DuEnvLoad(File("string S " + long_value + "\n").c_str(), 1), kDuFormat);
  EXPECT_EQ(DuEnvCount(), 0);
}

TEST_F(Store, SaveAppendsAndLoadsBack) {
  DuEnvSetInt("A", 1);
  DuEnvSetString("S", "x y");
  std::string path = (folder_ / "saved.txt").string();
  ASSERT_EQ(DuEnvSave(path.c_str()), kDuOk);
  DuEnvSetInt("A", 2);
  // Appends to the first save, so the file sets A to 1 and later to 2. Loading goes from top to
  // bottom and the later value wins, while A keeps its first place because its kind doesn't
  // change.
  ASSERT_EQ(DuEnvSave(path.c_str()), kDuOk);
  DuEnvClear();
  ASSERT_EQ(DuEnvLoad(path.c_str(), 1), kDuOk);
  EXPECT_EQ(Listing(), "int A 2\nstring S \"x y\"\n");
  EXPECT_EQ(DuEnvSave(nullptr), kDuNoFileName);
  EXPECT_EQ(DuEnvSave((folder_ / "no" / "such.txt").c_str()), kDuCannotOpen);
}

// The three lists run in parallel, one entry per variable, and string values must bring their own
// quotes.
std::string Encode(const std::vector<const char*>& kinds, const std::vector<const char*>& names,
                   const std::vector<const char*>& values) {
  char* text = nullptr;
  // An EXPECT and not an ASSERT, because ASSERT returns without a value and so can't be used in a
  // function that returns a string.
  EXPECT_EQ(DuEnvEncodeText(kinds.data(), names.data(), values.data(), static_cast<int>(kinds.size()), &text), kDuOk);
  std::string result = text ? text : "";
  std::free(text);
  return result;
}

TEST_F(Store, EncodedFileRoundTrip) {
  std::string text = Encode({"int", "string", "double"}, {"LOG_ENABLE", "LOG_PATH", "x.y"},
                            {"1", "\"/tmp/logs\"", "2.5"});
  EXPECT_TRUE(text.starts_with("KORVANE_CONFIG_FILE 1.0\n"));
  EXPECT_EQ(text.find("LOG_ENABLE"), std::string::npos);  // nothing readable
  // Passing 0 here shows that the encoded form is accepted where a plain file would be refused.
  ASSERT_EQ(DuEnvLoad(File(text).c_str(), 0), kDuOk);
  EXPECT_EQ(Listing(), "int LOG_ENABLE 1\nstring LOG_PATH \"/tmp/logs\"\ndouble x.y 2.500000\n");
}

// An encoded file is a header line, a count line, a check line and a body. Each case damages or
// drops one of these, and every one must fail with the same code and leave the store alone.
TEST_F(Store, EncodedFileFaults) {
  std::string good = Encode({"int", "int"}, {"A", "B"}, {"1", "2"});
  std::istringstream lines(good);
  std::string header, count, check, body;
  std::getline(lines, header);
  std::getline(lines, count);
  std::getline(lines, check);
  // The text holds no zero byte, so this takes all that is left, line ends included.
  std::getline(lines, body, '\0');
  // The check line of another body, with this body.
  std::istringstream other(Encode({"int", "int"}, {"A", "B"}, {"1", "3"}));
  std::string other_check;
  // Each round overwrites the string, so the third line, the check, is what remains.
  for (int i = 0; i < 3; ++i) std::getline(other, other_check);
  // With equal checks the first case would be a valid file and prove nothing.
  ASSERT_NE(other_check, check);
  std::string wrong_check = header + "\n" + count + "\n" + other_check + "\n" + body;
  std::string flipped = good;
  // Chosen so that the character surely changes: an 'A' becomes 'B' and anything else becomes 'A'.
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"wrong check number", wrong_check},
      {"body changed", flipped},
      {"truncated body", good.substr(0, good.size() - 10)},
      {"no body", header + "\n" + count + "\n" + check + "\n"},
      {"count not base64", header + "\n!!!!\n" + check + "\n" + body},
      {"header only", header + "\n"},
  };
  DuEnvSetInt("KEEP", 9);
  for (const Case& c : cases) {
    EXPECT_EQ(DuEnvLoad(File(c.text).c_str(), 1), kDuFormat) << c.what;
    EXPECT_EQ(Listing(), "int KEEP 9\n") << c.what;
  }
}

TEST(EncodedTables, CodeNumbersInvert) {
  for (uint32_t number : {0u, 1u, 3u, 0xFFFFFFFFu, 0x80000000u, 123456789u, 0xDEADBEEFu}) {
    // A code is 32 characters and a terminator.
    char code[33];
    DuEnvNumberCode(number, code);
    uint32_t back = 0;
    ASSERT_EQ(DuEnvCodeNumber(code, &back), kDuOk);
    EXPECT_EQ(back, number);
  }
  char bad[33] = "################################";
  uint32_t n = 0;
  EXPECT_EQ(DuEnvCodeNumber(bad, &n), kDuFormat);
}

TEST(EncodedTables, ScrambleInverts) {
  std::string text = "int|LOG_ENABLE|1|string|P|\"~x y!\"";
  std::string scrambled(text.size(), '\0'), back(text.size(), '\0');
  // Scrambling keeps the length and works on a counted range, so the result needs no terminator.
  DuEnvScramble(text.data(), scrambled.data(), text.size());
  EXPECT_NE(scrambled, text);
  DuEnvUnscramble(scrambled.data(), back.data(), text.size());
  EXPECT_EQ(back, text);
}

// A text handed out by the store stays readable after the variable is set again: a reader on
// another thread may still hold it. Each later value has the size of the first, so a freed
// text would be reused for one of them at once.
TEST_F(Store, HandedOutTextsOutliveTheirReplacement) {
  ASSERT_EQ(DuEnvSetString("S", "first-value"), kDuOk);
  const char* first = nullptr;
  ASSERT_EQ(DuEnvGetString("S", &first), kDuOk);
  for (int i = 0; i < 200; ++i) {
    char value[16];
    std::snprintf(value, sizeof value, "value-%05d", i);
    ASSERT_EQ(DuEnvSetString("S", value), kDuOk);
  }
  // Even a change of kind, which takes the string variable out of the table, must leave the old
  // text readable.
  ASSERT_EQ(DuEnvSetInt("S", 3), kDuOk);  // another kind replaces the string too
  EXPECT_STREQ(first, "first-value");
  size_t needed = 0;
  EXPECT_EQ(DuEnvCopyString("S", nullptr, 0, &needed), kDuWrongKind);
}

TEST_F(Store, CopyStringNeedsRoomForTheTerminator) {
  ASSERT_EQ(DuEnvSetString("S", "abc"), kDuOk);
  char buffer[8] = "xxxxxxx";
  size_t needed = 0;
  // A null buffer asks for the size only. The answer counts the terminator: "abc" needs 4.
  EXPECT_EQ(DuEnvCopyString("S", nullptr, 0, &needed), kDuOk);
  EXPECT_EQ(needed, 4u);
  // Room for the letters alone isn't enough, and the refused call must not leave a partial copy
  // behind.
  EXPECT_EQ(DuEnvCopyString("S", buffer, 3, &needed), kDuTooSmall);
  EXPECT_STREQ(buffer, "xxxxxxx");
  EXPECT_EQ(DuEnvCopyString("S", buffer, 4, &needed), kDuOk);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(DuEnvCopyString("T", buffer, 8, &needed), kDuUndefined);
  EXPECT_EQ(DuEnvCopyString("T-", buffer, 8, &needed), kDuBadName);
}

// Readers look variables up while a writer replaces a text and changes the kinds of others:
// a change of kind takes a variable out and adds it anew at the end, moving every entry
// behind it. Every reading is whole, and no variable is ever missing.
TEST_F(Store, ReadersAndAWriterOnSeveralThreads) {
  // Different letters and lengths, so a mix of the two values equals neither and is counted as
  // bad.
  const std::string a(40, 'a'), b(9, 'b');
  ASSERT_EQ(DuEnvSetString("shared.text", a.c_str()), kDuOk);
  constexpr int kMoving = 300;
  for (int k = 0; k < kMoving; ++k) ASSERT_EQ(DuEnvSetInt(("moving.v" + std::to_string(k)).c_str(), k), kDuOk);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      char buffer[64];
      // Each reader starts at its own number, so they look at different names at any moment.
      for (int round = t; !done; ++round) {
        size_t needed = 0;
        if (DuEnvCopyString("shared.text", buffer, sizeof buffer, &needed) != kDuOk ||
            (buffer != a && buffer != b))
          ++bad;
        if (DuEnvFind(("moving.v" + std::to_string(round % kMoving)).c_str()) < 0) ++bad;
      }
    });
  for (int i = 0; i < 6000; ++i) {
    ASSERT_EQ(DuEnvSetString("shared.text", (i % 2 ? a : b).c_str()), kDuOk);
    const std::string name = "moving.v" + std::to_string(i % kMoving);
    // Each pass over the 300 names flips their kind: i = 0 to 299 turns the ints into strings, 300
    // to 599 turns them back. So every one of these writes moves a variable to the end.
    ASSERT_EQ((i / kMoving) % 2 ? DuEnvSetInt(name.c_str(), i) : DuEnvSetString(name.c_str(), "text"), kDuOk);
  }
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad, 0);
  // The moved variables were neither lost nor doubled: 300 of them and the shared text.
  EXPECT_EQ(DuEnvCount(), kMoving + 1);
}

}  // namespace
