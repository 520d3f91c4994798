// Damaged TIFF and JPEG files: a file cut anywhere or a stream the decoder finds corrupt is
// refused as corrupted, however much of the picture came through, and the caller's handle
// is left as it was. Sound files made by the same tools load with their pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"
#include "im_files.h"
#include "im_library.h"
#include "image_handle.h"
#include "image_test_util.h"

namespace {

void WritePnm(const std::string& path, const ImageArray& a) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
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

// Binary PGM/PPM as djpeg writes it; invalid on anything else.
ImageArray ReadPnm(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  char magic[3] = {};
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(text.c_str(), "%2s %d %d %d%n", magic, &w, &h, &max, &used) != 4 || max != 255)
    return kImInvalidArray;
  const bool colour = magic[1] == '6';
  const size_t start = static_cast<size_t>(used) + 1;
  if (bytes.size() < start + static_cast<size_t>(w) * h * (colour ? 3 : 1)) return kImInvalidArray;
  ImageArray a = ImCreateArray(h, w, colour ? 2 : 1);
  const uint8_t* p = bytes.data() + start;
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

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class DamagedFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ImInitialize("7.3.21"), 0);
    KorvaneSetInitializedFlag(1);
  }
  void TearDown() override { KorvaneSetInitializedFlag(0); }

  // Loads through the export. On failure the caller's handle must be left as it was; on
  // success the loaded pixels are kept in `loaded_`.
  int Load(const std::string& path, int format, int grey) {
    KorvaneImage* const untouched = reinterpret_cast<KorvaneImage*>(&untouched_marker_);
    KorvaneImage* h = untouched;
    const int rc = KorvaneLoadImageFormat(path.c_str(), format, grey, &h);
    if (rc != KORVANE_RETURN_OK) {
      EXPECT_EQ(h, untouched) << path << " changed the caller's handle on failure";
      return rc;
    }
    loaded_ = ImCopyArray(ImArrayValid(h->array16) ? h->array16 : h->array8);
    EXPECT_EQ(KorvaneDestroyImage(h), KORVANE_RETURN_OK);
    return rc;
  }

  TempFolder folder_;
  OwnedArray loaded_;
  int untouched_marker_ = 0;
};

// ---- TIFF ----

struct TiffSource {
  const char* name;
  const char* tiffcp;  // options of tiffcp over our own one-strip file; null: our file itself
  int32_t height, width;
  int kind;
  int tolerance;  // largest sample difference a lossy compression may make
};

const TiffSource kTiffSources[] = {
    {"one_strip.tif", nullptr, 64, 50, 2, 0},  // one strip over 8 KB, which libtiff reads in pieces
    {"strips.tif", "-c none -r 3", 29, 41, 2, 0},
    {"grey_strips.tif", "-c none -r 4", 37, 30, 1, 0},
    {"lzw.tif", "-c lzw:2 -r 5", 33, 40, 2, 0},  // LZW with the horizontal predictor
    {"grey_lzw.tif", "-c lzw -r 8", 30, 33, 1, 0},
    {"tiled.tif", "-c none -t -w 16 -l 16", 40, 48, 2, 0},
    {"tiled_lzw.tif", "-c lzw -t -w 16 -l 16", 33, 35, 1, 0},
    {"jpeg.tif", "-c jpeg:90 -r 16", 48, 40, 2, 24},  // JPEG strips, decoded by libjpeg inside libtiff
    {"grey_jpeg.tif", "-c jpeg:90 -r 8", 40, 48, 1, 12},
};

uint32_t Get(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | b.at(at + static_cast<size_t>(k));
  return v;
}

