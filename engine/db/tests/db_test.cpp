// Plate databases: the hash table, the store's key rules, the text of files and serialized
// texts, and the exports with their codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../api/frame.h"
#include "../env/du.h"
#include "db_hash.h"
#include "db_library.h"
#include "db_store.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::map<std::string, uint32_t>;

// Exercises plate databases mostly through the exports, with a few tests going straight to the
// hash and store layers. The fixture brings the two modules up, raises the initialized flag and
// gives each test its own folder. Make fills a database through the exports and Walk reads one
// back into a sorted map, so contents compare equal whatever the bucket order; TextOf keeps
// iteration order for byte comparisons. Handles passed to Keep belong to the fixture and are
// destroyed in TearDown, so a test that destroys one itself must take it out of made_ too.
class PlateDb : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DuInitialize("5", "0"), kDuOk);
    ASSERT_EQ(DbInitialize("1.0.1"), 0);
    KorvaneSetInitializedFlag(1);
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and is copied to folder_ only afterwards.
    char pattern[] = "/tmp/korvane-db-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Destruction comes before the flag is lowered: with the flag at 0 the export refuses and the
    // databases would stay allocated.
    for (KorvaneDb* db : made_) KorvaneDestroyDb(db);
    KorvaneSetInitializedFlag(0);
    fs::remove_all(folder_);
  }

  std::string Path(const char* name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& bytes, const char* name = "plates.txt") {
    const std::string path = Path(name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader gets the path. Opening truncates, which lets loops reuse one name.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A database destroyed at the end of the test.
  KorvaneDb* Keep(KorvaneDb* db) {
    // A null handle passes through unrecorded, so callers may wrap a load that failed.
    if (db) made_.push_back(db);
    return db;
  }
  KorvaneDb* Make(const Entries& entries) {
    KorvaneDb* db = nullptr;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(KorvaneCreateDb(&db), KORVANE_RETURN_OK);
    for (const auto& [key, value] : entries) EXPECT_EQ(KorvaneAddDbEntry(db, key.c_str(), value), KORVANE_RETURN_OK);
    return Keep(db);
  }
  // Every entry, walked with KorvaneGetNextDbEntry; each key must come once.
  static Entries Walk(KorvaneDb* db) {
    Entries seen;
    const char* key = nullptr;
    uint32_t value = 0;
    int32_t steps = 0;
    // A null key asks for the first entry. The end is reported by a null next key with the OK
    // code, so the loop tests the key and not the code.
    EXPECT_EQ(KorvaneGetNextDbEntry(db, nullptr, &key, &value), KORVANE_RETURN_OK);
    // The step limit ends a walk that runs in a circle, turning a hang into a failure on the
    // repeated key.
    while (key && ++steps <= 2000000) {
      // emplace leaves an existing key alone and reports false, which is how a repeated key shows
      // up.
      EXPECT_TRUE(seen.emplace(key, value).second) << "twice: " << key;
      EXPECT_EQ(KorvaneGetNextDbEntry(db, key, &key, &value), KORVANE_RETURN_OK);
    }
    int32_t count = -1;
    EXPECT_EQ(KorvaneGetNumberOfDbElements(db, &count), KORVANE_RETURN_OK);
    // Starting from -1, a count that was not written becomes a huge size_t and cannot match.
    EXPECT_EQ(static_cast<size_t>(count), seen.size());
    return seen;
  }
  // The text the database writes: its lines in iteration order.
  static std::string TextOf(KorvaneDb* db) {
    std::string text;
    const char* key = nullptr;
    uint32_t value = 0;
    // The current key is passed by value and its variable is then overwritten with the next one.
    // An entry AB with 7 adds "AB,7\n", five characters.
    for (KorvaneGetNextDbEntry(db, nullptr, &key, &value); key; KorvaneGetNextDbEntry(db, key, &key, &value))
      text += std::string(key) + "," + std::to_string(value) + "\n";
    return text;
  }

  fs::path folder_;
  std::vector<KorvaneDb*> made_;
};

TEST(DbHash, LookupTwoOfAPublishedText) {
  // The published value of lookup2 over "hello world" with initial value 0.
  EXPECT_EQ(DbHashBytes("hello world", 11, 0), 447289830u);
  // Every tail length of the last block reaches the hash.
  std::set<uint32_t> hashes;
  const char text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // lookup2 works in blocks of 12 bytes, so lengths 0 to 26 run through the tail lengths 0 to 11
  // twice and 0 to 2 once more. The 27 prefixes include the empty one; two equal hashes would make
  // the set smaller.
  for (size_t n = 0; n <= 26; ++n) hashes.insert(DbHashBytes(text, n, 0));
  EXPECT_EQ(hashes.size(), 27u);
}

// Pins the growth point: 16 buckets carry 48 keys, three per bucket on average, and the 49th key
// doubles them to 32. It uses the store directly because the bucket count is not among the exports
// used here.
TEST_F(PlateDb, SixteenBucketsAtCreationAndThirtyTwoAfterTheFortyNinthKey) {
  DbStore* store = nullptr;
  ASSERT_EQ(DbCreate(&store), kDbOk);
  EXPECT_EQ(DbHashBucketCount(store->table), 16);
  std::set<std::string> keys;
  for (int i = 1; i <= 49; ++i) {
    const std::string key = "K" + std::to_string(i * 7919);
    ASSERT_EQ(DbAdd(store, key.c_str(), static_cast<uint32_t>(i)), kDbOk);
    keys.insert(key);
    // Checked after the add, so i = 49 is the first round that expects 32.
    EXPECT_EQ(DbHashBucketCount(store->table), i < 49 ? 16 : 32) << i;
  }
  // Iteration still gives every key once, in the order of the table's own export.
  std::vector<const char*> exported(49);
  std::vector<uint32_t> values(49);
  ASSERT_EQ(DbExport(store, exported.data(), values.data()), kDbOk);
  std::set<std::string> walked;
  const char* key = nullptr;
  uint32_t value = 0;
  size_t k = 0;
  for (DbNext(store, nullptr, &key, &value); key; DbNext(store, key, &key, &value), ++k) {
    // Stops the test before the two arrays are indexed past their 49 slots, should the walk run
    // too long.
    ASSERT_LT(k, exported.size());
    // On const char* this compares addresses, not characters: both calls must hand out the same
    // stored text.
    EXPECT_EQ(key, exported[k]);  // the database's own texts
    EXPECT_EQ(value, values[k]);
    walked.insert(key);
  }
  EXPECT_EQ(walked, keys);
  // This store has no exported handle and is not in made_, so the test frees it itself.
  EXPECT_EQ(DbFree(store), kDbOk);
}

TEST_F(PlateDb, AKeyAddedTwiceIsHeldOnceWithTheSecondValue) {
  KorvaneDb* db = Make({});
  EXPECT_EQ(KorvaneAddDbEntry(db, "AB 123", 1), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneAddDbEntry(db, "AB 123", 2), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneAddDbEntry(db, "ab 123", 3), KORVANE_RETURN_OK);  // keys are case-sensitive
  EXPECT_EQ(Walk(db), (Entries{{"AB 123", 2}, {"ab 123", 3}}));
  int32_t found = -1;
  uint32_t value = 9;
  EXPECT_EQ(KorvaneCheckDbEntry(db, "AB 123", &found, &value), KORVANE_RETURN_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(KorvaneRemoveDbEntry(db, "AB 123"), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneRemoveDbEntry(db, "AB 123"), KORVANE_RETURN_OK);  // absent: no error
  EXPECT_EQ(KorvaneCheckDbEntry(db, "AB 123", &found, &value), KORVANE_RETURN_OK);
  EXPECT_EQ(found, 0);
  // The variables still held 1 and 2 from the earlier lookup, so the zeros show that a lookup of
  // an absent key writes both outputs.
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(Walk(db), (Entries{{"ab 123", 3}}));
}

TEST_F(PlateDb, KeysOutsideTheKeySetAreRefused) {
  KorvaneDb* db = Make({{"KEEP", 5}});
  // The literal before B12 is split because a hex escape takes in all hex digits that follow, and
  // B, 1 and 2 are hex digits.
  const char* const refused[] = {"AB.12", "AB,12", "M\xC3\x9C" "NCHEN", "\xC4" "B12", "AB\t1", "AB\n1", "", nullptr};
  for (const char* key : refused) {
    EXPECT_EQ(KorvaneAddDbEntry(db, key, 1), KORVANE_RETURN_ILLEGAL_DB_ENTRY) << (key ? key : "(null)");
    EXPECT_EQ(KorvaneRemoveDbEntry(db, key), KORVANE_RETURN_ILLEGAL_DB_ENTRY);
    int32_t found = 0;
    uint32_t value = 0;
    // Lookups are checked for the non-empty refused keys alone; for the empty and the null key
    // this test fixes just add and remove.
    if (key && *key) {
      EXPECT_EQ(KorvaneCheckDbEntry(db, key, &found, &value), KORVANE_RETURN_ILLEGAL_DB_ENTRY);
    }
  }
  // One accepted key covers the ends of the three character ranges, inner blanks, and a hyphen in
  // first and last place.
  EXPECT_EQ(KorvaneAddDbEntry(db, "- az AZ 09 -", 7), KORVANE_RETURN_OK);
  EXPECT_EQ(Walk(db), (Entries{{"KEEP", 5}, {"- az AZ 09 -", 7}}));
}

TEST_F(PlateDb, HandlesAreChecked) {
  EXPECT_EQ(KorvaneDestroyDb(nullptr), KORVANE_RETURN_ILLEGAL_DB);
  // The record lies on the stack with a null self pointer, so the refusal has to come before
  // anything is freed.
  KorvaneDb forged{nullptr, nullptr};
  EXPECT_EQ(KorvaneDestroyDb(&forged), KORVANE_RETURN_ILLEGAL_DB);
  int32_t count = 0;
  EXPECT_EQ(KorvaneGetNumberOfDbElements(&forged, &count), KORVANE_RETURN_ILLEGAL_DB);
  EXPECT_EQ(KorvaneAddDbEntry(nullptr, "A", 1), KORVANE_RETURN_ILLEGAL_DB);
  EXPECT_EQ(KorvaneSaveDb(Path("x.txt").c_str(), 0, nullptr), KORVANE_RETURN_ILLEGAL_DB);
  EXPECT_EQ(KorvaneCreateDb(nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  KorvaneDb* db = Make({{"A", 1}});
  EXPECT_EQ(KorvaneGetNumberOfDbElements(db, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  int32_t found = 0;
  EXPECT_EQ(KorvaneCheckDbEntry(db, "A", &found, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  const char* next = nullptr;
  EXPECT_EQ(KorvaneGetNextDbEntry(db, "A", nullptr, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  uint32_t value = 0;
  EXPECT_EQ(KorvaneGetNextDbEntry(db, "A.", &next, &value), KORVANE_RETURN_ILLEGAL_DB_ENTRY);
  // The handle is destroyed by hand below; left in made_, it would be destroyed a second time in
  // TearDown.
  made_.clear();
  EXPECT_EQ(KorvaneDestroyDb(db), KORVANE_RETURN_OK);
}

TEST_F(PlateDb, NextEntryEndsAtTheLastKeyAndForAbsentKeys) {
  KorvaneDb* db = Make({{"A1", 1}, {"B2", 2}, {"C3", 3}});
  const Entries all = Walk(db);
  EXPECT_EQ(all.size(), 3u);
  const char* key = nullptr;
  uint32_t value = 0;
  std::string last;
  // The text is copied into a string because the key variable itself is null once the loop ends.
  for (KorvaneGetNextDbEntry(db, nullptr, &key, &value); key; KorvaneGetNextDbEntry(db, key, &key, &value)) last = key;
  // Non-null and non-zero presets prove that the call writes the end marker instead of leaving the
  // outputs alone.
  key = "not null";
  value = 5;
  EXPECT_EQ(KorvaneGetNextDbEntry(db, last.c_str(), &key, &value), KORVANE_RETURN_OK);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(value, 0u);
  key = "not null";
  // An absent key gets the same answer as the last key, OK with a null next key, so a caller
  // cannot tell the two apart from this call.
  EXPECT_EQ(KorvaneGetNextDbEntry(db, "ZZ9", &key, &value), KORVANE_RETURN_OK);
  EXPECT_EQ(key, nullptr);
  KorvaneDb* empty = Make({});
  key = "not null";
  EXPECT_EQ(KorvaneGetNextDbEntry(empty, nullptr, &key, &value), KORVANE_RETURN_OK);
  EXPECT_EQ(key, nullptr);
}

TEST_F(PlateDb, ImportAndExport) {
  // AA1 appears with 1 and again with 3, so four pairs make three entries and AA1 ends with 3.
  const char* keys[] = {"AA1", "BB2", "AA1", "CC3"};
  const uint32_t values[] = {1, 2, 3, 4};
  KorvaneDb* db = nullptr;
  ASSERT_EQ(KorvaneImportDb(&db, keys, values, 4), KORVANE_RETURN_OK);
  Keep(db);
  EXPECT_EQ(Walk(db), (Entries{{"AA1", 3}, {"BB2", 2}, {"CC3", 4}}));  // a later equal key replaces
  // The export takes no capacity, so the caller must size both arrays to the element count, here 3
  // and not the 4 imported pairs.
  std::vector<const char*> out(3);
  std::vector<uint32_t> out_values(3);
  ASSERT_EQ(KorvaneExportDb(db, out.data(), out_values.data()), KORVANE_RETURN_OK);
  const char* first = nullptr;
  uint32_t value = 0;
  ASSERT_EQ(KorvaneGetNextDbEntry(db, nullptr, &first, &value), KORVANE_RETURN_OK);
  EXPECT_EQ(out[0], first);  // the database's own texts, in iteration order
  EXPECT_EQ(out_values[0], value);
  // Without a key array the call still succeeds and serves the values alone.
  EXPECT_EQ(KorvaneExportDb(db, nullptr, out_values.data()), KORVANE_RETURN_OK);

  KorvaneDb* zeros = nullptr;
  // A missing value array gives each key the value 0. The count of 2 stops the import before the
  // second AA1.
  ASSERT_EQ(KorvaneImportDb(&zeros, keys, nullptr, 2), KORVANE_RETURN_OK);
  Keep(zeros);
  EXPECT_EQ(Walk(zeros), (Entries{{"AA1", 0}, {"BB2", 0}}));

  const char* bad[] = {"AA1", "B.B"};
  // The handle starts as some non-null address, so finding null afterwards shows that a failed
  // import clears it.
  KorvaneDb* refused = reinterpret_cast<KorvaneDb*>(&refused);
  EXPECT_EQ(KorvaneImportDb(&refused, bad, values, 2), KORVANE_RETURN_ILLEGAL_DB_ENTRY);
  EXPECT_EQ(refused, nullptr);
  const char* with_null[] = {"AA1", nullptr};
  EXPECT_EQ(KorvaneImportDb(&refused, with_null, values, 2), KORVANE_RETURN_ILLEGAL_DB_ENTRY);
  EXPECT_EQ(KorvaneImportDb(&refused, keys, values, -1), KORVANE_RETURN_ILLEGAL_DB_USAGE);
  EXPECT_EQ(KorvaneImportDb(nullptr, keys, values, 2), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
}

// The size of AB with 7 and C with 1234 is the twelve characters of their two lines; the
// buffer takes them and a terminator, and its capacity comes with the call.
TEST_F(PlateDb, SerializingTakesTheBuffersCapacity) {
  KorvaneDb* db = Make({{"AB", 7}, {"C", 1234}});
  const std::string expected = TextOf(db);
  // The lines take 5 and 7 characters, "AB,7\n" and "C,1234\n". Their order depends on the hash,
  // which is why the expected text comes from a walk and not from a literal.
  ASSERT_EQ(expected.size(), 12u);
  int32_t size = -5;
  // A null buffer turns the call into a size query, and the -5 passed in does not matter.
  ASSERT_EQ(KorvaneSerializeDb(db, nullptr, &size), KORVANE_RETURN_OK);
  EXPECT_EQ(size, 12);
  // A capacity of 12 is still one short, since the terminator makes 13. The -1 guards against a
  // negative capacity being taken for a huge unsigned one.
  for (int32_t capacity : {0, 1, 11, 12, -1}) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    size = capacity;
    EXPECT_EQ(KorvaneSerializeDb(db, buffer, &size), KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL) << capacity;
    // The size is replaced by the text length even on refusal, so a caller can allocate one byte
    // more than that and call again.
    EXPECT_EQ(size, 12);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, '#')) << "written with capacity " << capacity;
  }
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  size = 13;
  ASSERT_EQ(KorvaneSerializeDb(db, buffer, &size), KORVANE_RETURN_OK);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(std::string(buffer), expected);
  // The text fills bytes 0 to 11 and the terminator byte 12, so byte 13 is the first that must
  // stay untouched.
  EXPECT_EQ(buffer[13], '#');
  EXPECT_EQ(KorvaneSerializeDb(db, buffer, nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);

  KorvaneDb* empty = Make({});
  size = 4;
  ASSERT_EQ(KorvaneSerializeDb(empty, buffer, &size), KORVANE_RETURN_OK);
  // An empty database gives length 0, yet the terminator is still written, as the next check
  // shows.
  EXPECT_EQ(size, 0);
  EXPECT_STREQ(buffer, "");

  KorvaneDb* again = nullptr;
  ASSERT_EQ(KorvaneDeserializeDb(expected.c_str(), &again), KORVANE_RETURN_OK);
  Keep(again);
  EXPECT_EQ(Walk(again), (Entries{{"AB", 7}, {"C", 1234}}));
}

// One table for the file loader and the deserializer. The file loader refuses text after the
// number; the deserializer ignores it. Both read the text line by line: the value is range
// checked into 32 bits and a key keeps its leading blanks.
TEST_F(PlateDb, TextsOfFilesAndSerializedTexts) {
  struct Case {
    const char* what;
    std::string text;
    KorvaneReturnCode file_code;
    KorvaneReturnCode text_code;
    Entries entries;  // of a successful load
  };
  constexpr KorvaneReturnCode kOk = KORVANE_RETURN_OK, kFile = KORVANE_RETURN_ILLEGAL_FILE_FORMAT,
                              kText = KORVANE_RETURN_ILLEGAL_SERIALIZATION, kKey = KORVANE_RETURN_ILLEGAL_DB_ENTRY;
  // 4294967296 is 2^32 and would wrap to 0 in 32 bits; 18446744073709551621 is 2^64 + 5 and would
  // wrap to 5 in 64 bits, so both must be refused before narrowing. For "AB,7x" the deserializer
  // keeps 7 and goes on with the next line, while the file loader gives up. The empty key loads
  // from text although KorvaneAddDbEntry refuses it.
  const Case cases[] = {
      {"two lines", "AB,7\nC,1234\n", kOk, kOk, {{"AB", 7}, {"C", 1234}}},
      {"no final line feed", "AB,7\nC,1234", kOk, kOk, {{"AB", 7}, {"C", 1234}}},
      {"carriage returns", "AB,7\r\nC,1234\r\n", kOk, kOk, {{"AB", 7}, {"C", 1234}}},
      {"leading blanks of a key", "AB,7\n  CD,5\n", kOk, kOk, {{"AB", 7}, {"  CD", 5}}},
      {"empty lines", "\nAB,7\n\n\nC,1\n\n", kOk, kOk, {{"AB", 7}, {"C", 1}}},
      {"blanks around the number", "AB, 7 \n", kOk, kOk, {{"AB", 7}}},
      {"largest value", "AB,4294967295\n", kOk, kOk, {{"AB", 4294967295u}}},
      {"empty key", ",5\n", kOk, kOk, {{"", 5}}},
      {"empty text", "", kOk, kOk, {}},
      {"line without a comma", "ABC\n", kFile, kText, {}},
      {"second line without a comma", "AB,7\nXYZ\n", kFile, kText, {}},
      {"minus one", "AB,-1\n", kFile, kText, {}},
      {"plus sign", "AB,+1\n", kFile, kText, {}},
      {"over 32 bits", "AB,4294967296\n", kFile, kText, {}},
      {"over 64 bits", "AB,18446744073709551621\n", kFile, kText, {}},
      {"no number", "AB,\nC,1\n", kFile, kText, {}},
      {"text after the number", "AB,7x\nC,1\n", kFile, kOk, {{"AB", 7}, {"C", 1}}},
      {"second comma", "AB,5,6\n", kFile, kOk, {{"AB", 5}}},
      {"dot in a key", "A.B,5\n", kKey, kKey, {}},
      {"accent in a key", "\xC4" "B,5\n", kKey, kKey, {}},
      {"same key twice", "AB,1\nAB,2\n", kOk, kOk, {{"AB", 2}}},
  };
  for (const Case& c : cases) {
    // A non-null start value makes the null check below meaningful when the load fails.
    KorvaneDb* db = reinterpret_cast<KorvaneDb*>(&db);
    EXPECT_EQ(KorvaneLoadDb(Write(c.text).c_str(), &db), c.file_code) << c.what;
    if (c.file_code == kOk) {
      EXPECT_EQ(Walk(Keep(db)), c.entries) << c.what;
    } else {
      EXPECT_EQ(db, nullptr) << c.what;
    }
    // Overwriting the handle loses nothing: a successful file load was already handed to Keep.
    db = reinterpret_cast<KorvaneDb*>(&db);
    EXPECT_EQ(KorvaneDeserializeDb(c.text.c_str(), &db), c.text_code) << c.what;
    if (c.text_code == kOk) {
      EXPECT_EQ(Walk(Keep(db)), c.entries) << c.what;
    } else {
      EXPECT_EQ(db, nullptr) << c.what;
    }
  }
  // A zero byte inside a file's key.
  KorvaneDb* db = nullptr;
  // The explicit length of 6 carries the zero byte and what follows it; built from the bare
  // literal, the string would end after A. The key code, not the format code, shows that the line
  // is still split at its comma and the zero judged as a key character.
  EXPECT_EQ(KorvaneLoadDb(Write(std::string("A\0B,5\n", 6)).c_str(), &db), kKey);
  EXPECT_EQ(KorvaneLoadDb(Path("missing.txt").c_str(), &db), KORVANE_RETURN_CANNOT_OPEN_FILE);
  EXPECT_EQ(KorvaneLoadDb("", &db), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneLoadDb(nullptr, &db), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneLoadDb(Path("x").c_str(), nullptr), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneDeserializeDb(nullptr, &db), KORVANE_RETURN_ILLEGAL_NULL_POINTER);
  EXPECT_EQ(KorvaneLoadDb(folder_.c_str(), &db), KORVANE_RETURN_CANNOT_OPEN_FILE);  // a folder
}

TEST_F(PlateDb, SavedFilesLoadBackEqual) {
  // The entries take in an inner blank, a leading blank, a hyphen, and the smallest and largest
  // values.
  KorvaneDb* db = Make({{"AB 123", 0}, {" LEAD", 1}, {"x-y", 4294967295u}, {"Q", 17}});
  const std::string path = Path("saved.txt");
  ASSERT_EQ(KorvaneSaveDb(path.c_str(), 0, db), KORVANE_RETURN_OK);
  EXPECT_EQ(Read(path), TextOf(db));
  KorvaneDb* loaded = nullptr;
  ASSERT_EQ(KorvaneLoadDb(path.c_str(), &loaded), KORVANE_RETURN_OK);
  Keep(loaded);
  // Compared as sorted maps, because loading may insert the keys in another order than the
  // original had.
  EXPECT_EQ(Walk(loaded), Walk(db));
  EXPECT_EQ(KorvaneSaveDb("", 0, db), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneSaveDb(nullptr, 0, db), KORVANE_RETURN_ILLEGAL_FILENAME);
  // A missing parent folder counts as a file that cannot be opened, distinct from the save error
  // for a write that fails later.
  EXPECT_EQ(KorvaneSaveDb(Path("no/folder.txt").c_str(), 0, db), KORVANE_RETURN_CANNOT_OPEN_FILE);
}

// A save that cannot be written whole (the file size limit of the process is below the
// text's size) fails and leaves the previous file as it was, with no temporary file beside.
TEST_F(PlateDb, AFailedSaveLeavesTheOldFile) {
  const std::string path = Write("OLD,1\n", "kept.txt");
  // The size limit holds for a whole process, so the save runs in a child and the parent can still
  // write files afterwards.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child; ignored, the write past the limit returns an
    // error that the save has to report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    KorvaneDb* db = nullptr;
    if (KorvaneCreateDb(&db) != KORVANE_RETURN_OK) _exit(2);
    // Each line has at least 14 characters, as in "PLATE 0,12345\n", so 2000 of them exceed 28000
    // bytes, far over the limit of 4096.
    for (int i = 0; i < 2000; ++i) KorvaneAddDbEntry(db, ("PLATE " + std::to_string(i)).c_str(), 12345);
    // _exit skips the rest of the test and TearDown, which in the child would delete the folder
    // the parent is about to inspect. Status 0 means the expected code came back, 1 another code,
    // 2 no database.
    _exit(KorvaneSaveDb(path.c_str(), 0, db) == KORVANE_RETURN_FILE_SAVE_ERROR ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read(path), "OLD,1\n");
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder_)) files += e.is_regular_file();
  // The one file is kept.txt; a second would be a leftover temporary file.
  EXPECT_EQ(files, 1);
}

// A file cut at any byte loads as the lines before the cut (the cut line's number shortened)
// or fails with the format code; a file with any byte changed loads or fails with a code.
TEST_F(PlateDb, CutAndDamagedFilesNeverLoadMoreThanTheyHold) {
  Entries original;
  // Every third key goes without the suffix: i = 0 gives P0, i = 1 gives "P37 X" with 1000003. The
  // largest value, 24000072, fits easily in 32 bits.
  for (int i = 0; i < 25; ++i) original["P" + std::to_string(i * 37) + (i % 3 ? " X" : "")] = 1000003u * i;
  KorvaneDb* db = Make(original);
  const std::string path = Path("whole.txt");
  ASSERT_EQ(KorvaneSaveDb(path.c_str(), 0, db), KORVANE_RETURN_OK);
  const std::string whole = Read(path);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string kept = whole.substr(0, cut);
    // What the kept bytes say: the whole lines, and the last line when it has its number.
    Entries expected;
    KorvaneReturnCode expected_code = KORVANE_RETURN_OK;
    std::istringstream lines(kept);
    for (std::string line; std::getline(lines, line);) {
      const size_t comma = line.find(',');
      // Covers a cut within the key and one right behind the comma. A cut within the number
      // passes: "P37 X,1000003" cut to "P37 X,10" is expected to load as 10.
      if (comma == std::string::npos || comma + 1 == line.size()) {
        expected_code = KORVANE_RETURN_ILLEGAL_FILE_FORMAT;
        // The entries gathered so far are not compared, since a failed load yields no database.
        break;
      }
      expected[line.substr(0, comma)] = static_cast<uint32_t>(std::stoul(line.substr(comma + 1)));
    }
    KorvaneDb* loaded = nullptr;
    ASSERT_EQ(KorvaneLoadDb(Write(kept, "cut.txt").c_str(), &loaded), expected_code) << cut;
    if (loaded) {
      EXPECT_EQ(Walk(Keep(loaded)), expected) << cut;
    }
  }
  const char replacements[] = {',', '\n', '\r', '\0', '.', ' ', '9'};
  for (size_t at = 0; at < whole.size(); ++at)
    for (char r : replacements) {
      std::string damaged = whole;
      damaged[at] = r;
      KorvaneDb* loaded = nullptr;
      const KorvaneReturnCode rc = KorvaneLoadDb(Write(damaged, "damaged.txt").c_str(), &loaded);
      ASSERT_TRUE(rc == KORVANE_RETURN_OK || rc == KORVANE_RETURN_ILLEGAL_FILE_FORMAT ||
                  rc == KORVANE_RETURN_ILLEGAL_DB_ENTRY)
          << at << " " << int{r} << ": " << rc;
      if (!loaded) continue;
      // One changed byte touches one or two lines: the rest load as they were.
      const Entries got = Walk(Keep(loaded));
      size_t same = 0;
      for (const auto& [key, value] : got) same += original.count(key) && original.at(key) == value;
      // Damage to a key loses that entry, and the new key may equal another one and replace its
      // value. So at most two of the 25 may differ and 23 must match.
      EXPECT_GE(same + 2, original.size()) << at << " " << int{r};
      // Destroyed at once, as the loops load up to seven databases per byte of the file. The pop
      // removes the handle Keep has just appended, so TearDown does not see it again.
      KorvaneDestroyDb(loaded);
      made_.pop_back();
    }
}

TEST_F(PlateDb, AMillionKeysSaveAndLoadBackEqual) {
  constexpr int kKeys = 1000000;
  std::vector<std::string> keys(kKeys);
  std::vector<const char*> pointers(kKeys);
  std::vector<uint32_t> values(kKeys);
  for (int i = 0; i < kKeys; ++i) {
    char key[16];
    // Ten characters and a terminator fit the 16 bytes. The running number keeps the keys
    // distinct: i = 27 gives "BB 0000027".
    std::snprintf(key, sizeof key, "%c%c %07d", 'A' + i % 26, 'A' + (i / 26) % 26, i);
    keys[i] = key;
    // The pointers stay valid because the vector already has its full size and its strings no
    // longer move or change.
    pointers[i] = keys[i].c_str();
    // The product wraps modulo 2^32, and an odd factor keeps the values distinct: i = 2 gives
    // 1013904226.
    values[i] = static_cast<uint32_t>(i) * 2654435761u;
  }
  KorvaneDb* db = nullptr;
  ASSERT_EQ(KorvaneImportDb(&db, pointers.data(), values.data(), kKeys), KORVANE_RETURN_OK);
  Keep(db);
  int32_t count = 0;
  ASSERT_EQ(KorvaneGetNumberOfDbElements(db, &count), KORVANE_RETURN_OK);
  ASSERT_EQ(count, kKeys);
  const std::string path = Path("million.txt");
  ASSERT_EQ(KorvaneSaveDb(path.c_str(), 0, db), KORVANE_RETURN_OK);
  KorvaneDb* loaded = nullptr;
  ASSERT_EQ(KorvaneLoadDb(path.c_str(), &loaded), KORVANE_RETURN_OK);
  Keep(loaded);
  ASSERT_EQ(KorvaneGetNumberOfDbElements(loaded, &count), KORVANE_RETURN_OK);
  ASSERT_EQ(count, kKeys);
  int wrong = 0;
  for (int i = 0; i < kKeys; ++i) {
    int32_t found = 0;
    uint32_t value = 0;
    KorvaneCheckDbEntry(loaded, pointers[i], &found, &value);
    // Mismatches are counted and checked once, so a broken load reports one number instead of up
    // to a million failures.
    wrong += !found || value != values[i];
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PlateDb, EveryExportRefusesBeforeStartUp) {
  KorvaneDb* db = Make({{"A", 1}});
  KorvaneSetInitializedFlag(0);
  KorvaneDb* out = nullptr;
  int32_t n = 0;
  uint32_t v = 0;
  const char* k = nullptr;
  // Braced initializers run from left to right, so the refused destroy comes before other calls on
  // the same handle and must leave the database intact.
  const KorvaneReturnCode codes[] = {
      KorvaneCreateDb(&out),
      KorvaneDestroyDb(db),
      KorvaneLoadDb(Path("x").c_str(), &out),
      KorvaneSaveDb(Path("x").c_str(), 0, db),
      KorvaneSerializeDb(db, nullptr, &n),
      KorvaneDeserializeDb("A,1\n", &out),
      KorvaneImportDb(&out, &k, &v, 0),
      KorvaneExportDb(db, &k, &v),
      KorvaneAddDbEntry(db, "B", 2),
      KorvaneRemoveDbEntry(db, "A"),
      KorvaneGetNumberOfDbElements(db, &n),
      KorvaneCheckDbEntry(db, "A", &n, &v),
      KorvaneGetNextDbEntry(db, nullptr, &k, &v),
  };
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(codes[i], KORVANE_RETURN_LIB_NOT_INITIALIZED) << i;
  KorvaneSetInitializedFlag(1);
  // The flag is up again for this walk. Neither the refused add of B nor the refused removal of A
  // may have left a trace.
  EXPECT_EQ(Walk(db), (Entries{{"A", 1}}));
}

}  // namespace
