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
/* The value is copied into the caller's buffer. length: the buffer's size on entry, the size
   needed (text and terminator) on return; without a buffer only the size is given. */
KORVANE_API KorvaneReturnCode KorvaneEnvGet(const char* name, char* value, int32_t* length);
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
typedef struct KorvaneSettingsRecord* KorvaneSettings;

/* Named setting values: one table per group; the names are also written in
   settings files and generated settings code. */
#define KORVANE_CAMERA_POSITION_TABLE(X) \
  X(KORVANE_POSITION_PORTAL, 1)          \
  X(KORVANE_POSITION_TRIPOD_LEFT, 2)     \
  X(KORVANE_POSITION_TRIPOD_RIGHT, 4)    \
  X(KORVANE_POSITION_POLE_LEFT, 8)       \
  X(KORVANE_POSITION_LEFT, 10)           \
  X(KORVANE_POSITION_POLE_RIGHT, 16)     \
  X(KORVANE_POSITION_RIGHT, 20)          \
  X(KORVANE_POSITION_SIDE, 30)           \
  X(KORVANE_POSITION_HANDHELD, 32)       \
  X(KORVANE_POSITION_ANY, 63)
#define KORVANE_CAPTURE_TYPE_TABLE(X)   \
  X(KORVANE_CAPTURE_NON_INTERLACED, 1)  \
  X(KORVANE_CAPTURE_INTERLACED_FULL, 2) \
  X(KORVANE_CAPTURE_INTERLACED_HALF, 3)
#define KORVANE_ORIENTATION_TABLE(X) \
  X(KORVANE_ORIENTATION_NORMAL, 1)   \
  X(KORVANE_ORIENTATION_90, 2)       \
  X(KORVANE_ORIENTATION_180, 3)      \
  X(KORVANE_ORIENTATION_270, 4)      \
  X(KORVANE_ORIENTATION_FLIP, 5)     \
  X(KORVANE_ORIENTATION_90FLIP, 6)   \
  X(KORVANE_ORIENTATION_180FLIP, 7)  \
  X(KORVANE_ORIENTATION_270FLIP, 8)
#define KORVANE_VISIBLE_SIDE_TABLE(X) \
  X(KORVANE_VISIBLE_FRONT, 1)         \
  X(KORVANE_VISIBLE_REAR, 2)          \
  X(KORVANE_VISIBLE_ANY, 3)
#define KORVANE_STEPS_TABLE(X) \
  X(KORVANE_STEPS_ALL, 1)      \
  X(KORVANE_STEPS_SEGMENTATION_ONLY, 2)
#define KORVANE_SPECIAL_VALUE_TABLE(X) \
  X(KORVANE_ALL_IMAGE_SIZES, -1)       \
  X(KORVANE_READ_ALL_PLATES, -1)       \
  X(KORVANE_NO_TIME_LIMIT, -1)         \
  X(KORVANE_NO_CONFIDENCE_LIMIT, 1000) \
  X(KORVANE_NO_COMPLEXITY_LIMIT, 10)   \
  X(KORVANE_NO_REJECT_CONFIDENCE, -1)

#define KORVANE_NAMED_VALUE_ENTRY(name, value) name = value,
enum { KORVANE_CAMERA_POSITION_TABLE(KORVANE_NAMED_VALUE_ENTRY) };
enum { KORVANE_CAPTURE_TYPE_TABLE(KORVANE_NAMED_VALUE_ENTRY) };
enum { KORVANE_ORIENTATION_TABLE(KORVANE_NAMED_VALUE_ENTRY) };
enum { KORVANE_VISIBLE_SIDE_TABLE(KORVANE_NAMED_VALUE_ENTRY) };
enum { KORVANE_STEPS_TABLE(KORVANE_NAMED_VALUE_ENTRY) };
enum { KORVANE_SPECIAL_VALUE_TABLE(KORVANE_NAMED_VALUE_ENTRY) };
#undef KORVANE_NAMED_VALUE_ENTRY

KORVANE_API KorvaneReturnCode KorvaneCreateSettings(const char* name, KorvaneSettings* settings);
KORVANE_API KorvaneReturnCode KorvaneCopySettings(KorvaneSettings destination, KorvaneSettings source);
KORVANE_API KorvaneReturnCode KorvaneDestroySettings(KorvaneSettings settings);