void Put(std::vector<uint8_t>* b, size_t at, uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) (*b)[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

// The same little-endian TIFF with its directory first and the strips or tiles last, as
// many writers lay files out. libtiff writes the directory after the pixels, so a cut file
// of its own would lose the directory and never get as far as the pixels.
std::vector<uint8_t> DirectoryFirst(const std::vector<uint8_t>& in) {
  static const int kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  const size_t ifd = Get(in, 4, 4), n = Get(in, ifd, 2);
  struct Entry {
    uint32_t tag, type, count;
    std::vector<uint8_t> value;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    Entry x{Get(in, e, 2), Get(in, e + 2, 2), Get(in, e + 4, 4), {}};
    const size_t bytes = static_cast<size_t>(kTypeSize[x.type < 13 ? x.type : 0]) * x.count;
    const size_t from = bytes <= 4 ? e + 8 : Get(in, e + 8, 4);
    x.value.assign(in.begin() + static_cast<long>(from), in.begin() + static_cast<long>(from + bytes));
    entries.push_back(x);
  }
  auto find = [&](uint32_t tag) -> Entry* {
    for (Entry& x : entries)
      if (x.tag == tag) return &x;
    return nullptr;
  };
  Entry* offsets = find(273) ? find(273) : find(324);
  Entry* counts = find(279) ? find(279) : find(325);
  if (!offsets || !counts) return {};
  const int os = kTypeSize[offsets->type], cs = kTypeSize[counts->type];
  std::vector<uint8_t> out(8 + 2 + 12 * n + 4, 0);
  out[0] = out[1] = 'I';
  out[2] = 42;
  Put(&out, 4, 8, 4);
  Put(&out, 8, static_cast<uint32_t>(n), 2);
  std::vector<size_t> value_at(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (entries[i].value.size() <= 4) continue;
    if (out.size() % 2) out.push_back(0);
    value_at[i] = out.size();
    out.insert(out.end(), entries[i].value.begin(), entries[i].value.end());
  }
  for (uint32_t k = 0; k < offsets->count; ++k) {
    if (out.size() % 2) out.push_back(0);
    const uint32_t from = Get(offsets->value, k * os, os), bytes = Get(counts->value, k * cs, cs);
    Put(&offsets->value, k * os, static_cast<uint32_t>(out.size()), os);
    out.insert(out.end(), in.begin() + from, in.begin() + from + bytes);
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t e = 10 + 12 * i;
    Put(&out, e, entries[i].tag, 2);
    Put(&out, e + 2, entries[i].type, 2);
    Put(&out, e + 4, entries[i].count, 4);
    if (value_at[i]) {
      Put(&out, e + 8, static_cast<uint32_t>(value_at[i]), 4);
      if (&entries[i] == offsets)  // moved after it was copied: copy it again
        std::copy(offsets->value.begin(), offsets->value.end(), out.begin() + static_cast<long>(value_at[i]));
    } else {
      std::copy(entries[i].value.begin(), entries[i].value.end(), out.begin() + static_cast<long>(e + 8));
    }
  }
  return out;
}

// Offset and length of each strip or tile of a little-endian TIFF.
std::vector<std::pair<size_t, size_t>> StripsOf(const std::vector<uint8_t>& b) {
  const size_t ifd = Get(b, 4, 4), n = Get(b, ifd, 2);
  size_t offsets = 0, counts = 0, count = 0;
  int offset_size = 4, count_size = 4;
  for (size_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const uint32_t tag = Get(b, e, 2), type = Get(b, e + 2, 2), values = Get(b, e + 4, 4);
    const int size = type == 3 ? 2 : 4;
    const size_t at = static_cast<size_t>(size) * values <= 4 ? e + 8 : Get(b, e + 8, 4);
    if (tag == 273 || tag == 324) offsets = at, offset_size = size, count = values;
    if (tag == 279 || tag == 325) counts = at, count_size = size;
  }
  std::vector<std::pair<size_t, size_t>> strips;
  for (size_t k = 0; offsets && counts && k < count; ++k)
    strips.emplace_back(Get(b, offsets + k * offset_size, offset_size), Get(b, counts + k * count_size, count_size));
  return strips;
}

class DamagedTiff : public DamagedFiles {
 protected:
  // Writes the source file and the array it holds; with `directory_first` false the file
  // keeps libtiff's own layout, directory last.
  void Make(const TiffSource& s, std::string* path, OwnedArray* pixels, bool directory_first = true) {
    *pixels = s.tolerance ? SmoothArray(s.height, s.width, s.kind == 2)
                          : PatternArray(s.height, s.width, s.kind, static_cast<uint32_t>(s.height * 7 + s.width));
    const std::string ours = folder_.File(std::string("ours_") + s.name);
    ASSERT_EQ(ImSaveArray(ours.c_str(), **pixels, nullptr), kImFileOk);
    *path = folder_.File(s.name);
    const std::string copied = folder_.File(std::string("copied_") + s.name);
    if (s.tiffcp) {
      std::string out;
      const std::string command = std::string("tiffcp ") + s.tiffcp + " " + Quote(ours) + " " + Quote(copied);
      ASSERT_TRUE(RunCommand(command + " 2>&1", &out)) << out;
    }
    const std::vector<uint8_t> written = ReadBytes(s.tiffcp ? copied : ours);
    const std::vector<uint8_t> relaid = directory_first ? DirectoryFirst(written) : written;
    ASSERT_FALSE(relaid.empty()) << s.name;
    WriteBytes(*path, relaid);
  }
  void SetUp() override {
    DamagedFiles::SetUp();
    if (!HaveProgram("tiffcp")) GTEST_SKIP() << "tiffcp not installed";
  }
};

TEST_F(DamagedTiff, SourcesLoadWithTheirPixels) {
  for (const TiffSource& s : kTiffSources) {
    std::string path;
    OwnedArray pixels;
    ASSERT_NO_FATAL_FAILURE(Make(s, &path, &pixels));
    ASSERT_EQ(Load(path, kImFormatTiff, 0), KORVANE_RETURN_OK) << s.name;
    if (s.tolerance) {
      ASSERT_EQ(loaded_->kind, s.kind) << s.name;
      EXPECT_LE(MaxDifference(*loaded_, *pixels), s.tolerance) << s.name;
    } else {
      EXPECT_TRUE(SamePixels(*loaded_, *pixels)) << s.name;
    }
  }
}

// Every length shorter than the file, from one byte short down to empty, in both layouts:
// libtiff reads the strips or tiles that are left and would hand out a picture whose other
// rows it never filled; with the directory last, a cut takes the directory's values first.
TEST_F(DamagedTiff, EveryCutIsRefused) {
  for (bool directory_first : {true, false})
    for (const TiffSource& s : kTiffSources) {
      std::string path;
      OwnedArray pixels;
      ASSERT_NO_FATAL_FAILURE(Make(s, &path, &pixels, directory_first));
      const off_t size = static_cast<off_t>(ReadBytes(path).size());
      ASSERT_GT(size, 800) << s.name;
      std::vector<off_t> accepted, other;
      for (off_t keep = size - 1; keep >= 0; --keep) {
        ASSERT_EQ(truncate(path.c_str(), keep), 0);
        const int rc = Load(path, kImFormatTiff, static_cast<int>(keep & 1));
        if (rc == KORVANE_RETURN_OK) accepted.push_back(keep);
        else if (rc != KORVANE_RETURN_FILE_CORRUPTED) other.push_back(keep);
      }
      const char* layout = directory_first ? " (directory first)" : " (directory last)";
      EXPECT_TRUE(accepted.empty()) << s.name << layout << ": " << accepted.size() << " cuts of " << size
                                    << " bytes load, the longest keeps " << (accepted.empty() ? 0 : accepted.front());
      EXPECT_TRUE(other.empty()) << s.name << layout << ": " << other.size() << " cuts give another code, first at "
                                 << (other.empty() ? 0 : other.front());
    }
}

// Codes the decoder cannot take, in the middle of each strip of an LZW and of a
// JPEG-compressed file. libtiff's JPEG codec reports libjpeg's corrupt data only as a warning
// and fills the strip in; the load is refused all the same.
TEST_F(DamagedTiff, BrokenCompressedStripsAreRefused) {
  struct Case {
    const char* source;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"lzw.tif", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // past any table LZW has built
      {"jpeg.tif", {0xFF, 0xD9}},                         // an end-of-image marker in the coded data
      {"jpeg.tif", {0xFF, 0xD4, 0x00}},                   // a restart marker where none belongs
  };
  for (const Case& c : cases) {
    const TiffSource* s = nullptr;
    for (const TiffSource& t : kTiffSources)
      if (std::string(t.name) == c.source) s = &t;
    ASSERT_NE(s, nullptr);
    std::string path;
    OwnedArray pixels;
    ASSERT_NO_FATAL_FAILURE(Make(*s, &path, &pixels));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const auto strips = StripsOf(bytes);
    ASSERT_GE(strips.size(), 3u) << c.source;
    for (const auto& [offset, length] : strips) {
      const size_t at = offset + length / 2;
      std::vector<uint8_t> damaged = bytes;
      std::copy(c.codes.begin(), c.codes.end(), damaged.begin() + static_cast<long>(at));
      const std::string name = folder_.File("broken.tif");
      WriteBytes(name, damaged);
      EXPECT_EQ(Load(name, kImFormatTiff, 0), KORVANE_RETURN_FILE_CORRUPTED) << c.source << " at " << at;
    }
  }
}

// ---- JPEG ----

// Where the coded data of a JPEG file lies: from the end of the first scan header to the
// end-of-image marker.
struct JpegLayout {
  size_t sos = 0, data_start = 0, eoi = 0;
};

JpegLayout LayoutOf(const std::vector<uint8_t>& b) {
  JpegLayout l;
  for (size_t i = 2; i + 4 < b.size();) {
    if (b[i] != 0xFF) break;
    const size_t length = static_cast<size_t>(b[i + 2]) << 8 | b[i + 3];
    if (b[i + 1] == 0xDA) {
      l.sos = i;
      l.data_start = i + 2 + length;
      break;
    }
    i += 2 + length;
  }
  if (b.size() >= 2 && b[b.size() - 2] == 0xFF && b[b.size() - 1] == 0xD9) l.eoi = b.size() - 2;
  return l;
}

struct JpegSource {
  const char* name;
  const char* cjpeg;  // options of cjpeg
  int32_t height, width;
  bool colour;
};

const JpegSource kJpegSources[] = {
    {"grey.jpg", "-quality 85", 40, 56, false},
    {"colour.jpg", "-quality 75", 32, 48, true},
    {"restarts.jpg", "-quality 90 -restart 1", 32, 40, true},
    {"progressive.jpg", "-quality 80 -progressive", 40, 40, true},
    {"optimised.jpg", "-quality 70 -optimize -sample 1x1", 24, 64, true},
    {"arithmetic.jpg", "-quality 80 -arithmetic", 32, 32, true},
};

// What djpeg makes of a file: its exit status (0 clean, 2 warnings, 1 error), its messages
// and the pixels it wrote.
struct DjpegVerdict {
  int status = -1;
  std::vector<std::string> messages;
};

class DamagedJpeg : public DamagedFiles {
 protected:
  void SetUp() override {
    DamagedFiles::SetUp();
    if (!HaveProgram("cjpeg") || !HaveProgram("djpeg")) GTEST_SKIP() << "cjpeg/djpeg not installed";
  }
  std::vector<uint8_t> Make(const JpegSource& s) {
    OwnedArray a(PatternArray(s.height, s.width, s.colour ? 2 : 1, 5));
    // Smooth it a little so that the coded blocks are not all at the largest codes.
    ImageArray smooth = SmoothArray(s.height, s.width, s.colour);
    const int64_t n = int64_t{s.height} * s.width * (s.colour ? 3 : 1);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t plane = i / (int64_t{s.height} * s.width), at = i % (int64_t{s.height} * s.width);
      uint8_t** p = plane == 0 ? a->grey8 : plane == 1 ? a->red8 : a->blue8;
      uint8_t** q = plane == 0 ? smooth.grey8 : plane == 1 ? smooth.red8 : smooth.blue8;
      p[0][at] = static_cast<uint8_t>((3 * q[0][at] + p[0][at]) / 4);
    }
    ImFreeArray(&smooth);
    const std::string pnm = folder_.File(s.colour ? "in.ppm" : "in.pgm"), jpg = folder_.File(s.name);
    WritePnm(pnm, *a);
    EXPECT_TRUE(RunCommand("cjpeg " + std::string(s.cjpeg) + " -outfile " + Quote(jpg) + " " + Quote(pnm)));
    return ReadBytes(jpg);
  }
  // Runs djpeg over every file at once; verdicts in the order of the names.
  std::vector<DjpegVerdict> Djpeg(const std::vector<std::string>& files) {
    const std::string script = folder_.File("run.sh");
    const std::string text =
        "for f in \"$@\"; do djpeg -pnm -outfile \"$f.pnm\" \"$f\" 2> \"$f.err\"; echo $? > \"$f.rc\"; done\n";
    WriteBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
    std::string command = "sh " + Quote(script);
    for (const std::string& f : files) command += " " + Quote(f);
    EXPECT_TRUE(RunCommand(command));
    std::vector<DjpegVerdict> verdicts;
    for (const std::string& f : files) {
      DjpegVerdict v;
      const std::vector<uint8_t> rc = ReadBytes(f + ".rc"), err = ReadBytes(f + ".err");
      if (!rc.empty()) v.status = rc[0] - '0';
      std::string line;
      for (uint8_t c : err) {
        if (c != '\n') {
          line += static_cast<char>(c);
        } else {
          v.messages.push_back(line);
          line.clear();
        }
      }
      verdicts.push_back(v);
    }
    return verdicts;
  }
};

