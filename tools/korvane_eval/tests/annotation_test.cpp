/*
 * Checks the parsing of single annotation lines and the listing of whole folders. The first two
 * tests pass literal text to ParseAnnotation; the others use the EvalFolder fixture, which gives
 * each test an empty temporary folder to fill before ListFolder runs on it. Picture files hold
 * only filler text, because listing depends on names and presence, not on image content.
 */
#include "eval_annotation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvane::eval {
namespace {

namespace fs = std::filesystem;

// The plate text is expected back as written, inner space included; normalising it is a separate
// step that RunEvaluation performs.
TEST(EvalAnnotation, GoodLinesGiveTheirFields) {
  struct Case {
    const char* text;
    const char* plate;
  } cases[] = {
      {"AYO9034.jpg\t528\t412\t162\t52\tAYO9034\n", "AYO9034"},
      {"AYO9034.jpg\t528\t412\t162\t52\tAYO9034", "AYO9034"},             // no final newline
      {"AYO9034.jpg\t528\t412\t162\t52\tAYO9034\r\n", "AYO9034"},         // Windows line end
      {"AYO9034.jpg\t528\t412\t162\t52\tAYO 9034\n\n", "AYO 9034"},       // blank lines after it
  };
  for (const Case& c : cases) {
    std::string error;
    const auto a = ParseAnnotation(c.text, &error);
    // Has to be an ASSERT: the lines after it dereference the result.
    ASSERT_TRUE(a) << c.text << ": " << error;
    EXPECT_EQ(a->file, "AYO9034.jpg");
    EXPECT_EQ(a->box.x, 528);
    EXPECT_EQ(a->box.y, 412);
    EXPECT_EQ(a->box.width, 162);
    EXPECT_EQ(a->box.height, 52);
    EXPECT_EQ(a->plate, c.plate);
  }
  // A plate cut by the picture's edge starts outside it.
  std::string error;
  // Negative positions are valid, while a negative width is refused in the next test.
  const auto cut = ParseAnnotation("PJT.jpg\t-1\t-2\t270\t87\tPJT2905\n", &error);
  ASSERT_TRUE(cut) << error;
  EXPECT_EQ(cut->box.x, -1);
  EXPECT_EQ(cut->box.y, -2);
}

// "found N" counts the tab-separated fields, of which a good line has six; an empty text still
// counts as one. Reasons are matched as substrings, so the wording around them may change.
TEST(EvalAnnotation, MalformedLinesAreRefusedWithTheirReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "found 1"},
      {"A.jpg 1 2 3 4 ABC\n", "found 1"},                    // spaces instead of tabs
      {"A.jpg\t1\t2\t3\tABC\n", "found 5"},
      {"A.jpg\t1\t2\t3\t4\tABC\textra\n", "found 7"},
      {"A.jpg\t1\tx\t3\t4\tABC\n", "Y \"x\""},
      {"A.jpg\t+1\t2\t3\t4\tABC\n", "X \"+1\""},
      {"A.jpg\t1\t2\t-3\t4\tABC\n", "box is empty"},
      {"A.jpg\t1\t2\t3.5\t4\tABC\n", "WIDTH \"3.5\""},
      {"A.jpg\t1\t2\t3\t99999999999\tABC\n", "HEIGHT"},       // out of range
      {"A.jpg\t1\t2\t\t4\tABC\n", "WIDTH \"\""},
      {"A.jpg\t1\t2\t0\t4\tABC\n", "box is empty"},
      {"A.jpg\t1\t2\t3\t4\t - \n", "no letters or digits"},
      {"../A.jpg\t1\t2\t3\t4\tABC\n", "not a plain file name"},  // must stay in the folder
      {"/etc/A.jpg\t1\t2\t3\t4\tABC\n", "not a plain file name"},
      {"..\t1\t2\t3\t4\tABC\n", "not a plain file name"},
      {"\t1\t2\t3\t4\tABC\n", "not a plain file name"},
      {"A.jpg\t1\t2\t3\t4\tABC\nB.jpg\t1\t2\t3\t4\tDEF\n", "more than one line"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseAnnotation(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
  }
}

class EvalFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of one run do not share a folder.
    dir = fs::temp_directory_path() /
          ("korvane_eval_listing_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, since stray files would change the
    // counts.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode keeps line ends and sizes exactly as given. The temporary stream closes at the end
  // of the statement, so the file is complete before ListFolder looks at it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  fs::path dir;
};

// The files are written out of order on purpose: samples must come back as a, b, c. Bad
// annotations keep their place in the list with an error set instead of being dropped.
TEST_F(EvalFolder, ListsGoodMalformedAndMissingInNameOrder) {
  Write("c.jpg", "not read here");
  Write("c.txt", "c.jpg\t1\t2\t3\t4\tCCC111\n");
  Write("a.txt", "a.jpg\t1\t2\t3\t4\tAAA111\n");  // its image is missing
  Write("b.jpg", "x");
  Write("b.txt", "b.jpg\t1\t2\t3\n");             // malformed
  Write("d.JPG", "x");                            // an image nobody annotates
  Write("e.gif", "x");                            // not an image kind of ours
  Write("g.png", "x");                            // an image the engine cannot load, still an image
  fs::create_directory(dir / "f.txt");            // a folder, not a file

  const FolderListing listing = ListFolder(dir);
  ASSERT_EQ(listing.error, "");
  // An ASSERT again, because the indexing below needs all three; the directory f.txt must not make
  // a fourth.
  ASSERT_EQ(listing.samples.size(), 3u);
  EXPECT_EQ(listing.samples[0].annotation_path.filename(), "a.txt");
  EXPECT_NE(listing.samples[0].error.find("the image \"a.jpg\" it names is missing"), std::string::npos)
      << listing.samples[0].error;
  EXPECT_TRUE(listing.samples[0].image_path.empty());
  EXPECT_EQ(listing.samples[1].annotation_path.filename(), "b.txt");
  EXPECT_NE(listing.samples[1].error.find("malformed annotation"), std::string::npos) << listing.samples[1].error;
  EXPECT_EQ(listing.samples[2].annotation_path.filename(), "c.txt");
  EXPECT_EQ(listing.samples[2].error, "");
  EXPECT_EQ(listing.samples[2].image_path, dir / "c.jpg");
  EXPECT_EQ(listing.samples[2].annotation.plate, "CCC111");
  // The two are d.JPG and g.png. The malformed b.txt still pairs with b.jpg, and e.gif is not
  // counted at all.
  EXPECT_EQ(listing.images_without_annotation, 2);
}

TEST_F(EvalFolder, AHugeTextFileIsRefusedUnread) {
  Write("big.jpg", "x");
  // A valid line followed by blank lines: only its size makes it bad.
  Write("big.txt", "big.jpg\t1\t2\t3\t4\tABC123\n" + std::string(kMaxAnnotationBytes, '\n'));
  Write("small.jpg", "x");
  // The control case: 1000 blank lines are accepted, so the refusal of big.txt comes from its size
  // and not from the blank lines.
  Write("small.txt", "small.jpg\t1\t2\t3\t4\tABC123\n" + std::string(1000, '\n'));
  const FolderListing listing = ListFolder(dir);
  ASSERT_EQ(listing.samples.size(), 2u);
  // The limit is spelled out here, so changing kMaxAnnotationBytes means changing this text too.
  EXPECT_NE(listing.samples[0].error.find("longer than 65536 bytes"), std::string::npos) << listing.samples[0].error;
  EXPECT_EQ(listing.samples[1].error, "");
}

TEST_F(EvalFolder, TheImageIsTheOneTheAnnotationNames) {
  // The annotation's FILE field names the image; its own name only pairs it for the count.
  Write("photo.jpeg", "x");
  Write("photo.txt", "photo.jpeg\t1\t2\t3\t4\tABC123\n");
  const FolderListing listing = ListFolder(dir);
  ASSERT_EQ(listing.samples.size(), 1u);
  EXPECT_EQ(listing.samples[0].error, "");
  EXPECT_EQ(listing.samples[0].image_path, dir / "photo.jpeg");
  EXPECT_EQ(listing.images_without_annotation, 0);
}

// The failure is reported in the listing's own error, not by a sample; RunEvaluation checks that
// field before it starts the engine.
TEST_F(EvalFolder, AFolderThatCannotBeReadIsAnError) {
  const FolderListing listing = ListFolder(dir / "absent");
  EXPECT_NE(listing.error, "");
  EXPECT_TRUE(listing.samples.empty());
}

}  // namespace
}  // namespace korvane::eval