KORVANE_API KorvaneReturnCode KorvaneSetAreaOfInterest(KorvaneSettings settings, int32_t top, int32_t left,
                                                       int32_t bottom, int32_t right);
KORVANE_API KorvaneReturnCode KorvaneSetCameraPosition(KorvaneSettings settings, int32_t position);
KORVANE_API KorvaneReturnCode KorvaneSetVisibleVehicleSide(KorvaneSettings settings, int32_t side);
KORVANE_API KorvaneReturnCode KorvaneSetCharacterSize(KorvaneSettings settings, int32_t minimum, int32_t maximum);
/* mask: rows x columns bytes, row after row; a non-zero byte marks a cell of the area. */
KORVANE_API KorvaneReturnCode KorvaneSetComplexAreaOfInterest(KorvaneSettings settings, const uint8_t* mask,
                                                              int32_t rows, int32_t columns, int32_t invert);
/* The same with a mask of digit characters, as generated settings code writes it:
   '0' (and a zero byte) is outside the area, any other character inside. */
KORVANE_API KorvaneReturnCode KorvaneSetComplexAreaOfInterestDigits(KorvaneSettings settings, const char* mask,
                                                                    int32_t rows, int32_t columns, int32_t invert);
KORVANE_API KorvaneReturnCode KorvaneSetCountries(KorvaneSettings settings, const char* countries);
KORVANE_API KorvaneReturnCode KorvaneSetImageCaptureType(KorvaneSettings settings, int32_t capture_type);
KORVANE_API KorvaneReturnCode KorvaneSetImageColorInversion(KorvaneSettings settings, int32_t inversion);
KORVANE_API KorvaneReturnCode KorvaneSetImageOrientation(KorvaneSettings settings, int32_t orientation);
KORVANE_API KorvaneReturnCode KorvaneSetImageSize(KorvaneSettings settings, int32_t height, int32_t width);
KORVANE_API KorvaneReturnCode KorvaneSetMaxNumberOfPlates(KorvaneSettings settings, int32_t number);
KORVANE_API KorvaneReturnCode KorvaneSetRecognitionSteps(KorvaneSettings settings, int32_t steps);
KORVANE_API KorvaneReturnCode KorvaneSetReferenceFrame(KorvaneSettings settings, int32_t tl_y, int32_t tl_x,
                                                       int32_t tr_y, int32_t tr_x, int32_t br_y, int32_t br_x,
                                                       int32_t bl_y, int32_t bl_x, int32_t height, int32_t width);
/* Readings at or below the confidence are not reported; negative: KORVANE_NO_REJECT_CONFIDENCE. */
KORVANE_API KorvaneReturnCode KorvaneSetRejectConfidence(KorvaneSettings settings, int32_t confidence);
KORVANE_API KorvaneReturnCode KorvaneSetStoppingCriteria(KorvaneSettings settings, int32_t max_time,
                                                         int32_t min_confidence, int32_t complexity);
KORVANE_API KorvaneReturnCode KorvaneSetSystemComplexity(KorvaneSettings settings, int32_t complexity);

/* Texts and the mask stay owned by the settings. */
KORVANE_API KorvaneReturnCode KorvaneGetSettingsName(KorvaneSettings settings, const char** name);
KORVANE_API KorvaneReturnCode KorvaneGetAreaOfInterest(KorvaneSettings settings, int32_t* top, int32_t* left,
                                                       int32_t* bottom, int32_t* right);
KORVANE_API KorvaneReturnCode KorvaneGetCameraPosition(KorvaneSettings settings, int32_t* position);
KORVANE_API KorvaneReturnCode KorvaneGetCharacterSize(KorvaneSettings settings, int32_t* minimum, int32_t* maximum);
KORVANE_API KorvaneReturnCode KorvaneGetComplexAreaOfInterest(KorvaneSettings settings, const uint8_t** mask,
                                                              int32_t* rows, int32_t* columns, int32_t* invert);
