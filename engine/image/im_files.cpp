// Load and save dispatch, the file-name tests and the temporary files of the writers.
#include "im_files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../os/os.h"
#include "im_library.h"

namespace {

// Extensions match in any spelling of case: a file named "plate.Jpg" is still a JPEG.
int AnySuffix(const char* name, std::initializer_list<const char*> suffixes) {
  if (!name) return 0;
  const size_t n = std::strlen(name);
  for (const char* s : suffixes) {
    const size_t k = std::strlen(s);
    // The length test comes first, since a suffix longer than the name would put name + n - k
    // before the start of the text.
    if (k <= n && strcasecmp(name + n - k, s) == 0) return 1;
  }
  return 0;
}

// The process's file-creation mask, read without changing it (umask() would race with
// other threads creating files).
mode_t CurrentUmask() {
  // 022 stands when the status file cannot be opened or has no Umask line.
  mode_t mask = 022;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "Umask:", 6) == 0) {
        // The kernel prints the mask in octal, so the text 0022 read in base 8 is 18, the same as
        // 022.
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    std::fclose(f);
  }
  return mask;
}

}  // namespace

void ImSilenceFileLibraries() {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
}

int ImIsBmpName(const char* name) { return AnySuffix(name, {".bmp"}); }
int ImIsJpegName(const char* name) { return AnySuffix(name, {".jpg", ".jpeg", ".jif"}); }
int ImIsTiffName(const char* name) { return AnySuffix(name, {".tif", ".tiff"}); }

int ImLoadArray(const char* file_name, int grey, ImageArray* out) {
  if (!file_name || !*file_name) return kImFileNoName;
  int format = ImIsBmpName(file_name) ? kImFormatBmp
               : ImIsJpegName(file_name) ? kImFormatJpeg
               : ImIsTiffName(file_name) ? kImFormatTiff
                                         : 0;
  if (!format) return kImFileUnknownFormat;
  return ImLoadArrayFormat(file_name, format, grey, out);
}

int ImLoadArrayFormat(const char* file_name, int format, int grey, ImageArray* out) {
  if (!file_name || !*file_name) return kImFileNoName;
  if (!out) return kImFileBadArray;
  // The guard holds the mutex until the reader has returned; ImLoadArray comes through here and
  // takes no lock of its own.
  OsMutexGuard hold(&g_im_file_mutex);
  switch (format) {
    case kImFormatBmp: return ImReadBmp(file_name, grey, out);
    case kImFormatJpeg: return ImReadJpeg(file_name, grey, out);
    case kImFormatTiff: return ImReadTiff(file_name, grey, out);
    default: return kImFileUnknownFormat;
  }
}

int ImSaveArray(const char* file_name, const ImageArray& array, const char* description) {
  if (!file_name || !*file_name) return kImFileNoName;
  if (!ImArrayValid(array) || array.width < 1 || array.height < 1 || !ImKindValid(array.kind))
    return kImFileBadArray;
  if (ImKindIs8Bit(array.kind) ? !array.grey8 : !array.grey16) return kImFileBadArray;
  OsMutexGuard hold(&g_im_file_mutex);
  if (ImIsBmpName(file_name)) return ImWriteBmp(file_name, array);
  if (ImIsJpegName(file_name)) return ImWriteJpeg(file_name, array);
  if (ImIsTiffName(file_name)) return ImWriteTiff(file_name, array, description);
  return kImFileUnknownFormat;
}

ImTempFile::ImTempFile(const char* target) : target_(target) {
  const size_t n = std::strlen(target);
  // Eight bytes more hold the seven characters of the pattern and the terminating zero: "a.bmp"
  // needs 13 and becomes "a.bmp.XXXXXX". Only the pointer to the target is kept, so that text must
  // outlive this object.
  path_ = static_cast<char*>(std::malloc(n + 8));
  if (path_) {
    std::memcpy(path_, target, n);
    std::memcpy(path_ + n, ".XXXXXX", 8);
  }
}

ImTempFile::~ImTempFile() {
  // fclose also closes the descriptor beneath the stream, so closing fd_ as well would close it
  // twice.
  if (stream_) std::fclose(stream_);
  else if (fd_ >= 0) ::close(fd_);
  // Until mkstemp has succeeded path_ is only a pattern and names no file made here.
  if (path_ && !committed_ && fd_opened_) ::unlink(path_);
  std::free(path_);
}

int ImTempFile::OpenDescriptor() {
  if (!path_ || fd_opened_) return -1;
  fd_ = ::mkstemp(path_);
  if (fd_ < 0) return -1;
  // mkstemp opens the file to its owner alone; fchmod gives it the mode of an ordinary new file,
  // 0644 under mask 022.
  fd_opened_ = true;
  ::fchmod(fd_, 0666 & ~CurrentUmask());
  return fd_;
}

std::FILE* ImTempFile::OpenStream() {
  if (OpenDescriptor() < 0) return nullptr;
  stream_ = ::fdopen(fd_, "wb");
  return stream_;
}

bool ImTempFile::Commit() {
  if (!fd_opened_) return false;
  bool ok = true;
  if (stream_) {
    // Buffered bytes are flushed here, so a full disk may first show as a failed fclose; renaming
    // earlier could put a cut-off file over the target.
    ok = std::fclose(stream_) == 0;
    stream_ = nullptr;
    fd_ = -1;
  } else if (fd_ >= 0) {
    ok = ::close(fd_) == 0;
    fd_ = -1;
  }
  if (!ok) return false;
  if (std::rename(path_, target_) != 0) return false;
  committed_ = true;
  return true;
}
