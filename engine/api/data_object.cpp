// Data handles and the recognise call.
#include "data_object.h"

#include <cstdlib>
#include <cstring>

#include "../image/image_handle.h"
#include "../readimage/context.h"
#include "../readimage/context_update.h"
#include "../readimage/read_image.h"
#include "../readimage/result_records.h"
#include "../settings/settings.h"
#include "frame.h"

namespace {

// Frees both owned outputs and nulls the pointers, so a second call does nothing. RiClearResult
// releases what the record holds before the record itself is freed.
void DropResult(KorvaneDataRecord* d) {
  if (d->result) {
    RiClearResult(d->result);
    std::free(d->result);
    d->result = nullptr;
  }
  std::free(d->intermediate);
  d->intermediate = nullptr;
}

// The serial is looked up first, because reading the self field of a destroyed image would touch
// freed memory.
bool ImageLive(const KorvaneImage* image) {
  return image != nullptr && ImImageHandleSerial(image) != 0 && image->self == image;
}

}  // namespace

extern "C" KORVANE_API KorvaneReturnCode KorvaneCreateData(KorvaneData* out) {
  static const char* const kName = "KorvaneCreateData";
  KORVANE_ENTER(0, kName, 3);
  if (!out) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 3);
  *out = nullptr;
  // Zeroed memory is the valid empty state: no images, no result, no intermediate text.
  auto* d = static_cast<KorvaneDataRecord*>(std::calloc(1, sizeof(KorvaneDataRecord)));
  if (!d) return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 3);
  d->self = d;
  *out = d;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 3);
}

// A null handle counts as success. The attached images are left alone, since the caller owns them.
extern "C" KORVANE_API KorvaneReturnCode KorvaneDestroyData(KorvaneData d) {
  static const char* const kName = "KorvaneDestroyData";
  KORVANE_ENTER(0, kName, 3);
  if (!d) return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 3);
  if (!KorvaneHandleValid(d)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_DATA, kName, 3);
  DropResult(d);
  // Cleared before the free, so the record no longer carries its own address as the mark of a live
  // handle.
  d->self = nullptr;
  std::free(d);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 3);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneDataSetImage(KorvaneData d, KorvaneImage* image) {
  static const char* const kName = "KorvaneDataSetImage";
  KORVANE_ENTER(0, kName, 4);
  if (!KorvaneHandleValid(d)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_DATA, kName, 4);
  if (!ImageLive(image)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, 4);
  // The old result refers to the images it was read from, so it is dropped before they are
  // replaced.
  DropResult(d);
  d->images[0] = image;
  d->serials[0] = ImImageHandleSerial(image);
  d->image_count = 1;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneDataSetImages(KorvaneData d, KorvaneImage* const* images,
                                                              int32_t count) {
  static const char* const kName = "KorvaneDataSetImages";
  KORVANE_ENTER(0, kName, 4);
  if (!KorvaneHandleValid(d)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_DATA, kName, 4);
  if (!images) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, 4);
  if (count < 1 || count > KORVANE_MAX_IMAGES) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NR_IMAGES, kName, 4);
  // Checks every image before anything changes: if the third of four is dead, the data keeps its
  // earlier images and result.
  for (int32_t i = 0; i < count; ++i)
    if (!ImageLive(images[i])) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, 4);
  DropResult(d);
  for (int32_t i = 0; i < count; ++i) {
    d->images[i] = images[i];
    d->serials[i] = ImImageHandleSerial(images[i]);
  }
  d->image_count = count;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

// Height and width are tested separately, so a setting of -1 by 640 accepts any height but only a
// width of 640.
KorvaneReturnCode KorvaneCheckImageSize(KorvaneSettings s, const KorvaneImage* image) {
  if ((s->image_height == -1 || s->image_height == image->array8.height) &&
      (s->image_width == -1 || s->image_width == image->array8.width))
    return KORVANE_RETURN_OK;
  return KORVANE_RETURN_ILLEGAL_IMAGE_SIZE;
}

KorvaneReturnCode KorvaneCheckDataImages(KorvaneSettings s, const KorvaneDataRecord* d) {
  for (int32_t i = 0; i < d->image_count; ++i)
    if (KorvaneCheckImageSize(s, d->images[i]) != KORVANE_RETURN_OK) return KORVANE_RETURN_ILLEGAL_IMAGE_SIZE;
  return KORVANE_RETURN_OK;
}

// Brings the settings' context up to date, checks the images, then reads them into the data's
// result. Errors in the settings are therefore reported before errors in the images. A refusal
// before the read leaves the previous result in place.
extern "C" KORVANE_API KorvaneReturnCode KorvaneRecognize(KorvaneSettings s, KorvaneData d) {
  static const char* const kName = "KorvaneRecognize";
  KORVANE_ENTER(0, kName, 4);
  if (!KorvaneHandleValid(s)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_SETTINGS, kName, 4);
  if (!KorvaneHandleValid(d)) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_DATA, kName, 4);
  KorvaneReturnCode rc = KorvaneUpdateRecognitionContext(s);
  if (rc != KORVANE_RETURN_OK) return KorvaneLeave(0, rc, kName, 4);
  // The images are the caller's: one destroyed since it was attached is refused before use.
  for (int32_t i = 0; i < d->image_count; ++i)
    if (ImImageHandleSerial(d->images[i]) != d->serials[i])
      return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_IMAGE, kName, 4);
  // Reads the images' arrays, so it must follow the serial check. With no image attached both
  // checks pass, and the count is refused next.
  rc = KorvaneCheckDataImages(s, d);
  if (rc != KORVANE_RETURN_OK) return KorvaneLeave(0, rc, kName, 4);
  if (d->image_count == 0) return KorvaneLeave(0, KORVANE_RETURN_NO_IMAGE, kName, 4);

  const ImageArray* arrays8[KORVANE_MAX_IMAGES];
  const ImageArray* arrays16[KORVANE_MAX_IMAGES];
  for (int32_t i = 0; i < d->image_count; ++i) {
    arrays8[i] = &d->images[i]->array8;
    arrays16[i] = &d->images[i]->array16;
  }
  // A second recognition empties the record and uses it again; only the first one allocates.
  if (d->result) {
    RiClearResult(d->result);
  } else {
    d->result = static_cast<RecognitionResult*>(std::calloc(1, sizeof(RecognitionResult)));
    if (!d->result) return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 4);
  }
  // The intermediate text belongs to the previous result, so it goes before the new read.
  std::free(d->intermediate);
  d->intermediate = nullptr;

  KorvaneLogRecognitionInput(s, arrays8, arrays16, d->image_count);
  if (RiReadImage(d->image_count, arrays8, arrays16, d->result, s->context) != 0) {
    // Drops whatever a failed read left behind, but keeps the empty record for the next call.
    RiClearResult(d->result);
    return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 4);
  }
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}