KORVANE_API KorvaneReturnCode KorvaneGetCountries(KorvaneSettings settings, const char** countries);
KORVANE_API KorvaneReturnCode KorvaneGetImageCaptureType(KorvaneSettings settings, int32_t* capture_type);
KORVANE_API KorvaneReturnCode KorvaneGetImageColorInversion(KorvaneSettings settings, int32_t* inversion);
KORVANE_API KorvaneReturnCode KorvaneGetImageOrientation(KorvaneSettings settings, int32_t* orientation);
KORVANE_API KorvaneReturnCode KorvaneGetImageSize(KorvaneSettings settings, int32_t* height, int32_t* width);
KORVANE_API KorvaneReturnCode KorvaneGetMaxNumberOfPlates(KorvaneSettings settings, int32_t* number);
KORVANE_API KorvaneReturnCode KorvaneGetRecognitionSteps(KorvaneSettings settings, int32_t* steps);
KORVANE_API KorvaneReturnCode KorvaneGetReferenceFrame(KorvaneSettings settings, int32_t* tl_y, int32_t* tl_x,
                                                       int32_t* tr_y, int32_t* tr_x, int32_t* br_y, int32_t* br_x,
                                                       int32_t* bl_y, int32_t* bl_x, int32_t* height,
                                                       int32_t* width);
KORVANE_API KorvaneReturnCode KorvaneGetStoppingCriteria(KorvaneSettings settings, int32_t* max_time,
                                                         int32_t* min_confidence, int32_t* complexity);
KORVANE_API KorvaneReturnCode KorvaneGetVisibleVehicleSide(KorvaneSettings settings, int32_t* side);

/* Settings files (XML-like text) and settings as C source. length: the buffer size on entry,
   the size needed (text and its terminating zero) on return. */
KORVANE_API KorvaneReturnCode KorvaneGetSettings(KorvaneSettings settings, char* buffer, int32_t* length);
KORVANE_API KorvaneReturnCode KorvaneSaveSettings(const char* file_name, KorvaneSettings settings);
KORVANE_API KorvaneReturnCode KorvaneLoadSettings(const char* file_name, KorvaneSettings* settings);
KORVANE_API KorvaneReturnCode KorvaneLoadBufferSettings(const char* text, KorvaneSettings* settings);
KORVANE_API KorvaneReturnCode KorvaneSaveSettingsAsCode(const char* file_name, KorvaneSettings settings);

/* Generated settings code hands the mask as string literals of digits; C11 code reaches the
   digit form through the same name (C++ callers name KorvaneSetComplexAreaOfInterestDigits). */
#if !defined(__cplusplus) && !defined(KORVANE_BUILD) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KorvaneSetComplexAreaOfInterest(settings, mask, rows, columns, invert)                          \
  _Generic((mask), char*: KorvaneSetComplexAreaOfInterestDigits, const char*: KorvaneSetComplexAreaOfInterestDigits, \
           default: KorvaneSetComplexAreaOfInterest)(settings, mask, rows, columns, invert)
#endif

/* ---- Syntax, countries and plate styles ---- */
/* result: 1 when the letters and digits of text fit one of the plate styles, else 0. */
KORVANE_API KorvaneReturnCode KorvaneCheckPlateRegistrationNumber(const char* text, const char* styles,
                                                                  int32_t* result);
/* candidates: per position the symbols it may hold, positions separated by tabs. The buffer
   receives option text, tab, country code for every option, options separated by tabs.
   length: the buffer size on entry, the size needed on return. */
KORVANE_API KorvaneReturnCode KorvaneGetSyntaxOptions(const char* candidates, const char* styles, char* buffer,
                                                      int32_t* length);
KORVANE_API KorvaneReturnCode KorvaneGetModuleDescription(const char* country, const char** description);
KORVANE_API KorvaneReturnCode KorvaneGetNofSupportedPlateStyles(const char* country, int32_t* count);
/* The example pictures are new images the caller destroys (null where the style has none);
   the texts stay the library's. */
KORVANE_API KorvaneReturnCode KorvaneGetSupportedPlateStyle(const char* country, int32_t index,
                                                            KorvaneImage** picture1, KorvaneImage** picture2,
                                                            KorvaneImage** picture3, const char** description,
                                                            const char** syntax);
KORVANE_API KorvaneReturnCode KorvaneGetLocalizedChar(const char* country, char character, uint16_t* localized);

