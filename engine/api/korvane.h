/* korvane: licence-plate recognition engine. The only header a caller includes. */
#ifndef KORVANE_H
#define KORVANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(KORVANE_BUILD)
#define KORVANE_API __attribute__((visibility("default")))
#else
#define KORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Return codes: one table, the enum and the texts are both made from it. ---- */
#define KORVANE_RETURN_CODE_TABLE(X)                 \
  X(KORVANE_RETURN_OK, 1)                            \
  X(KORVANE_RETURN_LIB_NOT_INITIALIZED, 3)           \
  X(KORVANE_RETURN_ILLEGAL_IMAGE, 4)                 \
  X(KORVANE_RETURN_ILLEGAL_DATA, 5)                  \
  X(KORVANE_RETURN_ZERO_PLATES_IN_DATA, 6)           \
  X(KORVANE_RETURN_CANNOT_OPEN_FILE, 7)              \
  X(KORVANE_RETURN_ILLEGAL_PLATE_INDEX, 8)           \
  X(KORVANE_RETURN_ILLEGAL_BITMAP_HANDLE, 10)        \
  X(KORVANE_RETURN_ILLEGAL_AREA_OF_INTEREST, 11)     \
  X(KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL, 12)        \
  X(KORVANE_RETURN_ILLEGAL_CHAR_BUFFER, 13)          \
  X(KORVANE_RETURN_ILLEGAL_SYSTEM_COMPLEXITY, 14)    \
  X(KORVANE_RETURN_ILLEGAL_CHARACTER_SIZE, 15)       \
  X(KORVANE_RETURN_OUT_OF_MEMORY, 16)                \
  X(KORVANE_RETURN_ILLEGAL_SETTINGS, 17)             \
  X(KORVANE_RETURN_POINT_NOT_IN_IMAGE, 18)           \
  X(KORVANE_RETURN_ILLEGAL_COUNTRY, 19)              \
  X(KORVANE_RETURN_ILLEGAL_NUMBER_OF_PLATES, 20)     \
  X(KORVANE_RETURN_ILLEGAL_IMAGE_DATA_FORMAT, 22)    \
  X(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, 23)           \
  X(KORVANE_RETURN_UNSPECIFIED_IMAGE_SIZE, 24)       \
  X(KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX, 25)    \
  X(KORVANE_RETURN_ILLEGAL_AREA_INDEX, 26)           \
  X(KORVANE_RETURN_ILLEGAL_MASK, 27)                 \
  X(KORVANE_RETURN_ILLEGAL_MASK_SIZE, 28)            \
  X(KORVANE_RETURN_ILLEGAL_RECOGNITION_STEP, 29)     \
  X(KORVANE_RETURN_FILE_FORMAT_NOT_SUPPORTED, 30)    \
  X(KORVANE_RETURN_ZERO_AREAS_IN_DATA, 31)           \
  X(KORVANE_RETURN_ILLEGAL_TIME, 32)                 \
  X(KORVANE_RETURN_ILLEGAL_CONFIDENCE_LEVEL, 33)     \
  X(KORVANE_RETURN_ILLEGAL_NR_IMAGES, 34)            \
  X(KORVANE_RETURN_ILLEGAL_NULL_POINTER, 35)         \
  X(KORVANE_RETURN_ILLEGAL_FRAME_SIZE, 36)           \
  X(KORVANE_RETURN_ILLEGAL_POSITION, 37)             \
  X(KORVANE_RETURN_ILLEGAL_CAPTURE_TYPE, 38)         \
  X(KORVANE_RETURN_ILLEGAL_IMAGE_ORIENTATION, 39)    \
  X(KORVANE_RETURN_ILLEGAL_FILENAME, 40)             \
  X(KORVANE_RETURN_FILE_SAVE_ERROR, 41)              \
  X(KORVANE_RETURN_ILLEGAL_IMAGE_DATA, 42)           \
  X(KORVANE_RETURN_MISSING_INFORMATION, 43)          \
  X(KORVANE_RETURN_FILE_CORRUPTED, 44)               \
  X(KORVANE_RETURN_COUNTRY_NOT_IN_LIBRARY, 48)       \
  X(KORVANE_RETURN_NO_USABLE_COUNTRIES, 49)          \
  X(KORVANE_RETURN_ILLEGAL_CHARACTER_INDEX, 51)      \
  X(KORVANE_RETURN_ILLEGAL_VISIBLE_SIDE, 52)         \
  X(KORVANE_RETURN_ILLEGAL_PLATE_STYLE, 53)          \
  X(KORVANE_RETURN_INTERNAL_ERROR, 54)               \
  X(KORVANE_RETURN_ILLEGAL_VERSION, 55)              \
  X(KORVANE_RETURN_ILLEGAL_FILE_FORMAT, 56)          \
  X(KORVANE_RETURN_ILLEGAL_DB, 57)                   \
  X(KORVANE_RETURN_ILLEGAL_DB_ENTRY, 58)             \
  X(KORVANE_RETURN_ILLEGAL_SERIALIZATION, 59)        \
  X(KORVANE_RETURN_ILLEGAL_DB_USAGE, 61)             \
  X(KORVANE_RETURN_ILLEGAL_COLOR_DEPTH, 62)          \
  X(KORVANE_RETURN_ILLEGAL_CPO_INDEX, 63)            \
  X(KORVANE_RETURN_ILLEGAL_COUNTRY_LIST, 64)         \
  X(KORVANE_RETURN_NO_IMAGE, 65)                     \
  X(KORVANE_RETURN_INTERNAL_ERROR1, 66)              \
  X(KORVANE_RETURN_INTERNAL_ERROR2, 67)              \
  X(KORVANE_RETURN_INTERNAL_ERROR3, 68)              \
  X(KORVANE_RETURN_INCOMPATIBLE_PARAMETERS, 69)      \
  X(KORVANE_RETURN_ILLEGAL_VARIABLE_NAME, 100001)    \
  X(KORVANE_RETURN_UNDEFINED_VARIABLE, 100002)

