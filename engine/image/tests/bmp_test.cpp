// Our BMP reader and writer, on files built byte by byte.
#include <gtest/gtest.h>

#include "bmp_builder.h"
#include "im_files.h"
#include "image_test_util.h"

namespace {

// Each read clears the previous result, writes the file anew and decodes it into result_. Without
// the clearing, a refused file could appear to have produced the array of an earlier read.
class Bmp : public testing::Test {
 protected:
  int Read(const BmpLayout& layout, int grey = 0) {
    result_ = kImInvalidArray;
    WriteBytes(path_, BuildBmp(layout));
    return ImReadBmp(path_.c_str(), grey, result_.get());
  }
  int ReadBytes(const std::vector<uint8_t>& bytes, int grey = 0) {
    result_ = kImInvalidArray;
    WriteBytes(path_, bytes);
    return ImReadBmp(path_.c_str(), grey, result_.get());
  }
  // Must stay ahead of path_, whose initialiser calls it; members are initialised in the order of
  // declaration.
  TempFolder folder_;
  std::string path_ = folder_.File("in.bmp");
  OwnedArray result_;
};

// A positive height stores the bottom row first, so the file row {10, 20} ends up as row 1 and
// {30, 40} as row 0.
TEST_F(Bmp, BottomUpGreyTableGivesGreyWithTheLastFileRowFirst) {
  BmpLayout s;
  s.width = 2;
  s.height = 2;
  s.table = GreyTable(256);
  s.rows = {{10, 20}, {30, 40}};
  ASSERT_EQ(Read(s), kImFileOk);
  EXPECT_EQ(result_->kind, 1);
  EXPECT_EQ(result_->grey8[0][0], 30);
  EXPECT_EQ(result_->grey8[1][1], 20);
}

TEST_F(Bmp, TopDownIsNotFlipped) {
  BmpLayout s;
  s.width = 2;
  s.height = -2;
  s.table = GreyTable(256);
  s.rows = {{10, 20}, {30, 40}};
  ASSERT_EQ(Read(s), kImFileOk);
  EXPECT_EQ(result_->grey8[0][0], 10);
  EXPECT_EQ(result_->grey8[1][1], 40);
}

// The bytes 0x1F 0x80 hold the nibbles 1, 15 and 8, then an unused one. The 16-entry ramp turns
// them into 17, 255 and 136.
TEST_F(Bmp, FourBitRowsTakeTheHighNibbleFirst) {
  BmpLayout s;
  s.width = 3;
  s.bits = 4;
  s.table = GreyTable(16);
  s.rows = {{0x1F, 0x80}};
  ASSERT_EQ(Read(s), kImFileOk);
  EXPECT_EQ(result_->grey8[0][0], 17);
  EXPECT_EQ(result_->grey8[0][1], 255);
  EXPECT_EQ(result_->grey8[0][2], 8 * 17);
}

// 0xA0 is 10100000, which sets columns 0 and 2. The second byte supplies just two pixels, the bits
// 0 and 1 at the top of 0x40, so column 9 is white.
TEST_F(Bmp, OneBitRowsTakeTheHighBitFirst) {
  BmpLayout s;
  s.width = 10;
  s.bits = 1;
  s.table = {0x000000, 0xFFFFFF};
  s.rows = {{0xA0, 0x40}};
  ASSERT_EQ(Read(s), kImFileOk);
  const int expected[10] = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(result_->grey8[0][c], expected[c]) << c;
}

// Pixels are stored blue first. Three 32-bit pixels fill 12 bytes, already a multiple of 4, while
// three 24-bit ones fill 9 and need 3 more. A reader that got the row length wrong would miss the
// values of the second file row.
TEST_F(Bmp, ThirtyTwoBitRowsHaveNoPaddingAndTwentyFourBitRowsDo) {
  BmpLayout s32;
  s32.width = 3;
  s32.height = 2;
  s32.bits = 32;
  s32.rows = {{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, {11, 12, 13, 0, 14, 15, 16, 0, 17, 18, 19, 0}};
  ASSERT_EQ(Read(s32), kImFileOk);
  EXPECT_EQ(result_->kind, 2);
  EXPECT_EQ(result_->blue8[1][0], 1);
  EXPECT_EQ(result_->red8[0][2], 19);
  BmpLayout s24 = s32;
  s24.bits = 24;
  s24.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}};  // 3 padding bytes each
  ASSERT_EQ(Read(s24), kImFileOk);
  EXPECT_EQ(result_->blue8[1][0], 1);
  EXPECT_EQ(result_->green8[0][0], 12);
  EXPECT_EQ(result_->red8[0][2], 19);
}

// The first pixel is pure red and the second pure blue. The usual weights 0.299 and 0.114 give
// 76.2 and 29.1, stored as 76 and 29.
TEST_F(Bmp, GreyFlagGivesWeightedGreyOfColourData) {
  BmpLayout s;
  s.bits = 24;
  s.width = 2;
  s.rows = {{0, 0, 255, 255, 0, 0}};
  ASSERT_EQ(Read(s, 1), kImFileOk);
  EXPECT_EQ(result_->kind, 1);
  EXPECT_EQ(result_->grey8[0][0], 76);
  EXPECT_EQ(result_->grey8[0][1], 29);
}

