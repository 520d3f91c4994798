// libFuzzer target over the three image-file readers (BMP, JPEG with its 12-bit retry, TIFF).
// Every input is handed to each reader as a file; a reader must refuse or decode it without
// a fault, and release everything it allocated.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "im_files.h"
#include "im_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = ImInitialize("7.3.21") == 0;
  if (!initialised) return 0;
  const int fd = memfd_create("korvane-image-fuzz", 0);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int grey = static_cast<int>(size & 1);
  for (int format : {kImFormatBmp, kImFormatJpeg, kImFormatTiff}) {
    ImageArray a = kImInvalidArray;
    if (ImLoadArrayFormat(path.c_str(), format, grey, &a) == kImFileOk) {
      // A decoded array must be whole: touch its first and last samples.
      volatile int first = ImKindIs8Bit(a.kind) ? a.grey8[0][0] : a.grey16[0][0];
      volatile int last = ImKindIs8Bit(a.kind) ? a.grey8[a.height - 1][a.width - 1]
                                               : a.grey16[a.height - 1][a.width - 1];
      (void)first;
      (void)last;
    }
    ImFreeArray(&a);
  }
  close(fd);
  return 0;
}