#define KORVANE_RETURN_ENUM_ENTRY(name, value) name = value,
typedef enum { KORVANE_RETURN_CODE_TABLE(KORVANE_RETURN_ENUM_ENTRY) } KorvaneReturnCodeValue;
#undef KORVANE_RETURN_ENUM_ENTRY

typedef int32_t KorvaneReturnCode;

typedef void (*KorvaneErrorHandler)(int32_t code, const char* function_name, void* user);
typedef int (*KorvaneProgressMonitor)(const char* message);

/* ---- Errors and the error handler ---- */
KORVANE_API KorvaneReturnCode KorvaneGetErrorText(KorvaneReturnCode code, const char** text);
KORVANE_API KorvaneReturnCode KorvaneGetErrorHandler(KorvaneErrorHandler* handler, void** user);
KORVANE_API KorvaneReturnCode KorvaneSetErrorHandler(KorvaneErrorHandler handler, void* user);
KORVANE_API void KorvaneDefaultErrorHandler(int32_t code, const char* function_name, void* user);

/* ---- Library start-up and information ---- */
KORVANE_API KorvaneReturnCode KorvaneInitLibrary(const char* text1, const char* text2, const char* text3);
KORVANE_API KorvaneReturnCode KorvaneFinitLibrary(void);
KORVANE_API KorvaneReturnCode KorvaneSetStartupProgressMonitor(KorvaneProgressMonitor monitor);
KORVANE_API KorvaneReturnCode KorvaneGetLibraryInfo(const char** version, const char** build_date,
                                                    const char** version_report);
KORVANE_API KorvaneReturnCode KorvaneGetLibraryCountries(const char** countries, int32_t* count);

/* ---- Environment store ---- */
KORVANE_API KorvaneReturnCode KorvaneEnvSet(const char* name, const char* value);
KORVANE_API KorvaneReturnCode KorvaneEnvGet(const char* name, const char** value);
KORVANE_API KorvaneReturnCode KorvaneEnvSave(const char* file_name);
KORVANE_API KorvaneReturnCode KorvaneStoreData(void);
KORVANE_API KorvaneReturnCode KorvanePrintMemoryUsage(void);

