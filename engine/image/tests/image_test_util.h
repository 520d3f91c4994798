// Small helpers shared by the image library tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_array.h"

// An array that frees itself.
class OwnedArray {
 public:
  // Starts with the invalid array, which the destructor also passes to ImFreeArray.
  OwnedArray() : a_(kImInvalidArray) {}
  // Takes over the array; the caller must not free it as well.
  explicit OwnedArray(ImageArray a) : a_(a) {}
  ~OwnedArray() { ImFreeArray(&a_); }
  // A copy would share the block, and both destructors would free it.
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  // Frees the held array before taking the new one, so the argument must not be the array already
  // held.
  OwnedArray& operator=(ImageArray a) {
    ImFreeArray(&a_);
    a_ = a;
    return *this;
  }
  const ImageArray& operator*() const { return a_; }
  const ImageArray* operator->() const { return &a_; }
  // Gives functions such as ImCopyArray a writable array; ownership stays here.
  ImageArray* get() { return &a_; }
  bool valid() const { return ImArrayValid(a_); }

 private:
  ImageArray a_;
};

// A grey 8-bit array from rows of values.
inline ImageArray GreyArray(const std::vector<std::vector<int>>& rows) {
  // The first row sets the width, so there must be at least one row and none may be longer than
  // the first.
  ImageArray a = ImCreateArray(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()), 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) a.grey8[r][c] = static_cast<uint8_t>(rows[r][c]);
  return a;
}

// Sets every sample of each plane to one value, cut to the sample's width. A plane is written as a
// single run from row 0, which relies on contiguous rows; size and kind must be acceptable, as the
// result is not checked.
inline ImageArray FilledArray(int32_t h, int32_t w, int kind, int value) {
  ImageArray a = ImCreateArray(h, w, kind);
  const int64_t n = int64_t{h} * w;
  // The grey table is also the green one, so colour kinds only need red and blue in addition.
  if (kind <= 2) {
    for (int64_t i = 0; i < n; ++i) a.grey8[0][i] = static_cast<uint8_t>(value);
    if (kind == 2)
      for (int64_t i = 0; i < n; ++i) a.red8[0][i] = a.blue8[0][i] = static_cast<uint8_t>(value);
  } else {
    for (int64_t i = 0; i < n; ++i) a.grey16[0][i] = static_cast<uint16_t>(value);
    if (kind % 2 == 0)
      for (int64_t i = 0; i < n; ++i) a.red16[0][i] = a.blue16[0][i] = static_cast<uint16_t>(value);
  }
  return a;
}

// Deterministic test pattern, different in each plane.
inline ImageArray PatternArray(int32_t h, int32_t w, int kind, uint32_t seed = 1) {
  ImageArray a = ImCreateArray(h, w, kind);
  const uint32_t max = kind <= 2 ? 255 : kind <= 4 ? 4095 : 65535;
  // Unsigned arithmetic wraps modulo 2^32 by definition, so one seed gives the same pattern on
  // every platform.
  uint32_t x = seed * 2654435761u + 12345;
  auto next = [&] {
    x = x * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after short periods, so eight are dropped. max +
    // 1 is a power of two, and the remainder simply keeps the low bits of the rest.
    return (x >> 8) % (max + 1);
  };
  const int64_t n = int64_t{h} * w;
  for (int64_t i = 0; i < n; ++i) {
    if (kind <= 2) {
      a.grey8[0][i] = static_cast<uint8_t>(next());
      if (kind == 2) {
        a.red8[0][i] = static_cast<uint8_t>(next());
        a.blue8[0][i] = static_cast<uint8_t>(next());
      }
    } else {
      a.grey16[0][i] = static_cast<uint16_t>(next());
      if (kind % 2 == 0) {
        a.red16[0][i] = static_cast<uint16_t>(next());
        a.blue16[0][i] = static_cast<uint16_t>(next());
      }
    }
  }
  return a;
}

// Smooth picture that survives JPEG compression closely.
inline ImageArray SmoothArray(int32_t h, int32_t w, bool colour) {
  ImageArray a = ImCreateArray(h, w, colour ? 2 : 1);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      // Green rises down the rows from 0 to 255; with three rows it is 0, 127, 255. A single row
      // divides by 1 instead of 0.
      a.grey8[r][c] = static_cast<uint8_t>((r * 255) / (h > 1 ? h - 1 : 1));
      if (colour) {
        a.red8[r][c] = static_cast<uint8_t>((c * 255) / (w > 1 ? w - 1 : 1));
        // r + c is at most h + w - 2, so blue stays below 127.
        a.blue8[r][c] = static_cast<uint8_t>(((r + c) * 127) / (h + w));
      }
    }
  return a;
}

// Compares kind and size first, so that both planes are known to have the same length before the
// byte comparison. Both arrays must be valid, because row 0 is dereferenced.
inline bool SamePixels(const ImageArray& a, const ImageArray& b) {
  if (a.kind != b.kind || a.width != b.width || a.height != b.height) return false;
  const int64_t n = int64_t{a.width} * a.height;
  auto same = [n](const void* p, const void* q, size_t bytes) { return std::memcmp(p, q, n * bytes) == 0; };
  const size_t bytes = a.kind <= 2 ? 1 : 2;
  if (a.kind <= 2) {
    if (!same(a.grey8[0], b.grey8[0], bytes)) return false;
    if (a.kind == 2) return same(a.red8[0], b.red8[0], bytes) && same(a.blue8[0], b.blue8[0], bytes);
    return true;
  }
  if (!same(a.grey16[0], b.grey16[0], bytes)) return false;
  if (a.kind % 2 == 0) return same(a.red16[0], b.red16[0], bytes) && same(a.blue16[0], b.blue16[0], bytes);
  return true;
}

// Largest absolute sample difference over every plane of two 8-bit arrays of one size and kind.
inline int MaxDifference(const ImageArray& a, const ImageArray& b) {
  const int64_t n = int64_t{a.width} * a.height;
  int worst = 0;
  auto plane = [&](uint8_t** p, uint8_t** q) {
    // Widened to int so that a difference such as 10 - 200 stays negative until abs turns it into
    // 190.
    for (int64_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int{p[0][i]} - int{q[0][i]}));
  };
  plane(a.grey8, b.grey8);
  if (a.kind == 2) {
    plane(a.red8, b.red8);
    plane(a.blue8, b.blue8);
  }
  return worst;
}

// A fresh folder under the test temporary directory, removed with its files at the end.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp requires the name to end in six X characters and replaces them in place, hence the
    // writable, NUL-terminated copy below.
    std::string pattern = testing::TempDir() + "korvane_image_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // If the folder cannot be made the path stays empty, and the destructor then removes nothing.
    path_ = mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
  }
  ~TempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  // Only builds the path; no file is created.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failed ASSERT returns from this function only; the calling test carries on unless it checks
  // for the failure.
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Runs a shell command and returns its standard output (and whether it exited with 0).
inline bool RunCommand(const std::string& command, std::string* output = nullptr) {
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // pclose waits for the command and returns its wait status, which is 0 only for a normal exit
  // with code 0.
  const int status = pclose(p);
  // The output is handed over even when the command failed, but left untouched if popen could not
  // start it.
  if (output) *output = out;
  return status == 0;
}

// The redirection keeps the shell's lookup silent, so only its exit status counts.
inline bool HaveProgram(const std::string& name) { return RunCommand("command -v " + name + " >/dev/null 2>&1"); }