TEST_F(DamagedJpeg, SourcesLoadWithDjpegsPixels) {
  for (const JpegSource& s : kJpegSources) {
    Make(s);
    const std::string path = folder_.File(s.name);
    const DjpegVerdict v = Djpeg({path})[0];
    ASSERT_EQ(v.status, 0) << s.name;
    OwnedArray theirs(ReadPnm(path + ".pnm"));
    ASSERT_EQ(Load(path, kImFormatJpeg, 0), KORVANE_RETURN_OK) << s.name;
    EXPECT_TRUE(SamePixels(*loaded_, *theirs)) << s.name;
  }
}

// Bytes of the coded data changed, removed or cut off, each file judged by djpeg: what it
// decodes without a complaint loads with its pixels, everything it reports (corrupt data, an
// early end, garbage before a marker) is refused.
TEST_F(DamagedJpeg, WhatDjpegCallsCorruptIsRefused) {
  std::vector<std::string> files;
  for (const JpegSource& s : kJpegSources) {
    const std::vector<uint8_t> good = Make(s);
    const JpegLayout l = LayoutOf(good);
    ASSERT_GT(l.data_start, 0u) << s.name;
    ASSERT_GT(l.eoi, l.data_start + 200) << s.name;
    int made = 0;
    auto put = [&](const std::vector<uint8_t>& bytes) {
      const std::string name = folder_.File(std::string(s.name) + "." + std::to_string(made++) + ".jpg");
      WriteBytes(name, bytes);
      files.push_back(name);
    };
    const size_t span = l.eoi - l.data_start, step = span / 37 + 1;
    for (size_t at = l.data_start; at < l.eoi; at += step) {
      std::vector<uint8_t> b = good;
      b[at] ^= 0x5A;
      put(b);
      b = good;
      b[at] = 0xFF;  // a marker where none belongs, or a stuffed byte lost
      put(b);
      b = good;
      b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(std::min(at + 7, l.eoi)));
      put(b);
      put(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(at)));
    }
    std::vector<uint8_t> padded = good;  // bytes between the coded data and the end marker
    padded.insert(padded.begin() + static_cast<long>(l.eoi), 5, 0x00);
    put(padded);
  }
  const std::vector<DjpegVerdict> verdicts = Djpeg(files);
  int corrupt = 0, clean = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const DjpegVerdict& v = verdicts[i];
    ASSERT_TRUE(v.status == 0 || v.status == 1 || v.status == 2) << files[i];
    const int rc = Load(files[i], kImFormatJpeg, static_cast<int>(i & 1));
    if (v.status == 0) {
      ++clean;
      ASSERT_EQ(rc, KORVANE_RETURN_OK) << files[i];
      if (i & 1) continue;  // djpeg wrote colour: compare the colour loads only
      OwnedArray theirs(ReadPnm(files[i] + ".pnm"));
      EXPECT_TRUE(SamePixels(*loaded_, *theirs)) << files[i];
    } else {
      ++corrupt;
      EXPECT_EQ(rc, KORVANE_RETURN_FILE_CORRUPTED)
          << files[i] << " (djpeg status " << v.status << ": " << (v.messages.empty() ? "" : v.messages[0]) << ")";
    }
  }
  // The damage must reach both verdicts, or the table shows nothing.
  EXPECT_GT(corrupt, 100);
  EXPECT_GT(clean, 0);
}