/* ---- Plate database: plate texts (the characters A-Z a-z 0-9, '-' and blank) with a
   32-bit value each. Files and serialized texts hold one "key,value" line per entry. ---- */
typedef struct KorvaneDb KorvaneDb;

KORVANE_API KorvaneReturnCode KorvaneCreateDb(KorvaneDb** db);
KORVANE_API KorvaneReturnCode KorvaneDestroyDb(KorvaneDb* db);
KORVANE_API KorvaneReturnCode KorvaneLoadDb(const char* file_name, KorvaneDb** db);
/* A failed save leaves the previous file as it was. */
KORVANE_API KorvaneReturnCode KorvaneSaveDb(const char* file_name, int32_t reserved, KorvaneDb* db);
/* size: without a buffer, receives the text's length; with one, the buffer's capacity in
   bytes on entry, which must exceed the length by one (the terminator), and the length on
   return (KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL when it does not). */
KORVANE_API KorvaneReturnCode KorvaneSerializeDb(KorvaneDb* db, char* buffer, int32_t* size);
KORVANE_API KorvaneReturnCode KorvaneDeserializeDb(const char* text, KorvaneDb** db);
/* values may be null (every value 0); a later key equal to an earlier one replaces its value. */
KORVANE_API KorvaneReturnCode KorvaneImportDb(KorvaneDb** db, const char* const* keys, const uint32_t* values,
                                              int32_t count);
/* Tables of KorvaneGetNumberOfDbElements entries, either may be null; the keys stay the
   database's own, valid until their entry is removed or the database destroyed. */
KORVANE_API KorvaneReturnCode KorvaneExportDb(KorvaneDb* db, const char** keys, uint32_t* values);
KORVANE_API KorvaneReturnCode KorvaneAddDbEntry(KorvaneDb* db, const char* key, uint32_t value);
KORVANE_API KorvaneReturnCode KorvaneRemoveDbEntry(KorvaneDb* db, const char* key);
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfDbElements(KorvaneDb* db, int32_t* count);
KORVANE_API KorvaneReturnCode KorvaneCheckDbEntry(KorvaneDb* db, const char* key, int32_t* found, uint32_t* value);
/* The entry after key (the first for a null key); next_key null when there is none. */
KORVANE_API KorvaneReturnCode KorvaneGetNextDbEntry(KorvaneDb* db, const char* key, const char** next_key,
                                                    uint32_t* value);

/* ---- Data objects, recognition and results ---- */
/* A data object carries one to twenty caller images into a recognition and its result out.
   The images stay the caller's; one destroyed while still attached makes the next
   KorvaneRecognize fail with KORVANE_RETURN_ILLEGAL_IMAGE. */
typedef struct KorvaneDataRecord* KorvaneData;
#define KORVANE_MAX_IMAGES 20

KORVANE_API KorvaneReturnCode KorvaneCreateData(KorvaneData* data);
KORVANE_API KorvaneReturnCode KorvaneDestroyData(KorvaneData data);
KORVANE_API KorvaneReturnCode KorvaneDataSetImage(KorvaneData data, KorvaneImage* image);
KORVANE_API KorvaneReturnCode KorvaneDataSetImages(KorvaneData data, KorvaneImage* const* images, int32_t count);
KORVANE_API KorvaneReturnCode KorvaneRecognize(KorvaneSettings settings, KorvaneData data);

/* Plates (the first areas of the ranked result) and their readings. Quadrangles are the four
   corners (row, column) clockwise from the top-left; locations top, left, bottom, right. */
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfPlates(KorvaneData data, int32_t* count);
KORVANE_API KorvaneReturnCode KorvaneGetPlateQuadrangle(KorvaneData data, int32_t plate, int32_t* tl_y,
                                                        int32_t* tl_x, int32_t* tr_y, int32_t* tr_x, int32_t* br_y,
                                                        int32_t* br_x, int32_t* bl_y, int32_t* bl_x);
KORVANE_API KorvaneReturnCode KorvaneGetPlateLocation(KorvaneData data, int32_t plate, int32_t* top, int32_t* left,
                                                      int32_t* bottom, int32_t* right);
