// Loading and saving TIFF, JPEG and BMP files, checked against independent readers and writers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "im_files.h"
#include "im_library.h"
#include "image_handle.h"
#include "image_test_util.h"

namespace {

// Fixture shared by the file tests. The temporary folder and the result array are members, so a
// test starts with fresh ones. SetUp can run before each test because initialising a library that
// is already initialised succeeds at once, and a failed start stops the test body from running.
class ImageFiles : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ImInitialize("7.3.21"), 0); }
  // Resets the result before loading, so a refused file leaves an invalid array here instead of
  // the picture from the previous call. The truncated file test checks exactly that.
  int Load(const std::string& name, int grey = 0) {
    loaded_ = kImInvalidArray;
    return ImLoadArray(name.c_str(), grey, loaded_.get());
  }
  TempFolder folder_;
  OwnedArray loaded_;
};

// ---- PNM files for the command-line tools ----

void WritePnm(const std::string& path, const ImageArray& a) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failed open returns from this helper alone, with the failure recorded; the calling test
  // carries on with its next statement.
  ASSERT_NE(f, nullptr);
  // Kind 1 gives the grey form P5 with one byte per pixel; other kinds are written as P6 with
  // three, so the caller must pass an 8-bit array. A colour picture 31 wide and 20 high starts
  // "P6", "31 20", "255".
  std::fprintf(f, "P%c\n%d %d\n255\n", a.kind == 1 ? '5' : '6', a.width, a.height);
  for (int32_t r = 0; r < a.height; ++r)
    for (int32_t c = 0; c < a.width; ++c) {
      if (a.kind == 1) {
        std::fputc(a.grey8[r][c], f);
      } else {
        std::fputc(a.red8[r][c], f);
        std::fputc(a.green8[r][c], f);
        std::fputc(a.blue8[r][c], f);
      }
    }
  std::fclose(f);
}

// Parses binary PGM/PPM (as djpeg writes it) into an array; invalid on anything else.
ImageArray ParsePnm(const std::string& bytes) {
  char magic[3] = {};
  int w = 0, h = 0, max = 0, used = 0;
  // The %n conversion stores how many characters were consumed and does not count towards the
  // result, so 4 means the magic and three numbers were read. A maximum of 255 guarantees one byte
  // per sample, which the copy loop relies on.
  if (std::sscanf(bytes.c_str(), "%2s %d %d %d%n", magic, &w, &h, &max, &used) != 4 || max != 255)
    return kImInvalidArray;
  const bool colour = magic[1] == '6';
  // Exactly one whitespace byte separates the maximum from the pixels. Skipping more would eat
  // pixels whose value happens to be 10 or 32. For "P5\n5 4\n255\n" the count is 10 and the pixels
  // start at 11.
  const size_t start = static_cast<size_t>(used) + 1;
  // Checked before the array is created, so the copy loop cannot run past the end of the string.
  // Surplus bytes after the last pixel are accepted.
  if (bytes.size() < start + static_cast<size_t>(w) * h * (colour ? 3 : 1)) return kImInvalidArray;
  ImageArray a = ImCreateArray(h, w, colour ? 2 : 1);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + start);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (colour) {
        a.red8[r][c] = *p++;
        a.green8[r][c] = *p++;
        a.blue8[r][c] = *p++;
      } else {
        a.grey8[r][c] = *p++;
      }
    }
  return a;
}

// Precision byte of the first SOF marker of a JPEG file, or -1.
int JpegPrecision(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  // Starts behind the two-byte start-of-image marker and steps from segment to segment. The loop
  // bound keeps b[i + 4], the furthest byte read below, inside the file.
  for (size_t i = 2; i + 4 < b.size();) {
    // A segment must begin with 0xFF; anything else means the walk has lost its place, and
    // guessing on could report a byte from the middle of some table.
    if (b[i] != 0xFF) return -1;
    const uint8_t marker = b[i + 1];
    // The big-endian length includes its own two bytes but not the two marker bytes, hence the
    // extra 2 in the step. FF E0 00 10 has length 16, so a segment at 2 is followed by one at 20.
    const size_t length = static_cast<size_t>(b[i + 2]) << 8 | b[i + 3];
    // The range C0 to CF holds the frame headers, except C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic coding conditioning). In a frame header the precision is the first byte after
    // the length.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return b[i + 4];
    i += 2 + length;
  }
  return -1;
}