// The table alone decides between grey and colour. The pixels 5 and 6 point at grey entries, yet
// the result is kind 2 with equal planes.
TEST_F(Bmp, OneColouredTableEntryMakesTheImageColour) {
  BmpLayout s;
  s.width = 2;
  s.table = GreyTable(256);
  s.table[200] = 0x00FF00;  // no pixel uses it
  s.rows = {{5, 6}};
  ASSERT_EQ(Read(s), kImFileOk);
  EXPECT_EQ(result_->kind, 2);
  EXPECT_EQ(result_->red8[0][1], 6);
  EXPECT_EQ(result_->blue8[0][1], 6);
}

// Two four-byte entries put the pixels at 14 + 40 + 8 = 62. Index 1 gives 0xC8 = 200.
TEST_F(Bmp, ShortTableOfTheColoursUsedIsReadAsGiven) {
  // Two entries only, then the pixels: the table must not run into them.
  BmpLayout s;
  s.width = 4;
  s.colours_used = 2;
  s.table = {0x000000, 0xC8C8C8};
  s.rows = {{1, 0, 1, 1}};
  ASSERT_EQ(Read(s), kImFileOk);
  EXPECT_EQ(result_->kind, 1);
  EXPECT_EQ(result_->grey8[0][0], 200);
  EXPECT_EQ(result_->grey8[0][1], 0);
}

// Here the pixels start at 14 + 12 + 768 = 794, and a reader that assumed four-byte entries would
// look up the wrong greys.
TEST_F(Bmp, CoreHeaderWithThreeByteEntries) {
  BmpLayout s;
  s.header_size = 12;
  s.width = 2;
  s.table = GreyTable(256);
  s.rows = {{9, 250}};
  ASSERT_EQ(Read(s), kImFileOk);
  EXPECT_EQ(result_->grey8[0][1], 250);
}

TEST_F(Bmp, VersionFiveHeaderWithColourMasksIsRead) {
  BmpLayout s;
  s.header_size = 124;
  s.bits = 24;
  s.rows = {{1, 2, 3}};
  std::vector<uint8_t> bytes = BuildBmp(s);
  // Masks and colour-space fields of a V5 header, as common writers fill them.
  const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  // The masks follow the first 40 header bytes, so they start at file byte 54, each written low
  // byte first over the builder's zeros.
  for (int k = 0; k < 4; ++k)
    for (int b = 0; b < 4; ++b) bytes[14 + 40 + 4 * k + b] = static_cast<uint8_t>(masks[k] >> (8 * b));
  bytes[14 + 56] = 'B';
  ASSERT_EQ(ReadBytes(bytes), kImFileOk);
  EXPECT_EQ(result_->red8[0][0], 3);
}

// Five bits a component, low byte first: 0x7C00 has all five red bits set, and the full value 31
// is stretched to 255.
TEST_F(Bmp, SixteenBitPixelsAreFiveFiveFive) {
  BmpLayout s;
  s.bits = 16;
  s.width = 2;
  s.rows = {{0x00, 0x7C, 0x1F, 0x00}};  // 0x7C00 red, 0x001F blue
  ASSERT_EQ(Read(s), kImFileOk);
  EXPECT_EQ(result_->kind, 2);
  EXPECT_EQ(result_->red8[0][0], 255);
  EXPECT_EQ(result_->green8[0][0], 0);
  EXPECT_EQ(result_->blue8[0][1], 255);
}

struct Refused {
  const char* what;
  BmpLayout layout;
};

// The base is a good 2 x 1 grey file and every case changes one aspect of it, so a refusal can be
// put down to that change. The generic lambda copies the base first, which keeps the cases
// independent.
std::vector<Refused> RefusedCases() {
  BmpLayout base;
  base.width = 2;
  base.table = GreyTable(256);
  base.rows = {{1, 2}};
  std::vector<Refused> cases;
  auto add = [&](const char* what, auto change) {
    BmpLayout s = base;
    change(s);
    cases.push_back({what, s});
  };
  add("run-length compression", [](BmpLayout& s) { s.compression = 1; });
  add("bit fields", [](BmpLayout& s) { s.compression = 3; });
  add("bad signature", [](BmpLayout& s) { s.type = 0x4D43; });
  add("zero height", [](BmpLayout& s) { s.height = 0; });
  add("zero width", [](BmpLayout& s) { s.width = 0; });
  add("two planes", [](BmpLayout& s) { s.planes = 2; });
  add("depth 7", [](BmpLayout& s) { s.bits = 7; });
  add("depth 64", [](BmpLayout& s) { s.bits = 64; });
  // 2^60 pixels: a size computed in 32 bits would wrap to 0 and look acceptable.
  add("huge size", [](BmpLayout& s) {
    s.width = 1 << 30;
    s.height = 1 << 30;
  });
  // This height marks a top-down file, but its magnitude does not fit in an int32_t, so a plain
  // negation would overflow.
  add("most negative height", [](BmpLayout& s) { s.height = INT32_MIN; });
  add("rows missing", [](BmpLayout& s) { s.height = 50; });
  // Leaving the gap unfilled keeps the file short, so the stated offset really lies past its end.
  add("offset beyond the file", [](BmpLayout& s) {
    s.offset = 1 << 20;
    s.fill_to_offset = false;
  });
  return cases;
}