KORVANE_API KorvaneReturnCode KorvaneGetPlateCharHeight(KorvaneData data, int32_t plate, int32_t* height);
KORVANE_API KorvaneReturnCode KorvaneGetPlateConfidence(KorvaneData data, int32_t plate, int32_t* confidence);
KORVANE_API KorvaneReturnCode KorvaneGetPlateCountryConfidence(KorvaneData data, int32_t plate,
                                                               int32_t* confidence);
KORVANE_API KorvaneReturnCode KorvaneGetPlateRegistrationNumberConfidence(KorvaneData data, int32_t plate,
                                                                          int32_t* confidence);
KORVANE_API KorvaneReturnCode KorvaneGetPlateRegistrationNumber(KorvaneData data, int32_t plate, char* buffer,
                                                                int32_t buffer_size);
KORVANE_API KorvaneReturnCode KorvaneGetPlateSymbols(KorvaneData data, int32_t plate, char* buffer,
                                                     int32_t buffer_size);
/* The text stays the library's. */
KORVANE_API KorvaneReturnCode KorvaneGetPlateCountry(KorvaneData data, int32_t plate, const char** country);
KORVANE_API KorvaneReturnCode KorvaneGetCharacterConfidence(KorvaneData data, int32_t plate, int32_t position,
                                                            char* best, int32_t* best_confidence, char* second,
                                                            int32_t* second_confidence);
KORVANE_API KorvaneReturnCode KorvaneGetCharacterQuadrangle(KorvaneData data, int32_t plate, int32_t position,
                                                            int32_t* tl_y, int32_t* tl_x, int32_t* tr_y,
                                                            int32_t* tr_x, int32_t* br_y, int32_t* br_x,
                                                            int32_t* bl_y, int32_t* bl_x);
KORVANE_API KorvaneReturnCode KorvaneGetEmptyImageConfidence(KorvaneData data, int32_t* confidence);

/* Alternatives of a plate; alternative 0 is the plate's own reading. */
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfAlternativePlates(KorvaneData data, int32_t plate, int32_t* count);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateQuadrangle(KorvaneData data, int32_t plate,
                                                                   int32_t alternative, int32_t* tl_y,
                                                                   int32_t* tl_x, int32_t* tr_y, int32_t* tr_x,
                                                                   int32_t* br_y, int32_t* br_x, int32_t* bl_y,
                                                                   int32_t* bl_x);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateLocation(KorvaneData data, int32_t plate,
                                                                 int32_t alternative, int32_t* top, int32_t* left,
                                                                 int32_t* bottom, int32_t* right);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateCharacterHeight(KorvaneData data, int32_t plate,
                                                                        int32_t alternative, int32_t* height);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateConfidence(KorvaneData data, int32_t plate,
                                                                   int32_t alternative, int32_t* confidence);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateRegistrationNumber(KorvaneData data, int32_t plate,
                                                                           int32_t alternative, char* buffer,
                                                                           int32_t buffer_size);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateSymbols(KorvaneData data, int32_t plate,
                                                                int32_t alternative, char* buffer,
                                                                int32_t buffer_size);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativePlateCountry(KorvaneData data, int32_t plate,
                                                                int32_t alternative, const char** country);
KORVANE_API KorvaneReturnCode KorvaneGetAlternativeCharacterConfidence(KorvaneData data, int32_t plate,
                                                                       int32_t alternative, int32_t position,
                                                                       char* best, int32_t* best_confidence,
                                                                       char* second, int32_t* second_confidence);

/* Areas: every candidate region of the recognition, plates first. */
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfAreas(KorvaneData data, int32_t* count);
KORVANE_API KorvaneReturnCode KorvaneGetNumberOfRecognizedAreas(KorvaneData data, int32_t* count);
KORVANE_API KorvaneReturnCode KorvaneGetAreaConfidence(KorvaneData data, int32_t area, int32_t* confidence);
KORVANE_API KorvaneReturnCode KorvaneGetAreaLocation(KorvaneData data, int32_t area, int32_t* top, int32_t* left,
                                                     int32_t* bottom, int32_t* right);
KORVANE_API KorvaneReturnCode KorvaneGetAreaQuadrangle(KorvaneData data, int32_t area, int32_t* tl_y, int32_t* tl_x,
                                                       int32_t* tr_y, int32_t* tr_x, int32_t* br_y, int32_t* br_x,
                                                       int32_t* bl_y, int32_t* bl_x);