/* ---- Images (image library) ---- */
typedef struct KorvaneImage KorvaneImage;

/* Pixel layouts of caller memory, rows contiguous without padding:
   1 grey bytes, 2 planes R G B (bytes), 3 interleaved R G B (bytes),
   4 grey 16-bit words (12-bit values), 5 planes R G B (words), 6 interleaved R G B (words),
   7 planes B G R (bytes), 8 interleaved B G R (bytes). */
/* Image file formats of KorvaneLoadImageFormat. */
#define KORVANE_IMAGE_FORMAT_BMP 1
#define KORVANE_IMAGE_FORMAT_TIFF 2
#define KORVANE_IMAGE_FORMAT_JPEG 3

/* Stand-in for a GDI bitmap: a BITMAPINFOHEADER, its colour table (biClrUsed entries, or
   2^bits for 1, 4 and 8 bits; 4 bytes blue, green, red, 0 each) and its rows, each padded
   to a multiple of 4 bytes, bottom-up when biHeight is positive, top-down when negative.
   Depths 1, 4, 8, 16 (5-5-5), 24 and 32 bits (blue, green, red, unused). */
typedef struct KorvaneBitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} KorvaneBitmapInfoHeader;
typedef struct KorvaneBitmap {
  KorvaneBitmapInfoHeader header;
  const uint8_t* colors;
  const void* bits;
} KorvaneBitmap;
typedef const KorvaneBitmap* KorvaneBitmapHandle;

KORVANE_API KorvaneReturnCode KorvaneCreateImage(const void* pixels, int32_t height, int32_t width, int32_t layout,
                                                 int32_t grey, KorvaneImage** image);
KORVANE_API KorvaneReturnCode KorvaneShadowImage(void* pixels, int32_t height, int32_t width, int32_t layout,
                                                 KorvaneImage** image);
KORVANE_API KorvaneReturnCode KorvaneBitmapToImage(KorvaneBitmapHandle bitmap, void* unused, KorvaneImage** image);
KORVANE_API KorvaneReturnCode KorvaneLoadImage(const char* file_name, int32_t grey, KorvaneImage** image);
KORVANE_API KorvaneReturnCode KorvaneLoadImageFormat(const char* file_name, int32_t format, int32_t grey,
                                                     KorvaneImage** image);
KORVANE_API KorvaneReturnCode KorvaneSaveImage(const char* file_name, KorvaneImage* image);
KORVANE_API KorvaneReturnCode KorvaneDestroyImage(KorvaneImage* image);
KORVANE_API KorvaneReturnCode KorvaneGetImageDimensions(KorvaneImage* image, int32_t* height, int32_t* width);
KORVANE_API KorvaneReturnCode KorvaneGetImageInfo(KorvaneImage* image, int32_t* height, int32_t* width,
                                                  int32_t* colour, int32_t* bit_depth);
/* buffer_size counts samples: bytes for the 8-bit layouts, 16-bit words for layouts 4 to 6. */
KORVANE_API KorvaneReturnCode KorvaneGetImageData(KorvaneImage* image, int32_t layout, void* buffer,
                                                  int32_t buffer_size);
KORVANE_API KorvaneReturnCode KorvaneGetImageDataRef(KorvaneImage* image, void** red, void** green, void** blue,
                                                     int32_t* layout);
KORVANE_API KorvaneReturnCode KorvaneGetImageDataRefWide(KorvaneImage* image, void** red, void** green,
                                                         void** blue, int32_t* layout);
KORVANE_API KorvaneReturnCode KorvaneCreateResampledImage(KorvaneImage* image, int32_t height, int32_t width,
                                                          KorvaneImage** resampled);
KORVANE_API KorvaneReturnCode KorvaneCreateClonedImage(KorvaneImage* image, KorvaneImage** clone);

/* ---- Settings objects and files ---- */
/* ---- Syntax, countries and plate styles ---- */

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_H */