// The same damage in the 8-bit and the 12-bit build. Refused: a marker or an end inside the
// coded data, and bytes between the coded data and the end marker (what a changed byte that
// ends the decoding early leaves over). Accepted with the undamaged pixels: bytes between two
// header segments and an unknown JFIF revision, which leave the coded data alone.
TEST_F(DamagedFiles, BothJpegBuildsRefuseCorruptData) {
  struct Damage {
    const char* what;
    bool refused;
    std::vector<uint8_t> (*apply)(std::vector<uint8_t>, const JpegLayout&);
  };
  const Damage damages[] = {
      {"end marker halfway", true,
       [](std::vector<uint8_t> b, const JpegLayout& l) {
         const size_t at = (l.data_start + l.eoi) / 2;
         b[at] = 0xFF, b[at + 1] = 0xD9;
         return b;
       }},
      {"restart marker in a file without restarts", true,
       [](std::vector<uint8_t> b, const JpegLayout& l) {
         const size_t at = l.data_start + (l.eoi - l.data_start) / 3;
         b.insert(b.begin() + static_cast<long>(at), {0xFF, 0xD3});
         return b;
       }},
      {"a third of the data cut out", true,
       [](std::vector<uint8_t> b, const JpegLayout& l) {
         const size_t from = l.data_start + (l.eoi - l.data_start) / 3;
         b.erase(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + (l.eoi - l.data_start) / 3));
         return b;
       }},
      {"cut before the end marker", true,
       [](std::vector<uint8_t> b, const JpegLayout& l) {
         b.resize(l.eoi - 30);
         return b;
       }},
      {"bytes before the end marker", true,
       [](std::vector<uint8_t> b, const JpegLayout& l) {
         b.insert(b.begin() + static_cast<long>(l.eoi), 9, 0x00);
         return b;
       }},
      {"bytes before the scan header", false,
       [](std::vector<uint8_t> b, const JpegLayout& l) {
         b.insert(b.begin() + static_cast<long>(l.sos), {0x00, 0x17, 0x42});
         return b;
       }},
      {"JFIF revision 3.0", false,
       [](std::vector<uint8_t> b, const JpegLayout&) {
         if (b.size() > 12 && b[3] == 0xE0 && b[6] == 'J') b[11] = 3;
         return b;
       }},
  };
  for (int kind : {1, 2, 3, 4}) {
    ImageArray smooth = SmoothArray(48, 64, kind % 2 == 0);
    OwnedArray a(kind <= 2 ? smooth : ImConvertArray(smooth, kind));
    if (kind > 2) ImFreeArray(&smooth);
    const std::string good_name = folder_.File("good.jpg");
    ASSERT_EQ(ImSaveArray(good_name.c_str(), *a, nullptr), kImFileOk);
    ASSERT_EQ(Load(good_name, kImFormatJpeg, 0), KORVANE_RETURN_OK);
    OwnedArray undamaged(ImCopyArray(*loaded_));
    EXPECT_EQ(undamaged->kind, kind);
    const std::vector<uint8_t> good = ReadBytes(good_name);
    const JpegLayout l = LayoutOf(good);
    ASSERT_GT(l.eoi, l.data_start + 100);
    ASSERT_TRUE(good[3] == 0xE0 && good[6] == 'J') << "no JFIF segment first";
    for (const Damage& d : damages) {
      const std::string name = folder_.File("damaged.jpg");
      WriteBytes(name, d.apply(good, l));
      const int rc = Load(name, kImFormatJpeg, 0);
      if (d.refused) {
        EXPECT_EQ(rc, KORVANE_RETURN_FILE_CORRUPTED) << "kind " << kind << ": " << d.what;
      } else {
        ASSERT_EQ(rc, KORVANE_RETURN_OK) << "kind " << kind << ": " << d.what;
        EXPECT_TRUE(SamePixels(*loaded_, *undamaged)) << "kind " << kind << ": " << d.what;
      }
    }
  }
}

}  // namespace