TEST_F(Bmp, BadFilesAreRefusedAsUndecodable) {
  for (const Refused& r : RefusedCases()) {
    EXPECT_EQ(Read(r.layout), kImFileCannotDecode) << r.what;
    EXPECT_FALSE(result_.valid()) << r.what;
  }
}

// Rows of 15 bytes are padded to 16, so the whole file has 54 + 3 * 16 = 102 bytes. The loop tries
// lengths 0 to 101, which means that even a file lacking just its last padding byte must be
// refused.
TEST_F(Bmp, TruncatedFilesAreRefusedAtEveryLength) {
  BmpLayout s;
  s.width = 5;
  s.height = 3;
  s.bits = 24;
  s.rows.assign(3, std::vector<uint8_t>(15, 77));
  const std::vector<uint8_t> whole = BuildBmp(s);
  for (size_t n = 0; n < whole.size(); ++n) {
    ASSERT_EQ(ReadBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n))),
              kImFileCannotDecode)
        << n;
  }
  ASSERT_EQ(ReadBytes(whole), kImFileOk);
}

TEST_F(Bmp, MissingFileCannotBeOpened) {
  EXPECT_EQ(ImReadBmp(folder_.File("none.bmp").c_str(), 0, result_.get()), kImFileCannotOpen);
}

// Ten grey pixels are padded to 12 bytes a row, giving 54 + 1024 + 24 = 1102 bytes with the pixels
// at 1078. Ten colour pixels take 30 bytes, padded to 32, giving 54 + 64 = 118 and no table.
TEST_F(Bmp, WriterSizesFollowTheRowRules) {
  OwnedArray grey(PatternArray(2, 10, 1));
  ASSERT_EQ(ImWriteBmp(path_.c_str(), *grey), kImFileOk);
  // The leading :: selects the file helper; a plain ReadBytes would name the fixture's member,
  // which decodes instead.
  std::vector<uint8_t> g = ::ReadBytes(path_);
  EXPECT_EQ(g.size(), 1102u);
  EXPECT_EQ(g[10] | g[11] << 8, 1078);
  EXPECT_EQ(g[28], 8);
  EXPECT_EQ(g[38] | g[39] << 8, 2925);
  EXPECT_EQ(g[54 + 4 * 100], 100);  // grey table entry 100
  OwnedArray rgb(PatternArray(2, 10, 2));
  ASSERT_EQ(ImWriteBmp(path_.c_str(), *rgb), kImFileOk);
  std::vector<uint8_t> c = ::ReadBytes(path_);
  EXPECT_EQ(c.size(), 118u);
  EXPECT_EQ(c[10], 54);
  EXPECT_EQ(c[28], 24);
  // First file row is the bottom row: blue, green, red.
  EXPECT_EQ(c[54], rgb->blue8[1][0]);
  EXPECT_EQ(c[56], rgb->red8[1][0]);
}

// All of these widths need row padding, from 1 byte (width 3 grey) to 2 (width 6 colour, 18 bytes
// to 20), so a writer and reader that disagreed on it would shift the later rows.
TEST_F(Bmp, WrittenArraysReadBackUnchanged) {
  for (auto [h, w, kind] : {std::tuple{2, 10, 1}, {7, 3, 1}, {5, 5, 2}, {1, 1, 2}, {3, 6, 2}}) {
    OwnedArray a(PatternArray(h, w, kind));
    ASSERT_EQ(ImWriteBmp(path_.c_str(), *a), kImFileOk);
    ASSERT_EQ(ImReadBmp(path_.c_str(), 0, result_.get()), kImFileOk);
    EXPECT_TRUE(SamePixels(*result_, *a)) << h << "x" << w << " kind " << kind;
    result_ = kImInvalidArray;
  }
}

// Kind 3 holds 16-bit samples, which the writer turns down. The second call has a writable kind,
// so there the missing directory is what fails.
TEST_F(Bmp, WriterRefusesOtherKinds) {
  OwnedArray a(PatternArray(2, 2, 3));
  EXPECT_EQ(ImWriteBmp(path_.c_str(), *a), kImFileKindNotSupported);
  EXPECT_EQ(ImWriteBmp(folder_.File("no/such/dir.bmp").c_str(), *OwnedArray(PatternArray(2, 2, 1))),
            kImFileCannotOpen);
}

}  // namespace