const char* const kPython = "/usr/bin/python3";
// A failed import makes Python exit with an error, which turns into false here; its message is
// discarded so that a skipped test stays quiet.
bool HavePil() { return RunCommand(std::string(kPython) + " -c 'import PIL' 2>/dev/null"); }

TEST_F(ImageFiles, ExtensionChoosesTheFormatInAnyCase) {
  OwnedArray a(PatternArray(4, 5, 1));
  // Saving and loading go through the same name, so both directions must accept the spelling.
  for (const char* name : {"a.JPG", "b.jpeg", "c.JIF", "d.TIFF", "e.tif", "f.BMP", "g.Jpg", "h.Tif", "i.bMp"}) {
    ASSERT_EQ(ImSaveArray(folder_.File(name).c_str(), *a, nullptr), kImFileOk) << name;
    ASSERT_EQ(Load(folder_.File(name)), kImFileOk) << name;
  }
  // The first bytes prove which format was really written; a round trip alone would also pass if
  // saver and loader shared the same wrong choice. JPEG starts with 0xFF, little-endian TIFF with
  // 'I' and BMP with 'B'.
  EXPECT_EQ(ReadBytes(folder_.File("a.JPG"))[0], 0xFF);
  EXPECT_EQ(ReadBytes(folder_.File("d.TIFF"))[0], 'I');
  EXPECT_EQ(ReadBytes(folder_.File("f.BMP"))[0], 'B');
  EXPECT_EQ(ReadBytes(folder_.File("g.Jpg"))[0], 0xFF);
  // The whole extension has to match: "jpgx" begins with a known one and is still refused.
  EXPECT_EQ(ImSaveArray(folder_.File("j.jpgx").c_str(), *a, nullptr), kImFileUnknownFormat);
  EXPECT_EQ(ImSaveArray(folder_.File("k.png").c_str(), *a, nullptr), kImFileUnknownFormat);
  // No a.gif exists, yet the answer is the unknown format and not a failed open, so the extension
  // is judged before the file is touched. The missing .jpg and .tif below get past that step and
  // fail at opening.
  EXPECT_EQ(Load(folder_.File("a.gif")), kImFileUnknownFormat);
  EXPECT_EQ(Load(""), kImFileNoName);
  EXPECT_EQ(ImLoadArray(nullptr, 0, loaded_.get()), kImFileNoName);
  EXPECT_EQ(Load(folder_.File("missing.jpg")), kImFileCannotOpen);
  EXPECT_EQ(Load(folder_.File("missing.tif")), kImFileCannotOpen);
}

TEST_F(ImageFiles, ExplicitFormatIgnoresTheExtension) {
  OwnedArray a(PatternArray(3, 3, 2));
  const std::string name = folder_.File("picture.dat");
  // Writes BMP content directly, since the extension .dat names no format the saver could choose.
  ASSERT_EQ(ImWriteBmp(name.c_str(), *a), kImFileOk);
  ASSERT_EQ(ImLoadArrayFormat(name.c_str(), kImFormatBmp, 0, loaded_.get()), kImFileOk);
  EXPECT_TRUE(SamePixels(*loaded_, *a));
  OwnedArray other;
  // The file exists and opens, so asking for the wrong decoder is reported as a decoding failure.
  // A format number outside the known set, as on the next call, is a different error.
  EXPECT_EQ(ImLoadArrayFormat(name.c_str(), kImFormatJpeg, 0, other.get()), kImFileCannotDecode);
  EXPECT_EQ(ImLoadArrayFormat(name.c_str(), 4, 0, other.get()), kImFileUnknownFormat);
}

