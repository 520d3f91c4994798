// The image exports: make, inspect, copy out and destroy KorvaneImage handles.
#include <cstdlib>

#include "frame.h"
#include "im_bitmap.h"
#include "im_files.h"
#include "im_resample.h"
#include "image_handle.h"

namespace {

constexpr int kLevel = 4;

// Codes without a case of their own are reported as a corrupted file.
KorvaneReturnCode LoadCode(int rc) {
  switch (rc) {
    case kImFileOk: return KORVANE_RETURN_OK;
    case kImFileNoMemory: return KORVANE_RETURN_OUT_OF_MEMORY;
    case kImFileCannotOpen: return KORVANE_RETURN_CANNOT_OPEN_FILE;
    case kImFileNoName: return KORVANE_RETURN_ILLEGAL_FILENAME;
    case kImFileUnknownFormat: return KORVANE_RETURN_FILE_FORMAT_NOT_SUPPORTED;
    default: return KORVANE_RETURN_FILE_CORRUPTED;
  }
}

// There is no case for running out of memory here, so that code, like the other unlisted ones,
// comes out as a save error.
KorvaneReturnCode SaveCode(int rc) {
  switch (rc) {
    case kImFileOk: return KORVANE_RETURN_OK;
    case kImFileCannotOpen: return KORVANE_RETURN_CANNOT_OPEN_FILE;
    case kImFileNoName: return KORVANE_RETURN_ILLEGAL_FILENAME;
    case kImFileUnknownFormat: return KORVANE_RETURN_FILE_FORMAT_NOT_SUPPORTED;
    default: return KORVANE_RETURN_FILE_SAVE_ERROR;
  }
}

// Hands a new handle out, or reports that it could not be made.
KorvaneReturnCode HandOut(KorvaneImage* made, KorvaneImage** out, const char* name) {
  *out = made;
  // A null handle is reported as out of memory whatever made it null, including a refused size.
  // The callers must have checked out already, since it is written even on failure.
  return KorvaneLeave(0, made ? KORVANE_RETURN_OK : KORVANE_RETURN_OUT_OF_MEMORY, name, kLevel);
}

// A handle over a loaded array: kinds 1 and 2 are the 8-bit image, kinds 3 to 6 the 16-bit one.
KorvaneImage* HandleFromLoaded(ImageArray loaded) {
  if (ImKindIs8Bit(loaded.kind)) return ImNewImageHandle(loaded, kImInvalidArray);
  return ImNewImageHandle(kImInvalidArray, loaded);
}

KorvaneReturnCode Load(const char* name, const char* file_name, int format, int32_t grey, KorvaneImage** out) {
  // Checked before the file is read, so that no array is loaded without a place to hand it to.
  if (!out) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, name, kLevel);
  ImageArray loaded = kImInvalidArray;
  // Format 0 means that the caller named no format, and the load goes through ImLoadArray instead.
  const int rc = format ? ImLoadArrayFormat(file_name, format, grey, &loaded) : ImLoadArray(file_name, grey, &loaded);
  // A failed load leaves *out as the caller had it; only HandOut writes it.
  if (rc != kImFileOk) return KorvaneLeave(0, LoadCode(rc), name, kLevel);
  return HandOut(HandleFromLoaded(loaded), out, name);
}

// Row tables into caller memory: one table per plane, planes one after another, the green
// table first (it doubles as the grey table and heads the allocation).
template <class T>
T** ShadowTables(T* pixels, int64_t height, int64_t width, bool colour) {
  const int64_t planes = colour ? 3 : 1;
  T** tables = static_cast<T**>(std::malloc(sizeof(T*) * static_cast<size_t>(planes * height)));
  if (!tables) return nullptr;
  static constexpr int kPlaneOfTable[3] = {1, 0, 2};  // green, red, blue
  for (int64_t t = 0; t < planes; ++t) {
    // Caller memory holds red, green, blue, but the tables go green, red, blue. For a colour image
    // of height 2 and width 3, the green rows start at samples 6 and 9, the red rows at 0 and 3,
    // and the blue rows at 12 and 15.
    const int64_t plane = colour ? kPlaneOfTable[t] : 0;
    for (int64_t r = 0; r < height; ++r) tables[t * height + r] = pixels + (plane * height + r) * width;
  }
  return tables;
}