KORVANE_API KorvaneReturnCode KorvaneGetAreaPlateIndex(KorvaneData data, int32_t area, int32_t* index);
KORVANE_API KorvaneReturnCode KorvaneGetAreaImageIndex(KorvaneData data, int32_t area, int32_t* index);


/* ---- Display images and intermediate results ---- */
/* Colours are COLORREF values 0x00BBGGRR; transparencies percentages 0..100 (100 shows the
   image unchanged). Sizes are height first, each 1..32767. Every image made here belongs to
   the caller (KorvaneDestroyImage). */
typedef uint32_t KorvaneColor;
KORVANE_API KorvaneReturnCode KorvaneCreateAreaOfInterestImage(KorvaneSettings settings, KorvaneImage* image,
                                                               int32_t height, int32_t width, KorvaneColor color,
                                                               int32_t transparency, KorvaneImage** out);
KORVANE_API KorvaneReturnCode KorvaneCreateTransformedImage(KorvaneSettings settings, KorvaneImage* image,
                                                            int32_t height, int32_t width, KorvaneImage** out);
KORVANE_API KorvaneReturnCode KorvaneCreateAreaImage(KorvaneData data, int32_t area, KorvaneImage** out);
KORVANE_API KorvaneReturnCode KorvaneCreatePlateImage(KorvaneData data, int32_t plate, KorvaneImage** out);
/* An upright plate of aspect 52:11 (two-row plates 33:21 for the alternative), scaled by size / 1000. */
KORVANE_API KorvaneReturnCode KorvaneCreateRectifiedPlateImage(KorvaneData data, int32_t plate, int32_t size,
                                                               KorvaneImage** out);
KORVANE_API KorvaneReturnCode KorvaneCreateRectifiedAlternativePlateImage(KorvaneData data, int32_t plate,
                                                                          int32_t alternative, int32_t size,
                                                                          KorvaneImage** out);
/* The first image with its areas and plates painted in; a height or width of 0 keeps the image's. */
KORVANE_API KorvaneReturnCode KorvaneCreateAreasAndPlatesImage(KorvaneData data, int32_t height, int32_t width,
                                                               KorvaneColor area_color, int32_t area_transparency,
                                                               KorvaneColor plate_color, int32_t plate_transparency,
                                                               KorvaneImage** out);
KORVANE_API KorvaneReturnCode KorvaneCreateAreasAndPlatesImage2(KorvaneData data, int32_t selected_area,
                                                                int32_t selected_alternative, int32_t height,
                                                                int32_t width, KorvaneColor area_color,
                                                                int32_t area_transparency, KorvaneColor plate_color,
                                                                int32_t plate_transparency, KorvaneImage** out);
/* How an area was read: the rectified region above, the crop with the characters below,
   `gap` rows between them. The first form shows the best plate (the first area). */
KORVANE_API KorvaneReturnCode KorvaneCreateCharacterImage(KorvaneData data, int32_t height, int32_t width,
                                                          KorvaneColor color1, KorvaneColor color2,
                                                          KorvaneColor background, int32_t gap, KorvaneImage** out);
KORVANE_API KorvaneReturnCode KorvaneCreateCharacterImage2(KorvaneData data, int32_t area, int32_t alternative,
                                                           int32_t height, int32_t width, KorvaneColor color1,
                                                           KorvaneColor color2, KorvaneColor background,
                                                           int32_t gap, KorvaneImage** out);
/* The XML text of the last recognition; it stays the data object's until its result changes. */
KORVANE_API KorvaneReturnCode KorvaneGetIntermediateRecognitionResults(KorvaneData data, const char** text);
KORVANE_API KorvaneReturnCode KorvaneGetIntermediateNofPositions(KorvaneData data, int32_t area, int32_t reading,
                                                                 int32_t* count);
KORVANE_API KorvaneReturnCode KorvaneGetIntermediatePositionResults(KorvaneData data, int32_t area, int32_t reading,
                                                                    int32_t position, char* symbol, int32_t* used,
                                                                    int32_t* confidence);

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_H */