TEST_F(ImageFiles, SaveRefusesInvalidArraysAndUnsupportedKinds) {
  EXPECT_EQ(ImSaveArray(folder_.File("x.bmp").c_str(), kImInvalidArray, nullptr), kImFileBadArray);
  // Both arguments are bad here; the empty name is the one reported, which fixes the order of the
  // checks.
  EXPECT_EQ(ImSaveArray("", kImInvalidArray, nullptr), kImFileNoName);
  OwnedArray twelve(PatternArray(4, 4, 3));
  // Kind 3 holds twelve-bit grey samples. BMP and TIFF saving refuse it, while JPEG saving takes
  // it, as the twelve-bit tests show.
  EXPECT_EQ(ImSaveArray(folder_.File("x.bmp").c_str(), *twelve, nullptr), kImFileKindNotSupported);
  EXPECT_EQ(ImSaveArray(folder_.File("x.tif").c_str(), *twelve, nullptr), kImFileKindNotSupported);
  OwnedArray sixteen(PatternArray(4, 4, 5));
  EXPECT_EQ(ImSaveArray(folder_.File("x.jpg").c_str(), *sixteen, nullptr), kImFileKindNotSupported);
  // A twelve-bit array is acceptable for JPEG, so the missing folder is the one thing left that
  // can make this save fail.
  EXPECT_EQ(ImSaveArray(folder_.File("no/dir/x.jpg").c_str(), *twelve, nullptr), kImFileCannotOpen);
}