// An array of kind 1 or 2 (bytes) or 3 or 4 (words) over caller memory; invalid when its
// row tables cannot be allocated.
template <class T>
ImageArray ShadowArray(T* pixels, int32_t height, int32_t width, bool colour) {
  T** tables = ShadowTables(pixels, height, width, colour);
  if (!tables) return kImInvalidArray;
  // The block stays null, which marks the pixels as the caller's, so ImFreeArray will not free
  // them. The row tables are a separate allocation, reached through the grey table.
  ImageArray a = kImInvalidArray;
  a.width = width;
  a.height = height;
  const int64_t h = height;
  if constexpr (sizeof(T) == 1) {
    a.kind = colour ? 2 : 1;
    a.grey8 = tables;
    if (colour) {
      a.green8 = tables;
      a.red8 = tables + h;
      a.blue8 = tables + 2 * h;
    }
  } else {
    // Words are always taken as 12-bit samples; kinds 5 and 6 are not produced here.
    a.kind = colour ? 4 : 3;
    a.grey16 = tables;
    if (colour) {
      a.green16 = tables;
      a.red16 = tables + h;
      a.blue16 = tables + 2 * h;
    }
  }
  return a;
}

}  // namespace

extern "C" KORVANE_API KorvaneReturnCode KorvaneCreateImage(const void* pixels, int32_t height, int32_t width,
                                                            int32_t layout, int32_t grey, KorvaneImage** image) {
  static const char* const kName = "KorvaneCreateImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (height < 1 || width < 1) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName, kLevel);
  if (!pixels) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_DATA, kName, kLevel);
  if (layout < 1 || layout > 8) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_DATA_FORMAT, kName, kLevel);
  if (!image) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  // The pixels are read by the import under the given layout, and the kind of the array that comes
  // back decides which side of the handle it fills.
  ImageArray a = ImImportPixels(pixels, height, width, layout, grey);
  KorvaneImage* made = nullptr;
  // Exactly one of the two arguments is a real array. If the import failed, made stays null and
  // HandOut reports it.
  if (ImArrayValid(a)) made = ImKindIs8Bit(a.kind) ? ImNewImageHandle(a, kImInvalidArray) : ImNewImageHandle(kImInvalidArray, a);
  return HandOut(made, image, kName);
}

// Wraps the caller's pixels without copying them, so that memory must stay in place for as long as
// the handle is used. Layouts 1 and 2 are grey and colour bytes, 4 and 5 grey and colour words.
extern "C" KORVANE_API KorvaneReturnCode KorvaneShadowImage(void* pixels, int32_t height, int32_t width,
                                                            int32_t layout, KorvaneImage** image) {
  static const char* const kName = "KorvaneShadowImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (height < 1 || width < 1) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName, kLevel);
  if (!pixels) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_DATA, kName, kLevel);
  if (layout != 1 && layout != 2 && layout != 4 && layout != 5)
    return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_DATA_FORMAT, kName, kLevel);
  if (!image) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  // The size is checked before anything is allocated, and a refused size takes the same path as a
  // handle that could not be allocated.
  KorvaneImage* h = ImSizeAcceptable(height, width) ? ImAllocImageHandle() : nullptr;
  if (!h) return HandOut(nullptr, image, kName);
  const bool colour = layout == 2 || layout == 5;
  bool ok;
  if (layout <= 2) {
    h->array8 = ShadowArray(static_cast<uint8_t*>(pixels), height, width, colour);
    ok = ImArrayValid(h->array8);
  } else {
    h->array16 = ShadowArray(static_cast<uint16_t*>(pixels), height, width, colour);
    // The assignment inside the condition is intended: ok records whether the row tables were
    // made, and the 8-bit array is derived only then.
    if ((ok = ImArrayValid(h->array16))) {
      // This is a converted snapshot in a block of its own. Later changes to the caller's words
      // show in array16 but not in array8.
      h->array8 = ImConvertTo8Bit(h->array16);
      // Marks array8 as belonging to the handle, because unlike array16 it does not lie over
      // caller memory.
      h->ownsArray8 = 1;
      ok = ImArrayValid(h->array8);
    }
  }
  if (!ok) {
    // The handle may be half built here, with one array set and the other still invalid, so it is
    // released as a whole.
    ImFreeImageHandle(h);
    h = nullptr;
  }
  return HandOut(h, image, kName);
}

