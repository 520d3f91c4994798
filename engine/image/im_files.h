// Image files: loading and saving by extension or format number (TIFF, JPEG, BMP).
#pragma once

#include <cstdint>
#include <cstdio>

#include "image_array.h"

// Result codes of the file operations.
enum ImFileCode {
  kImFileOk = 0,
  kImFileNoMemory = 2,
  kImFileCannotOpen = 3,
  kImFileCannotDecode = 4,
  kImFileNoName = 5,
  kImFileUnknownFormat = 6,
  kImFileBadArray = 9,
  kImFileJpegCompressFailed = 10,
  kImFileWriteFailed = 13,
  kImFileKindNotSupported = 14,
};

// Format numbers of ImLoadArrayFormat.
enum ImFileFormat { kImFormatBmp = 1, kImFormatTiff = 2, kImFormatJpeg = 3 };

// Largest image a file may declare (pixels); larger ones are refused as not supported
// before anything is allocated.
constexpr int64_t kImMaxFilePixels = int64_t{1} << 26;
inline bool ImFileSizeAcceptable(int64_t height, int64_t width) {
  return ImSizeAcceptable(height, width) && height * width <= kImMaxFilePixels;
}

int ImIsBmpName(const char* name);
int ImIsJpegName(const char* name);
int ImIsTiffName(const char* name);

// Loading and saving hold the image-file mutex for the whole read or write. The out array is
// set only on success.
int ImLoadArray(const char* file_name, int grey, ImageArray* out);
int ImLoadArrayFormat(const char* file_name, int format, int grey, ImageArray* out);
int ImSaveArray(const char* file_name, const ImageArray& array, const char* description);

int ImReadTiff(const char* file_name, int grey, ImageArray* out);
int ImReadJpeg(const char* file_name, int grey, ImageArray* out);
int ImReadBmp(const char* file_name, int grey, ImageArray* out);
// Writers replace the file only when the whole image was written: they write a temporary
// file beside it and rename it into place.
int ImWriteTiff(const char* file_name, const ImageArray& array, const char* description);
int ImWriteJpeg(const char* file_name, const ImageArray& array);
int ImWriteBmp(const char* file_name, const ImageArray& array);

// Stream forms of the BMP and JPEG codecs (the file forms open the file and call these).
int ImDecodeBmp(std::FILE* file, int grey, ImageArray* out);
int ImEncodeBmp(std::FILE* file, const ImageArray& array);
// One libjpeg build each: 8-bit samples (kinds 1, 2) and 12-bit samples (kinds 3, 4).
int ImDecodeJpeg8(std::FILE* file, int grey, ImageArray* out);
int ImDecodeJpeg12(std::FILE* file, int grey, ImageArray* out);
int ImEncodeJpeg8(std::FILE* file, const ImageArray& array);
int ImEncodeJpeg12(std::FILE* file, const ImageArray& array);

// A file written in place of `target` only when the writer succeeds.
class ImTempFile {
 public:
  explicit ImTempFile(const char* target);
  ~ImTempFile();  // removes the temporary file unless it was committed
  ImTempFile(const ImTempFile&) = delete;
  ImTempFile& operator=(const ImTempFile&) = delete;

  // Opens the temporary file; null (or -1) when it cannot be made.
  std::FILE* OpenStream();
  int OpenDescriptor();
  const char* path() const { return path_; }
  // Closes the stream (when OpenStream made one) and renames the file over the target;
  // false when closing or renaming failed.
  bool Commit();
  // Hands the descriptor over to a library that closes it itself.
  void ReleaseDescriptor() { fd_ = -1; }

 private:
  const char* target_;
  char* path_ = nullptr;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  bool fd_opened_ = false;
  bool committed_ = false;
};