TEST_F(ImageFiles, TiffRoundTripsExactlyWithTheWrittenTags) {
  for (int kind : {1, 2}) {
    OwnedArray a(PatternArray(6, 9, kind));
    // Both kinds use the same name, so the second pass also covers saving over an existing file.
    const std::string name = folder_.File("t.tif");
    ASSERT_EQ(ImSaveArray(name.c_str(), *a, "test picture"), kImFileOk);
    ASSERT_EQ(Load(name), kImFileOk);
    EXPECT_TRUE(SamePixels(*loaded_, *a));
    // Without tiffinfo the pixel round trip above still counts; just the tag checks are left out.
    if (!HaveProgram("tiffinfo")) continue;
    std::string info;
    ASSERT_TRUE(RunCommand("tiffinfo '" + name + "' 2>&1", &info)) << info;
    // PatternArray takes the height first, so (6, 9) must come out as width 9 and length 6;
    // swapped dimensions would show up here.
    EXPECT_NE(info.find("Image Width: 9 Image Length: 6"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos);
    EXPECT_NE(info.find("Resolution: 1200, 1200 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find(kind == 1 ? "min-is-black" : "RGB color"), std::string::npos) << info;
    EXPECT_NE(info.find("test picture"), std::string::npos);
    // Rows per strip equals the image height, so the whole picture is stored as a single strip.
    EXPECT_NE(info.find("Rows/Strip: 6"), std::string::npos);
  }
}

TEST_F(ImageFiles, TiffColourWithGreyFlagGivesWeightedGrey) {
  OwnedArray a(ImCreateArray(1, 2, 2));
  a->red8[0][0] = 255, a->green8[0][0] = 0, a->blue8[0][0] = 0;
  a->red8[0][1] = 0, a->green8[0][1] = 0, a->blue8[0][1] = 255;
  const std::string name = folder_.File("c.tif");
  ASSERT_EQ(ImSaveArray(name.c_str(), *a, nullptr), kImFileOk);
  ASSERT_EQ(Load(name, 1), kImFileOk);
  EXPECT_EQ(loaded_->kind, 1);
  // The usual luminance weights give 0.299 * 255 = 76.2 for pure red and 0.114 * 255 = 29.1 for
  // pure blue. A plain average would give 85 for both, so these two pixels tell the methods apart.
  EXPECT_EQ(loaded_->grey8[0][0], 76);
  EXPECT_EQ(loaded_->grey8[0][1], 29);
}

TEST_F(ImageFiles, JpegLoadsWhatDjpegDecodes) {
  if (!HaveProgram("djpeg")) GTEST_SKIP() << "djpeg not installed";
  // Widths below, at and past the sixteen pixels a colour row is split by at a time; quality
  // 75 on a smooth picture, which loses more where few blocks hold it.
  struct Size {
    int height, width, loss;
  };
  for (Size size : {Size{33, 47, 12}, Size{9, 16, 32}, Size{7, 15, 32}, Size{5, 70, 32}}) {
    for (bool colour : {false, true}) {
      OwnedArray a(SmoothArray(size.height, size.width, colour));
      const std::string name = folder_.File("smooth.jpg");
      ASSERT_EQ(ImSaveArray(name.c_str(), *a, nullptr), kImFileOk);
      ASSERT_EQ(JpegPrecision(name), 8);
      std::string pnm;
      // Without an output option djpeg writes to standard output, which RunCommand collects in the
      // string.
      ASSERT_TRUE(RunCommand("djpeg -pnm '" + name + "'", &pnm));
      OwnedArray theirs(ParsePnm(pnm));
      ASSERT_TRUE(theirs.valid());
      ASSERT_EQ(Load(name), kImFileOk);
      // Two separate demands: the decoded pixels must equal djpeg's exactly, while the distance to
      // the source picture is merely bounded, because the encoding itself loses detail.
      EXPECT_TRUE(SamePixels(*loaded_, *theirs)) << "colour " << colour << " width " << size.width;
      EXPECT_LE(MaxDifference(*loaded_, *a), size.loss);
    }
  }
}

TEST_F(ImageFiles, CjpegFilesLoadWithTheirPixels) {
  if (!HaveProgram("cjpeg") || !HaveProgram("djpeg")) GTEST_SKIP() << "cjpeg/djpeg not installed";
  for (bool colour : {false, true}) {
    OwnedArray a(SmoothArray(20, 31, colour));
    // The input for cjpeg comes from WritePnm, so the JPEG is made without the library's own
    // encoder and the loader is tested on a foreign file.
    const std::string pnm = folder_.File(colour ? "in.ppm" : "in.pgm"), jpg = folder_.File("cjpeg.jpg");
    WritePnm(pnm, *a);
    ASSERT_TRUE(RunCommand("cjpeg -quality 90 -outfile '" + jpg + "' '" + pnm + "'"));
    std::string decoded;
    ASSERT_TRUE(RunCommand("djpeg -pnm '" + jpg + "'", &decoded));
    OwnedArray theirs(ParsePnm(decoded));
    ASSERT_EQ(Load(jpg), kImFileOk);
    // Compared with djpeg's output and not with the source array, as quality 90 is lossy and the
    // source would not match exactly.
    EXPECT_TRUE(SamePixels(*loaded_, *theirs));
  }
}

TEST_F(ImageFiles, ColourJpegWithGreyFlagUsesTheDecodersGrey) {
  if (!HaveProgram("djpeg")) GTEST_SKIP() << "djpeg not installed";
  OwnedArray a(SmoothArray(16, 16, true));
  const std::string name = folder_.File("colour.jpg");
  ASSERT_EQ(ImSaveArray(name.c_str(), *a, nullptr), kImFileOk);
  std::string pnm;
  // The reference is djpeg's own grey output. A JPEG normally stores luminance as a separate
  // channel, so grey taken from it can differ by rounding from grey computed out of decoded red,
  // green and blue.
  ASSERT_TRUE(RunCommand("djpeg -grayscale -pnm '" + name + "'", &pnm));
  OwnedArray theirs(ParsePnm(pnm));
  ASSERT_EQ(Load(name, 1), kImFileOk);
  EXPECT_EQ(loaded_->kind, 1);
  EXPECT_TRUE(SamePixels(*loaded_, *theirs));
}

TEST_F(ImageFiles, TwelveBitJpegLoadsAsTwelveBitAndSavesBackAsTwelveBit) {
  for (int kind : {3, 4}) {
    // The picture is built with 8-bit samples and then converted to twelve bits; the converted
    // array is separate, so the 8-bit one is freed here by hand.
    ImageArray smooth = SmoothArray(24, 40, kind == 4);
    OwnedArray a(ImConvertArray(smooth, kind));
    ImFreeArray(&smooth);
    const std::string name = folder_.File("deep.jpg"), again = folder_.File("again.JPEG");
    ASSERT_EQ(ImSaveArray(name.c_str(), *a, nullptr), kImFileOk);
    EXPECT_EQ(JpegPrecision(name), 12);
    ASSERT_EQ(Load(name), kImFileOk);
    EXPECT_EQ(loaded_->kind, kind);
    int worst = 0;
    // Walks all 960 samples through the first row pointer, which works because the rows of a plane
    // lie one after the other in memory. Rows with padding between them would break this loop.
    for (int64_t i = 0; i < 24 * 40; ++i) worst = std::max(worst, std::abs(loaded_->grey16[0][i] - a->grey16[0][i]));
    // One 8-bit step is 16 twelve-bit steps, so 12 * 16 = 192 allows the same relative loss as the
    // bound of 12 in the 8-bit test.
    EXPECT_LE(worst, 12 * 16);
    // Saves the loaded array and not the original, so the depth has to survive in the array that
    // the loader produced.
    ASSERT_EQ(ImSaveArray(again.c_str(), *loaded_, nullptr), kImFileOk);
    EXPECT_EQ(JpegPrecision(again), 12);
  }
}

TEST_F(ImageFiles, TwelveBitJpegThroughTheExports) {
  // The exported calls run with this flag set to 1; the last statement of the test puts it back to
  // 0, since the flag outlives the test.
  KorvaneSetInitializedFlag(1);
  // The inner OwnedArray is a temporary that lives until the end of the full statement, so the
  // source is still there while it is converted and is released right after.
  OwnedArray a(ImConvertArray(*OwnedArray(SmoothArray(10, 12, false)), 3));
  const std::string name = folder_.File("deep.jpg"), again = folder_.File("again.jpg");
  ASSERT_EQ(ImSaveArray(name.c_str(), *a, nullptr), kImFileOk);
  KorvaneImage* h = nullptr;
  ASSERT_EQ(KorvaneLoadImage(name.c_str(), 0, &h), KORVANE_RETURN_OK);
  int32_t height, width, colour, depth;
  ASSERT_EQ(KorvaneGetImageInfo(h, &height, &width, &colour, &depth), KORVANE_RETURN_OK);
  EXPECT_EQ(depth, 12);
  EXPECT_EQ(colour, 0);
  EXPECT_EQ(KorvaneSaveImage(again.c_str(), h), KORVANE_RETURN_OK);
  EXPECT_EQ(JpegPrecision(again), 12);
  // The handle still holds twelve-bit samples, which BMP cannot take. The kind error of the inner
  // save appears at this level as a general save error.
  EXPECT_EQ(KorvaneSaveImage(folder_.File("again.bmp").c_str(), h), KORVANE_RETURN_FILE_SAVE_ERROR);
  EXPECT_EQ(KorvaneDestroyImage(h), KORVANE_RETURN_OK);
  KorvaneImage* none = nullptr;
  EXPECT_EQ(KorvaneLoadImageFormat(name.c_str(), 4, 0, &none), KORVANE_RETURN_FILE_FORMAT_NOT_SUPPORTED);
  // This file does not exist; the unsupported format is reported first, in the same order as in
  // the inner loader.
  EXPECT_EQ(KorvaneLoadImage(folder_.File("x.png").c_str(), 0, &none), KORVANE_RETURN_FILE_FORMAT_NOT_SUPPORTED);
  EXPECT_EQ(KorvaneLoadImage("", 0, &none), KORVANE_RETURN_ILLEGAL_FILENAME);
  EXPECT_EQ(KorvaneLoadImage(folder_.File("none.bmp").c_str(), 0, &none), KORVANE_RETURN_CANNOT_OPEN_FILE);
  // The bytes start like a little-endian TIFF, but the header needs eight bytes and the file ends
  // after six, inside the offset of the first directory. The file therefore opens and then fails
  // as corrupt.
  WriteBytes(folder_.File("junk.tif"), {'I', 'I', 42, 0, 1, 2});
  EXPECT_EQ(KorvaneLoadImage(folder_.File("junk.tif").c_str(), 0, &none), KORVANE_RETURN_FILE_CORRUPTED);
  KorvaneSetInitializedFlag(0);
}

TEST_F(ImageFiles, TruncatedJpegIsRefusedNotPadded) {
  OwnedArray a(PatternArray(64, 64, 2));
  const std::string name = folder_.File("whole.jpg"), cut = folder_.File("cut.jpg");
  ASSERT_EQ(ImSaveArray(name.c_str(), *a, nullptr), kImFileOk);
  std::vector<uint8_t> bytes = ReadBytes(name);
  // The cuts fall at half the file, 40 bytes before the end, after 200 bytes and right behind the
  // start marker. The second is the subtle one: nearly the whole picture is present, and JPEG
  // decoders commonly fill in such a missing tail with a mere warning.
  for (size_t keep : {bytes.size() / 2, bytes.size() - 40, size_t{200}, size_t{2}}) {
    WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
    EXPECT_EQ(Load(cut), kImFileCannotDecode) << keep;
    EXPECT_FALSE(loaded_.valid());
  }
}

TEST_F(ImageFiles, PilReadsOurBmpFilesWithTheSamePixels) {
  if (!HavePil()) GTEST_SKIP() << "python3-pil not installed";
  for (int kind : {1, 2}) {
    OwnedArray a(PatternArray(5, 7, kind));
    const std::string bmp = folder_.File("ours.bmp"), pnm = folder_.File("pil.pnm");
    ASSERT_EQ(ImSaveArray(bmp.c_str(), *a, nullptr), kImFileOk);
    // The mode is printed before the conversion, so a grey file that PIL took for a palette or
    // colour picture would fail even if its converted pixels matched. The Python code uses single
    // quotes throughout because the shell command wraps it in double quotes.
    const std::string script = "from PIL import Image; im = Image.open('" + bmp + "'); im.load(); print(im.mode); im.convert('" +
                               (kind == 1 ? "L" : "RGB") + "').save('" + pnm + "')";
    std::string out;
    ASSERT_TRUE(RunCommand(std::string(kPython) + " -c \"" + script + "\"", &out)) << out;
    EXPECT_EQ(out, kind == 1 ? "L\n" : "RGB\n");
    OwnedArray theirs(ParsePnm([&] {
      auto b = ReadBytes(pnm);
      return std::string(b.begin(), b.end());
    }()));
    EXPECT_TRUE(SamePixels(*theirs, *a));
  }
}

TEST_F(ImageFiles, PilWrittenFilesLoadWithTheirPixels) {
  if (!HavePil()) GTEST_SKIP() << "python3-pil not installed";
  // Each PIL picture is written in a file format and as PNM for comparison.
  struct Case {
    const char* file;
    const char* make;  // Python expression of the picture `im` from the grey ramp `g`
    const char* save_args;
    int kind;
  };
  // The last column picks the mode of the reference picture: 1 for grey, 2 for colour. A one-bit
  // picture and a palette of greys are therefore expected as plain grey, and a colour palette as
  // full colour.
  const Case cases[] = {
      {"l.bmp", "g", "", 1},
      {"rgb.bmp", "Image.merge('RGB', (g, g.transpose(Image.FLIP_LEFT_RIGHT), g.rotate(90)))", "", 2},
      {"one.bmp", "g.convert('1')", "", 1},
      {"pal.bmp", "Image.merge('RGB', (g, g.rotate(90), g.rotate(180))).quantize(7)", "", 2},
      {"lzw.tif", "Image.merge('RGB', (g, g.rotate(180), g))", ", compression='tiff_lzw'", 2},
      {"l.tif", "g", ", compression='tiff_adobe_deflate'", 1},
      {"pal.tif", "Image.merge('RGB', (g, g.rotate(90), g.rotate(180))).quantize(5)", "", 2},
      {"grey_pal.bmp", "g.convert('RGB').quantize(6)", "", 1},
      {"q.jpg", "g", ", quality=85", 1},
  };
  for (const Case& c : cases) {
    const std::string file = folder_.File(c.file), pnm = folder_.File("ref.pnm");
    // The reference is read back from the saved file and not taken from `im`, so a lossy format
    // affects both sides equally. The width of 37 also makes BMP row padding matter: a colour row
    // has 111 bytes and is stored as 112.
    const std::string script = std::string("from PIL import Image\n") +
                               "g = Image.linear_gradient('L').resize((37, 21)).rotate(30)\n" + "im = " + c.make + "\n" +
                               "im.save('" + file + "'" + c.save_args + ")\n" + "Image.open('" + file + "').convert('" +
                               (c.kind == 1 ? "L" : "RGB") + "').save('" + pnm + "')\n";
    const std::string script_file = folder_.File("make.py");
    // The script goes through a file because it contains quotes and line breaks that would need
    // escaping on a command line.
    WriteBytes(script_file, std::vector<uint8_t>(script.begin(), script.end()));
    std::string out;
    ASSERT_TRUE(RunCommand(std::string(kPython) + " '" + script_file + "' 2>&1", &out)) << c.file << ": " << out;
    const auto bytes = ReadBytes(pnm);
    OwnedArray theirs(ParsePnm(std::string(bytes.begin(), bytes.end())));
    ASSERT_TRUE(theirs.valid()) << c.file;
    ASSERT_EQ(Load(file), kImFileOk) << c.file;
    if (std::string(c.file) == "q.jpg") {
      EXPECT_LE(MaxDifference(*loaded_, *theirs), 1) << c.file;  // PIL's own decoder settings
      continue;
    }
    EXPECT_TRUE(SamePixels(*loaded_, *theirs)) << c.file;
  }
}

TEST_F(ImageFiles, FailedSaveLeavesThePreviousFileInPlace) {
  const std::string name = folder_.File("keep.bmp");
  OwnedArray small(PatternArray(4, 4, 1));
  ASSERT_EQ(ImSaveArray(name.c_str(), *small, nullptr), kImFileOk);
  const std::vector<uint8_t> before = ReadBytes(name);
  for (const char* ext : {".bmp", ".tif", ".jpg"}) {
    const std::string target = folder_.File(std::string("keep") + ext);
    if (std::string(ext) != ".bmp") {
      ASSERT_EQ(ImSaveArray(target.c_str(), *small, nullptr), kImFileOk);
    }
    // Taken just before the attempt, as the exact bytes the target must still have afterwards.
    const std::vector<uint8_t> old = ReadBytes(target);
    // The size limit applies to a whole process and a lowered hard limit normally cannot be raised
    // again, so the failing save runs in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Files may grow to 2000 bytes only: the big picture cannot be written.
      signal(SIGXFSZ, SIG_IGN);
      // The signal must be ignored before this point: by default, exceeding the limit kills the
      // process, whereas now the write returns an error that the save can report. The picture has
      // 200 * 200 * 3 = 120000 bytes of samples.
      rlimit limit{2000, 2000};
      setrlimit(RLIMIT_FSIZE, &limit);
      ImageArray big = PatternArray(200, 200, 2);
      const int rc = ImSaveArray(target.c_str(), big, nullptr);
      // Leaves without running the destructors and test runner code inherited from the parent,
      // which could remove the folder both share. The exit code is 0 when the save failed as
      // expected.
      _exit(rc == kImFileOk ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed or was killed by a signal does not count as exited, so it fails here
    // and is not mistaken for a refused save.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ext;
    EXPECT_EQ(ReadBytes(target), old) << ext;
  }
  EXPECT_EQ(ReadBytes(name), before);
  // Nothing but the three kept files is left in the folder.
  int entries = 0;
  // Names starting with a dot are not counted, which leaves out "." and "..". A temporary file
  // left behind under an ordinary name would raise the count above three.
  if (DIR* d = opendir(folder_.path().c_str())) {
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
  }
  EXPECT_EQ(entries, 3);
}

TEST_F(ImageFiles, SeveralThreadsLoadAtOnce) {
  OwnedArray grey(PatternArray(40, 50, 1)), colour(SmoothArray(30, 30, true));
  const std::string names[3] = {folder_.File("a.bmp"), folder_.File("b.tif"), folder_.File("c.jpg")};
  ASSERT_EQ(ImSaveArray(names[0].c_str(), *grey, nullptr), kImFileOk);
  ASSERT_EQ(ImSaveArray(names[1].c_str(), *colour, nullptr), kImFileOk);
  ASSERT_EQ(ImSaveArray(names[2].c_str(), *colour, nullptr), kImFileOk);
  // Loaded on one thread before the others start, and then read without being changed, so the
  // threads can share these arrays without a lock.
  OwnedArray reference[3];
  for (int k = 0; k < 3; ++k) ASSERT_EQ(ImLoadArray(names[k].c_str(), 0, reference[k].get()), kImFileOk);
  // One slot per thread: each thread writes to its own, and the totals are read after the joins,
  // so no lock is needed.
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        // Shifts the file by thread and round, so neighbouring threads use different decoders at
        // the same moment: in round 0, thread 0 reads the BMP, thread 1 the TIFF and thread 2 the
        // JPEG.
        const int k = (t + round) % 3;
        ImageArray a = kImInvalidArray;
        if (ImLoadArray(names[k].c_str(), 0, &a) != kImFileOk || !SamePixels(a, *reference[k])) ++failures[t];
        ImFreeArray(&a);
        // Rounds 0, 3, 6 and 9 also save, mixing writes with the loads of other threads. The
        // thread number in the name keeps two threads from writing the same file.
        if (round % 3 == 0) {
          const std::string mine = folder_.File("t" + std::to_string(t) + ".bmp");
          if (ImSaveArray(mine.c_str(), *grey, nullptr) != kImFileOk) ++failures[t];
        }
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST_F(ImageFiles, HostileCorpusIsRefusedAsCorrupt) {
  KorvaneSetInitializedFlag(1);
  DIR* d = opendir(KORVANE_IMAGE_CORPUS_DIR);
  ASSERT_NE(d, nullptr);
  int files = 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Leaves out hidden entries, names without a dot and Python scripts, which are not pictures.
    // For "make.py" the last ".py" is at 4, which equals 7 - 3.
    if (name[0] == '.' || name.find('.') == std::string::npos || name.rfind(".py") == name.size() - 3) continue;
    ++files;
    KorvaneImage* h = reinterpret_cast<KorvaneImage*>(&h);
    // Both flag values are tried, since asking for grey can take another path through a decoder.
    for (int grey : {0, 1}) {
      EXPECT_EQ(KorvaneLoadImage((std::string(KORVANE_IMAGE_CORPUS_DIR) + "/" + name).c_str(), grey, &h),
                KORVANE_RETURN_FILE_CORRUPTED)
          << name;
    }
  }
  closedir(d);
  // An empty or nearly empty folder would otherwise pass without testing anything.
  EXPECT_GT(files, 10);
  KorvaneSetInitializedFlag(0);
}

TEST(ImageLibrary, StartUpAcceptsTheSameMajorAndMinorOnly) {
  // Must come first: earlier tests may have left the library initialised, and in that state a
  // wrong version is accepted, as the "junk" call below shows.
  ImFinalize();
  // "7.3" lacks the third part, and "7.30.1" shows that the minor number is compared as a whole
  // and not as a prefix. The build number is free, so 7.3.99 starts the library.
  for (const char* refused : {"7.3", "7.4.1", "7.30.1", "", "8.3.21"}) EXPECT_EQ(ImInitialize(refused), 1) << refused;
  EXPECT_EQ(ImInitialize(nullptr), 1);
  EXPECT_EQ(ImInitialize("7.3.99"), 0);
  EXPECT_EQ(ImInitialize("junk"), 0);  // already initialised: success at once
  const char *major, *minor, *build, *name;
  // This call also fills the four pointers, so it has to come before the checks of name and build.
  EXPECT_STREQ(ImGetVersion(&major, &minor, &build, &name), "7.3.21 (built on Apr  9 2009 10:50:19)");
  EXPECT_STREQ(name, "image library");
  EXPECT_STREQ(build, "21");
}

}  // namespace
