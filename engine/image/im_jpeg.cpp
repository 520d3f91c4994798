// JPEG files: read with the 8-bit build, and again with the 12-bit build when that fails to
// decode; written with the build of the array's sample depth.
#include "im_files.h"

int ImReadJpeg(const char* file_name, int grey, ImageArray* out) {
  std::FILE* f = std::fopen(file_name, "rb");
  if (!f) return kImFileCannotOpen;
  int rc = ImDecodeJpeg8(f, grey, out);
  std::fclose(f);
  if (rc != kImFileCannotDecode) return rc;
  f = std::fopen(file_name, "rb");
  if (!f) return kImFileCannotOpen;
  rc = ImDecodeJpeg12(f, grey, out);
  std::fclose(f);
  return rc;
}

int ImWriteJpeg(const char* file_name, const ImageArray& array) {
  const bool twelve = array.kind == 3 || array.kind == 4;
  if (!twelve && array.kind != 1 && array.kind != 2) return kImFileKindNotSupported;
  ImTempFile temp(file_name);
  std::FILE* f = temp.OpenStream();
  if (!f) return kImFileCannotOpen;
  const int rc = twelve ? ImEncodeJpeg12(f, array) : ImEncodeJpeg8(f, array);
  if (rc != kImFileOk) return rc;
  return temp.Commit() ? kImFileOk : kImFileWriteFailed;
}