// The second parameter is never read. The array made from the bitmap goes into the 8-bit side
// without a look at its kind, so ImBitmapToArray has to give kind 1 or 2.
extern "C" KORVANE_API KorvaneReturnCode KorvaneBitmapToImage(KorvaneBitmapHandle bitmap, void* unused,
                                                              KorvaneImage** image) {
  static const char* const kName = "KorvaneBitmapToImage";
  if (!KorvaneIsInitialized()) return KorvaneLeave(0, KORVANE_RETURN_LIB_NOT_INITIALIZED, kName, 1);
  if (!bitmap) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_BITMAP_HANDLE, kName, 1);
  if (!image) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 1);
  ImageArray a = ImBitmapToArray(bitmap);
  KorvaneImage* made = ImArrayValid(a) ? ImNewImageHandle(a, kImInvalidArray) : nullptr;
  *image = made;
  // Leaves with level 1 on each path, where HandOut would use kLevel, so the result is written and
  // reported here directly.
  return KorvaneLeave(0, made ? KORVANE_RETURN_OK : KORVANE_RETURN_OUT_OF_MEMORY, kName, 1);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneLoadImage(const char* file_name, int32_t grey, KorvaneImage** image) {
  static const char* const kName = "KorvaneLoadImage";
  KORVANE_ENTER(0, kName, kLevel);
  return Load(kName, file_name, 0, grey, image);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneLoadImageFormat(const char* file_name, int32_t format, int32_t grey,
                                                                KorvaneImage** image) {
  static const char* const kName = "KorvaneLoadImageFormat";
  KORVANE_ENTER(0, kName, kLevel);
  // Format 0 must not get through, because Load takes it to mean that no format was named.
  if (format < 1 || format > 3) return KorvaneLeave(0, KORVANE_RETURN_FILE_FORMAT_NOT_SUPPORTED, kName, kLevel);
  return Load(kName, file_name, format, grey, image);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneSaveImage(const char* file_name, KorvaneImage* image) {
  static const char* const kName = "KorvaneSaveImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  // The 16-bit array is preferred when there is one, so that saving starts from the full depth and
  // not from the reduced 8-bit version.
  const ImageArray& a = ImArrayValid(image->array16) ? image->array16 : image->array8;
  return KorvaneLeave(0, SaveCode(ImSaveArray(file_name, a, nullptr)), kName, kLevel);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneDestroyImage(KorvaneImage* image) {
  static const char* const kName = "KorvaneDestroyImage";
  KORVANE_ENTER(0, kName, kLevel);
  // Destroying null counts as success, so callers can clean up without testing first. It has to
  // come before the handle check, which leads to an illegal image error.
  if (!image) return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  ImFreeImageHandle(image);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
}

// The size is read from array8 even when the handle has a 16-bit array. Code that builds handles
// must therefore give each one an 8-bit array of the same size; an invalid one would report -1 for
// both sides.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetImageDimensions(KorvaneImage* image, int32_t* height,
                                                                   int32_t* width) {
  static const char* const kName = "KorvaneGetImageDimensions";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  if (!height || !width) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  *height = image->array8.height;
  *width = image->array8.width;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneGetImageInfo(KorvaneImage* image, int32_t* height, int32_t* width,
                                                             int32_t* colour, int32_t* bit_depth) {
  static const char* const kName = "KorvaneGetImageInfo";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  if (!height || !width || !colour || !bit_depth)
    return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  const bool wide = ImArrayValid(image->array16);
  const int kind = wide ? image->array16.kind : image->array8.kind;
  // Each depth has a grey kind with its colour kind just above it. For kind 4 the grey kind is 3,
  // so colour is 1 and the depth 12; for kind 1 colour is 0 and the depth 8.
  const int grey_kind = wide ? 3 : 1;
  // A kind outside the pair, such as 5 or 6, ends in an internal error with colour 0 and depth 8
  // written, while height and width are left untouched.
  if (kind != grey_kind && kind != grey_kind + 1) {
    *colour = 0;
    *bit_depth = 8;
    return KorvaneLeave(0, KORVANE_RETURN_INTERNAL_ERROR, kName, kLevel);
  }
  *colour = kind == grey_kind + 1 ? 1 : 0;
  *bit_depth = wide ? 12 : 8;
  *height = image->array8.height;
  *width = image->array8.width;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneGetImageData(KorvaneImage* image, int32_t layout, void* buffer,
                                                             int32_t buffer_size) {
  static const char* const kName = "KorvaneGetImageData";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  if (layout < 1 || layout > 8) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_DATA_FORMAT, kName, kLevel);
  // Layouts 4 to 6 go with handles that have a 16-bit array, the others with handles that have
  // only the 8-bit one. A mismatch is refused, not converted, so a caller cannot ask for the 8-bit
  // version of a 16-bit image here.
  const bool wide_layout = layout >= 4 && layout <= 6;
  const bool wide = ImArrayValid(image->array16);
  if (wide_layout != wide) return KorvaneLeave(0, KORVANE_RETURN_INCOMPATIBLE_PARAMETERS, kName, kLevel);
  if (!buffer) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_CHAR_BUFFER, kName, kLevel);
  const ImageArray& a = wide ? image->array16 : image->array8;
  if (buffer_size < ImLayoutSamples(layout, a.height, a.width))
    return KorvaneLeave(0, KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL, kName, kLevel);
  // A zero from the export means that this array could not be written in this layout, and it is
  // reported as incompatible parameters.
  const int done = ImExportPixels(a, layout, buffer);
  return KorvaneLeave(0, done ? KORVANE_RETURN_OK : KORVANE_RETURN_INCOMPATIBLE_PARAMETERS, kName, kLevel);
}

// Gives out pointers into the handle's own planes, not copies. They stop being usable once the
// handle is destroyed, and writing through them changes the image.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetImageDataRef(KorvaneImage* image, void** red, void** green,
                                                                void** blue, int32_t* layout) {
  static const char* const kName = "KorvaneGetImageDataRef";
  // Cleared before the first check, so that a failing call leaves null pointers behind and not
  // stale ones. Each is tested separately because the null check on the parameters comes later;
  // layout is not reset.
  if (red) *red = nullptr;
  if (green) *green = nullptr;
  if (blue) *blue = nullptr;
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  if (!red || !green || !blue || !layout) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  const ImageArray& a = ImArrayValid(image->array16) ? image->array16 : image->array8;
  switch (a.kind) {
    // Grey images return the same plane three times, so a caller can read red, green and blue
    // without a special case. The layout numbers are the ones KorvaneShadowImage accepts for the
    // same kinds.
    case 1: *red = *green = *blue = a.grey8[0]; *layout = 1; break;
    case 2: *red = a.red8[0]; *green = a.green8[0]; *blue = a.blue8[0]; *layout = 2; break;
    case 3: *red = *green = *blue = a.grey16[0]; *layout = 4; break;
    case 4: *red = a.red16[0]; *green = a.green16[0]; *blue = a.blue16[0]; *layout = 5; break;
    default: return KorvaneLeave(0, KORVANE_RETURN_INTERNAL_ERROR, kName, kLevel);
  }
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, kLevel);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneGetImageDataRefWide(KorvaneImage* image, void** red, void** green,
                                                                    void** blue, int32_t* layout) {
  static const char* const kName = "KorvaneGetImageDataRefWide";
  // Does the same work as KorvaneGetImageDataRef and passes its code on, so the inner call leaves
  // under its own name before this one leaves under the wide name.
  return KorvaneLeave(0, KorvaneGetImageDataRef(image, red, green, blue, layout), kName, kLevel);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneCreateResampledImage(KorvaneImage* image, int32_t height,
                                                                     int32_t width, KorvaneImage** resampled) {
  static const char* const kName = "KorvaneCreateResampledImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  if (height < 1 || width < 1) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName, kLevel);
  if (!resampled) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  // Stays invalid for an 8-bit image, and is then passed on like that to show that there is no
  // 16-bit side.
  ImageArray a16 = kImInvalidArray;
  if (ImArrayValid(image->array16)) {
    a16 = ImResampleArray(image->array16, height, width, 2);
    if (!ImArrayValid(a16)) return HandOut(nullptr, resampled, kName);
  }
  // The 8-bit version is resampled from the 8-bit array, not derived from the new 16-bit one, so
  // both sides go through the same resampling.
  ImageArray a8 = ImResampleArray(image->array8, height, width, 2);
  if (!ImArrayValid(a8)) {
    // No handle owns the 16-bit result yet, so it has to be freed here. For an 8-bit image it is
    // still the invalid array, whose null block makes the call harmless.
    ImFreeArray(&a16);
    return HandOut(nullptr, resampled, kName);
  }
  return HandOut(ImNewImageHandle(a8, a16), resampled, kName);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneCreateClonedImage(KorvaneImage* image, KorvaneImage** clone) {
  static const char* const kName = "KorvaneCreateClonedImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, kLevel);
  if (!clone) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, kLevel);
  // The copy allocates its own block, so the clone of a shadow image no longer depends on the
  // caller's pixels.
  ImageArray a8 = ImCopyArray(image->array8);
  if (!ImArrayValid(a8)) return HandOut(nullptr, clone, kName);
  ImageArray a16 = kImInvalidArray;
  if (ImArrayValid(image->array16)) {
    a16 = ImCopyArray(image->array16);
    if (!ImArrayValid(a16)) {
      // The first copy has no owner until the handle is made, so a failure of the second must
      // release it.
      ImFreeArray(&a8);
      return HandOut(nullptr, clone, kName);
    }
  }
  return HandOut(ImNewImageHandle(a8, a16), clone, kName);
}
