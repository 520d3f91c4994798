// Images made for display: the area of interest over an image, the image as the
// recognition sees it, areas and plates cut out or rectified, overviews with the areas and
// plates painted in, and character images. They read their handles and change none.
#include <algorithm>
#include <cstdlib>

#include "../image/im_components.h"
#include "../image/im_draw.h"
#include "../image/im_geometry.h"
#include "../image/im_resample.h"
#include "../image/im_transform.h"
#include "../image/image_handle.h"
#include "../readimage/result_records.h"
#include "../readimage/ri_char_image.h"
#include "../settings/settings.h"
#include "data_object.h"
#include "frame.h"

namespace {

constexpr int kLevel = 4;
// Largest side of an image these exports make.
constexpr int64_t kMaxSide = 32767;

// Takes 64 bits so that a computed side can be tested before it is narrowed to 32.
bool SideOk(int64_t side) { return side >= 1 && side <= kMaxSide; }

int Clamp100(int64_t t) { return static_cast<int>(std::clamp<int64_t>(t, 0, 100)); }

struct Rgb {
  uint8_t r, g, b;
};
// A COLORREF (red in the low byte).
Rgb FromColorref(uint32_t c) {
  // The top byte is ignored: 0x00FF8000 gives red 0, green 128, blue 255.
  return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>((c >> 16) & 0xFF)};
}
bool IsGrey(uint32_t c) {
  const Rgb x = FromColorref(c);
  return x.r == x.g && x.g == x.b;
}
// Swaps red and blue for the character image calls, which take red in the high byte: 0x0000FF
// becomes 0xFF0000.
uint32_t ToRgb(uint32_t c) {
  const Rgb x = FromColorref(c);
  return (uint32_t{x.r} << 16) | (uint32_t{x.g} << 8) | x.b;
}
// Here t is the share of the source that stays: 100 keeps the source, 0 gives the pure colour.
// Source 200, colour 100 and t 30 give (6000 + 7000) / 100 = 130. t must lie in 0..100 for the
// result to fit a byte, which is why callers pass it through Clamp100.
uint8_t Paint(uint8_t source, uint8_t colour, int t) {
  return static_cast<uint8_t>((t * source + (100 - t) * colour) / 100);
}

// Reads source samples: three planes of a colour array, the grey plane thrice, or white.
struct Source {
  const ImageArray* a = nullptr;
  Rgb At(int64_t r, int64_t c) const {
    if (!a) return {255, 255, 255};
    if (a->kind == 2) return {a->red8[r][c], a->green8[r][c], a->blue8[r][c]};
    const uint8_t v = a->grey8[r][c];
    return {v, v, v};
  }
};

// A grey output stores the red value alone, so callers choose a grey output only when the source
// and the paint colours are grey and all three values agree.
void Put(const ImageArray& out, int64_t r, int64_t c, Rgb v) {
  if (out.kind == 2) {
    out.red8[r][c] = v.r;
    out.green8[r][c] = v.g;
    out.blue8[r][c] = v.b;
  } else {
    out.grey8[r][c] = v.r;
  }
}
Rgb Painted(Rgb s, Rgb colour, int t) { return {Paint(s.r, colour.r, t), Paint(s.g, colour.g, t), Paint(s.b, colour.b, t)}; }

// Every export leaves through here once it has entered, so that each return is reported under its
// name and level.
KorvaneReturnCode Done(KorvaneReturnCode rc, const char* name) { return KorvaneLeave(0, rc, name, kLevel); }

// Wraps a made array in a handle; the array is freed when the handle cannot be made.
KorvaneReturnCode HandOut(ImageArray array, KorvaneImage** out, const char* name) {
  // A failed allocation or transform upstream arrives as an invalid array and is answered here, so
  // callers can pass results straight in. The caller's pointer is written only on success.
  if (!ImArrayValid(array)) return Done(KORVANE_RETURN_OUT_OF_MEMORY, name);
  KorvaneImage* made = ImNewImageHandle(array, kImInvalidArray);
  if (!made) return Done(KORVANE_RETURN_OUT_OF_MEMORY, name);
  *out = made;
  return Done(KORVANE_RETURN_OK, name);
}

// A caller's handle that is alive (asked of the handle registry before its memory is read).
bool ImageLive(const KorvaneImage* image) {
  return image && ImImageHandleSerial(image) != 0 && image->self == image;
}

// The data's image i while it is still the live handle that was attached; null otherwise.
const KorvaneImage* DataImage(const KorvaneDataRecord* d, int32_t i) {
  // The index comes from a result or a loop, so it is checked against the count and the array's
  // fixed size. The serial must be non-zero and equal to the one noted when the image was
  // attached; the image's memory is not read for this.
  if (i < 0 || i >= d->image_count || i >= KORVANE_MAX_IMAGES) return nullptr;
  const KorvaneImage* image = d->images[i];
  if (!image || ImImageHandleSerial(image) == 0 || ImImageHandleSerial(image) != d->serials[i]) return nullptr;
  return image;
}

// Every attached image still alive: results point into their arrays.
bool DataImagesLive(const KorvaneDataRecord* d) {
  // Data without images passes, so a caller that needs a picture must also ask DataImage for it.
  for (int32_t i = 0; i < d->image_count; ++i)
    if (!DataImage(d, i)) return false;
  return true;
}

// Plate i is described by area i, so the index must be below both counts. The area must also hold
// a reading, which lets callers use readings[0] without a further test. The handle is checked
// before the result is touched.
KorvaneReturnCode LookUpPlate(KorvaneData d, int32_t plate, const RecognitionArea** out) {
  if (!KorvaneHandleValid(d)) return KORVANE_RETURN_ILLEGAL_DATA;
  if (!d->result || d->result->plate_count <= 0) return KORVANE_RETURN_ZERO_PLATES_IN_DATA;
  if (plate < 0 || plate >= d->result->plate_count || plate >= d->result->area_count)
    return KORVANE_RETURN_ILLEGAL_PLATE_INDEX;
  if (d->result->areas[plate].reading_count <= 0) return KORVANE_RETURN_ILLEGAL_PLATE_INDEX;
  *out = &d->result->areas[plate];
  return KORVANE_RETURN_OK;
}

// Unlike the plate lookup, this accepts an area without readings, so callers may use only its box
// and quadrangle.
KorvaneReturnCode LookUpArea(KorvaneData d, int32_t index, const RecognitionArea** out) {
  if (!KorvaneHandleValid(d)) return KORVANE_RETURN_ILLEGAL_DATA;
  if (!d->result || d->result->area_count <= 0) return KORVANE_RETURN_ZERO_AREAS_IN_DATA;
  if (index < 0 || index >= d->result->area_count) return KORVANE_RETURN_ILLEGAL_AREA_INDEX;
  *out = &d->result->areas[index];
  return KORVANE_RETURN_OK;
}

// Cuts rows top..bottom, columns left..right of the area's input image (clipped to it).
KorvaneReturnCode Cut(KorvaneData d, const RecognitionArea* area, const ImageComponent& b, KorvaneImage** out,
                      const char* name) {
  const KorvaneImage* image = DataImage(d, area->image_index);
  if (!image) return Done(KORVANE_RETURN_ILLEGAL_IMAGE, name);
  const ImageArray& a = image->array8;
  // The box includes its last row and column, hence the limits of height - 1 and width - 1 and the
  // + 1 in the sizes. Columns -3..10 are clipped to 0..10 and give a width of 11.
  const int32_t top = std::max(b.top, 0), left = std::max(b.left, 0);
  const int32_t bottom = std::min(b.bottom, a.height - 1), right = std::min(b.right, a.width - 1);
  if (top > bottom || left > right) return Done(KORVANE_RETURN_OUT_OF_MEMORY, name);
  return HandOut(ImCropArray(a, top, left, bottom - top + 1, right - left + 1), out, name);
}

// Black colour image of the size with "ERROR" white in its top-left corner.
ImageArray ErrorImage(int32_t height, int32_t width) {
  ImageArray out = ImCreateClearedArray(height, width, 2);
  if (!ImArrayValid(out)) return out;
  ImageArray text = ImRenderText("ERROR", 0, 0);
  if (!ImArrayValid(text)) {
    ImFreeArray(&out);
    return out;
  }
  // Inverted before it is copied, so that the letters are white and their ground matches the black
  // image.
  ImInvertArray(text);
  ImCopyWindow(out, text, 0, 0);
  ImFreeArray(&text);
  return out;
}

// The reading's quadrangle warped to an upright height x width; the ERROR image when the
// quadrangle gives no transform.
KorvaneReturnCode Rectify(KorvaneData d, const RecognitionArea* area, const PlateReading& r, int64_t size,
                          int64_t width_factor, int64_t height_factor, KorvaneImage** out, const char* name) {
  // The factors are thousandths of the size, rounded to the nearest pixel. With a height factor of
  // 110, size 5 gives (550 + 500) / 1000 = 1, while size 4 gives 0 and is refused. The products
  // are formed in 64 bits, so a very large size reaches the side check without overflowing.
  const int64_t width = (size * width_factor + 500) / 1000, height = (size * height_factor + 500) / 1000;
  if (!SideOk(width) || !SideOk(height)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, name);
  const KorvaneImage* image = DataImage(d, area->image_index);
  if (!image) return Done(KORVANE_RETURN_ILLEGAL_IMAGE, name);
  const ImageArray& a = image->array8;
  // Both arrays list the corners in the same order: top left, top right, bottom right, bottom
  // left. A changed order would turn or mirror the plate.
  const double x[4] = {double(r.quad.tl_x), double(r.quad.tr_x), double(r.quad.br_x), double(r.quad.bl_x)};
  const double y[4] = {double(r.quad.tl_y), double(r.quad.tr_y), double(r.quad.br_y), double(r.quad.bl_y)};
  ImTransform* t = ImCreateTransform(x, y, a.width, a.height, static_cast<int32_t>(width),
                                     static_cast<int32_t>(height), 0, 0, 0, 0, kImWarpBilinear, 0);
  // The caller gets a success code with the error picture, not a failure, as long as that picture
  // can be allocated.
  if (!t) return HandOut(ErrorImage(static_cast<int32_t>(height), static_cast<int32_t>(width)), out, name);
  ImageArray warped = ImWarpArray(t, a, nullptr);
  ImDestroyTransform(t);
  // The inversion flag comes from the result, because this call has no settings handle to ask.
  if (ImArrayValid(warped) && d->result->color_inversion) ImInvertArray(warped);
  return HandOut(warped, out, name);
}

// Quadrangle corners scaled from the source to the output: row H y / Hs, column W x / Ws.
void FillScaled(const ImageArray& mask, const ImQuadrangle& q, int64_t hs, int64_t ws, uint8_t value) {
  // Works in 64 bits because a side times a corner position can pass 32 bits. With a source 1000
  // wide and an output 500 wide, column 200 lands on 100; column 5000 would land on 2500 and is
  // pulled in to 1000.
  const int64_t h = mask.height, w = mask.width;
  // Corners far outside are pulled in to one output size beyond the edges, which keeps the
  // fill's work area bounded.
  auto row = [&](int32_t v) { return static_cast<int32_t>(std::clamp<int64_t>(h * v / hs, -h, 2 * h)); };
  auto col = [&](int32_t v) { return static_cast<int32_t>(std::clamp<int64_t>(w * v / ws, -w, 2 * w)); };
  ImFillQuadrangle(mask, row(q.tl_y), col(q.tl_x), row(q.tr_y), col(q.tr_x), row(q.br_y), col(q.br_x), row(q.bl_y),
                   col(q.bl_x), value);
}

// The source is borrowed from the data's first image. The output and the mask are owned: the
// export frees the mask after painting and passes the output to HandOut. A mask value is an index
// into the export's colour and transparency tables.
struct Overview {
  const ImageArray* source = nullptr;
  ImageArray out = kImInvalidArray;
  ImageArray mask = kImInvalidArray;
};

// Checks shared by both overview exports; on success the output and its cleared mask exist.
KorvaneReturnCode StartOverview(KorvaneData d, int32_t height, int32_t width, bool colour, bool force_colour,
                                Overview* o) {
  if (!KorvaneHandleValid(d)) return KORVANE_RETURN_ILLEGAL_DATA;
  // Zero is allowed and means the source's own side, chosen for height and width independently.
  if (height < 0 || width < 0 || height > kMaxSide || width > kMaxSide) return KORVANE_RETURN_ILLEGAL_IMAGE_SIZE;
  const KorvaneImage* image = DataImage(d, 0);
  // The picture is input image 0, but the other images must be alive too, since the result refers
  // to them.
  if (!image || !DataImagesLive(d)) return KORVANE_RETURN_ILLEGAL_IMAGE;
  o->source = &image->array8;
  const int32_t h = height ? height : o->source->height, w = width ? width : o->source->width;
  // Stays grey only when the source is grey and no colour is asked for or forced.
  const int kind = force_colour || colour ? 2 : o->source->kind;
  o->out = ImCreateArray(h, w, kind);
  o->mask = ImCreateClearedArray(h, w, 1);
  // Either allocation may have failed alone, so both arrays are freed and the caller has nothing
  // to release.
  if (!ImArrayValid(o->out) || !ImArrayValid(o->mask)) {
    ImFreeArray(&o->out);
    ImFreeArray(&o->mask);
    return KORVANE_RETURN_OUT_OF_MEMORY;
  }
  return KORVANE_RETURN_OK;
}

// Paints each output pixel from its source sample and its mask value's colour and transparency.
void PaintOverview(const Overview& o, const Rgb* colours, const int* transparencies) {
  const int64_t hs = o.source->height, ws = o.source->width, h = o.out.height, w = o.out.width;
  const Source s{o.source};
  for (int64_t i = 0; i < h; ++i)
    for (int64_t j = 0; j < w; ++j) {
      // Takes the nearest source pixel by integer division. As i is below h, the row stays below
      // hs: with 1000 source rows and 400 output rows, row 399 reads row 997.
      const Rgb v = s.At(i * hs / h, j * ws / w);
      const uint8_t m = o.mask.grey8[i][j];
      // The mask picks one colour for a pixel, so overlapping shapes are not blended with each
      // other; the last one filled wins.
      Put(o.out, i, j, m == 0 ? v : Painted(v, colours[m], transparencies[m]));
    }
}

// Areas and plates of the overview's picture (input image 0); each image has its own.
bool OnPicture(const RecognitionArea& a) { return a.image_index == 0; }

}  // namespace

extern "C" {

KORVANE_API KorvaneReturnCode KorvaneCreateAreaOfInterestImage(KorvaneSettings s, KorvaneImage* image,
                                                               int32_t height, int32_t width, KorvaneColor colour,
                                                               int32_t transparency, KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateAreaOfInterestImage";
  KORVANE_ENTER(0, kName, kLevel);
  // Nulled before any check, so a caller finds null after every failure. A null out itself is
  // refused only after the other arguments have been judged.
  if (out) *out = nullptr;
  if (!KorvaneHandleValid(s)) return Done(KORVANE_RETURN_ILLEGAL_SETTINGS, kName);
  if (image && !ImageLive(image)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE, kName);
  if (!SideOk(height) || !SideOk(width)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName);
  // When both are set, the rectangle decides and the mask is not read.
  const bool rectangle = KorvaneHasRectangle(s), mask = s->mask != nullptr && s->mask_rows > 0 && s->mask_columns > 0;
  // Rectangle corners are in source pixels and need a source size, from the image or from the
  // settings. A mask is stretched over the output by proportion and needs none.
  if (rectangle && !image && (s->image_height < 1 || s->image_width < 1))
    return Done(KORVANE_RETURN_MISSING_INFORMATION, kName);
  if (image) {
    const KorvaneReturnCode rc = KorvaneCheckImageSize(s, image);
    if (rc != KORVANE_RETURN_OK) return Done(rc, kName);
  }
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);

  // Without a rectangle or mask the whole picture is of interest, so nothing is tinted: the image
  // is only resized, or a white one is made when there is no image.
  if (!rectangle && !mask) {
    if (image) return HandOut(ImResampleArray(image->array8, height, width, kImBilinear), out, kName);
    ImageArray white = ImCreateArray(height, width, 1);
    if (ImArrayValid(white)) ImFillArray(white, 0xffffff);
    return HandOut(white, out, kName);
  }
  const int kind = (!IsGrey(colour) || (image && image->array8.kind == 2)) ? 2 : 1;
  ImageArray a = ImCreateArray(height, width, kind);
  if (!ImArrayValid(a)) return Done(KORVANE_RETURN_OUT_OF_MEMORY, kName);
  int64_t hs = image ? image->array8.height : s->image_height, ws = image ? image->array8.width : s->image_width;
  // Reached only for a mask without an image, where the source size is unknown. The values are
  // then not used, since the pixels are white and the mask has its own scale.
  if (hs < 1 || ws < 1) hs = ws = -1;
  const Source src{image ? &image->array8 : nullptr};
  const Rgb paint = FromColorref(colour);
  const int t = Clamp100(transparency);
  const int64_t h = height, w = width;
  // Rectangle corners on the output. A source side of one pixel has a single position:
  // the rectangle covers the whole output side when it holds that pixel.
  int64_t top = 0, bottom = -1, left = 0, right = -1;
  if (rectangle) {
    // A negative bottom or right stands for the last source row or column.
    const int64_t sb = s->bottom < 0 ? hs - 1 : s->bottom, sr = s->right < 0 ? ws - 1 : s->right;
    if (hs > 1) {
      // Maps first row to first row and last to last, hence the - 1 on both sides: with 101 source
      // rows and 201 output rows, row 50 becomes 50 * 200 / 100 = 100. A single source row would
      // divide by zero, so it takes the other branch.
      top = s->top * (h - 1) / (hs - 1);
      bottom = sb * (h - 1) / (hs - 1);
    } else {
      top = s->top <= 0 ? 0 : h;
      bottom = sb >= 0 ? h - 1 : -1;
    }
    if (ws > 1) {
      left = s->left * (w - 1) / (ws - 1);
      right = sr * (w - 1) / (ws - 1);
    } else {
      left = s->left <= 0 ? 0 : w;
      right = sr >= 0 ? w - 1 : -1;
    }
  }
  for (int64_t i = 0; i < h; ++i)
    for (int64_t j = 0; j < w; ++j) {
      const Rgb v = image ? src.At(i * hs / h, j * ws / w) : Rgb{255, 255, 255};
      bool inside;
      if (rectangle) {
        inside = top <= i && i <= bottom && left <= j && j <= right;
      } else {
        // The mask is stored row by row. For 10 rows of 20 columns over a 100 x 100 output, pixel
        // (55, 30) falls in row 5, column 6, at index 106.
        const uint8_t m = s->mask[(i * s->mask_rows / h) * s->mask_columns + j * s->mask_columns / w];
        inside = s->mask_invert ? m == 0 : m != 0;
      }
      // The area of interest keeps its source pixels; the paint goes on everything outside it.
      Put(a, i, j, inside ? v : Painted(v, paint, t));
    }
  return HandOut(a, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateTransformedImage(KorvaneSettings s, KorvaneImage* image, int32_t height,
                                                            int32_t width, KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateTransformedImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  if (!KorvaneHandleValid(s)) return Done(KORVANE_RETURN_ILLEGAL_SETTINGS, kName);
  if (!ImageLive(image)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE, kName);
  if (!SideOk(height) || !SideOk(width)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName);
  const KorvaneReturnCode size_rc = KorvaneCheckImageSize(s, image);
  if (size_rc != KORVANE_RETURN_OK) return Done(size_rc, kName);
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  ImageArray a = kImInvalidArray;
  // Without a reference frame the image is normalised by capture type and orientation, then
  // resized. With one, the four corners are passed on, rows before columns, and a single call
  // produces the output at its final size.
  if (!KorvaneHasReferenceFrame(s)) {
    ImageArray working = kImInvalidArray;
    if (ImNormalizeArray(image->array8, s->capture_type, s->orientation, 0, 0, &working) != 0)
      return Done(KORVANE_RETURN_OUT_OF_MEMORY, kName);
    a = ImResampleArray(working, height, width, kImBilinear);
    // Freed before the resized array is tested, so a failed resize does not leak the working copy.
    ImFreeArray(&working);
  } else {
    a = ImReferenceFrameArray(image->array8, s->tl_y, s->tl_x, s->tr_y, s->tr_x, s->br_y, s->br_x, s->bl_y, s->bl_x,
                              height, width);
  }
  // Inverts the new array, not the caller's image.
  if (ImArrayValid(a) && s->color_inversion) ImInvertArray(a);
  return HandOut(a, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateAreaImage(KorvaneData d, int32_t index, KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateAreaImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  const RecognitionArea* area = nullptr;
  const KorvaneReturnCode rc = LookUpArea(d, index, &area);
  if (rc != KORVANE_RETURN_OK) return Done(rc, kName);
  // Tested after the lookup, so a bad handle or index is reported first even when out is null.
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  return Cut(d, area, area->box, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreatePlateImage(KorvaneData d, int32_t plate, KorvaneImage** out) {
  static const char* const kName = "KorvaneCreatePlateImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  const RecognitionArea* area = nullptr;
  const KorvaneReturnCode rc = LookUpPlate(d, plate, &area);
  if (rc != KORVANE_RETURN_OK) return Done(rc, kName);
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  // The plate image is the box the location getter reports.
  return Cut(d, area, RiPlateBox(&area->readings[0]), out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateRectifiedPlateImage(KorvaneData d, int32_t plate, int32_t size,
                                                               KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateRectifiedPlateImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  const RecognitionArea* area = nullptr;
  const KorvaneReturnCode rc = LookUpPlate(d, plate, &area);
  if (rc != KORVANE_RETURN_OK) return Done(rc, kName);
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  // Uses the one-row shape whatever the reading's layout; the export for alternatives picks the
  // shape by rows.
  return Rectify(d, area, area->readings[0], size, 520, 110, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateRectifiedAlternativePlateImage(KorvaneData d, int32_t plate,
                                                                          int32_t alternative, int32_t size,
                                                                          KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateRectifiedAlternativePlateImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  const RecognitionArea* area = nullptr;
  const KorvaneReturnCode rc = LookUpPlate(d, plate, &area);
  if (rc != KORVANE_RETURN_OK) return Done(rc, kName);
  if (alternative < 0 || alternative >= area->reading_count)
    return Done(KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX, kName);
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  const PlateReading& r = area->readings[alternative];
  // A reading without a candidate counts as one row. At size 1000 a two-row plate gives 330 x 210
  // and a one-row plate 520 x 110.
  const bool two_rows = r.candidate && r.candidate->rows == 2;
  return Rectify(d, area, r, size, two_rows ? 330 : 520, two_rows ? 210 : 110, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateAreasAndPlatesImage(KorvaneData d, int32_t height, int32_t width,
                                                               uint32_t area_colour, int32_t area_transparency,
                                                               uint32_t plate_colour, int32_t plate_transparency,
                                                               KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateAreasAndPlatesImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  // An invalid data handle passes this line and is refused in StartOverview, so that error comes
  // before a null out.
  if (!out && KorvaneHandleValid(d)) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  Overview o;
  const KorvaneReturnCode rc =
      StartOverview(d, height, width, !(IsGrey(area_colour) && IsGrey(plate_colour)), false, &o);
  if (rc != KORVANE_RETURN_OK) return Done(rc, kName);
  const RecognitionResult* result = d->result;
  const int64_t hs = o.source->height, ws = o.source->width;
  if (result && result->areas) {
    // Areas are filled first with 1 and plates after them with 2, so a plate stays visible inside
    // its area.
    for (int32_t a = 0; a < result->area_count; ++a)
      if (OnPicture(result->areas[a])) FillScaled(o.mask, result->areas[a].quad, hs, ws, 1);
    for (int32_t p = 0; p < result->plate_count && p < result->area_count; ++p) {
      const RecognitionArea& a = result->areas[p];
      if (OnPicture(a) && a.reading_count > 0) FillScaled(o.mask, a.readings[0].quad, hs, ws, 2);
    }
  }
  // Entry 0 only fills the place of the unpainted mask value, so that 1 and 2 can index the tables
  // directly.
  const Rgb colours[3] = {{0, 0, 0}, FromColorref(area_colour), FromColorref(plate_colour)};
  const int transparencies[3] = {100, Clamp100(area_transparency), Clamp100(plate_transparency)};
  PaintOverview(o, colours, transparencies);
  ImFreeArray(&o.mask);
  return HandOut(o.out, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateAreasAndPlatesImage2(KorvaneData d, int32_t selected_area,
                                                                int32_t selected_alternative, int32_t height,
                                                                int32_t width, uint32_t area_colour,
                                                                int32_t area_transparency, uint32_t plate_colour,
                                                                int32_t plate_transparency, KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateAreasAndPlatesImage2";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  if (!out && KorvaneHandleValid(d)) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  Overview o;
  // Colour is forced because the selected area is drawn in a fixed green, which a grey output
  // could not show.
  const KorvaneReturnCode rc = StartOverview(d, height, width, true, true, &o);
  if (rc != KORVANE_RETURN_OK) return Done(rc, kName);
  const RecognitionResult* result = d->result;
  const int64_t hs = o.source->height, ws = o.source->width;
  if (result && result->areas && result->area_count > 0) {
    for (int32_t a = 0; a < result->area_count; ++a) {
      const RecognitionArea& x = result->areas[a];
      // The selected area is left for the next step. Others get 1 from a confidence of 500 upwards
      // and 5 below it, which is painted fainter.
      if (a != selected_area && OnPicture(x)) FillScaled(o.mask, x.quad, hs, ws, x.confidence >= 500 ? 1 : 5);
    }
    // Filled after the other areas, so that it lies on top where they overlap. An index outside
    // the list selects nothing.
    if (selected_area >= 0 && selected_area < result->area_count && OnPicture(result->areas[selected_area]))
      FillScaled(o.mask, result->areas[selected_area].quad, hs, ws, 2);
    for (int32_t p = 0; p < result->plate_count && p < result->area_count; ++p) {
      const RecognitionArea& x = result->areas[p];
      if (!OnPicture(x) || x.reading_count <= 0) continue;
      // Only the selected plate can show another reading than its first. An alternative out of
      // range falls back to the first reading with the value of an unselected plate.
      if (p == selected_area && selected_alternative >= 0 && selected_alternative < x.reading_count)
        FillScaled(o.mask, x.readings[selected_alternative].quad, hs, ws, 4);
      else
        FillScaled(o.mask, x.readings[0].quad, hs, ws, 3);
    }
  }
  const int64_t ta = Clamp100(area_transparency), tp = Clamp100(plate_transparency);
  const Rgb colours[6] = {{0, 0, 0}, FromColorref(area_colour), {0, 128, 0}, FromColorref(plate_colour),
                          FromColorref(plate_colour), FromColorref(area_colour)};
  // Higher values let more of the picture through. With area 40 and plate 30, unsure areas get 40
  // + 180 / 4 = 85 and unselected plates 4 * 30 / 3 = 40, both fainter than the requested value. A
  // plate value of 90 would give 120, so it is clamped to 100.
  const int transparencies[6] = {100, static_cast<int>(ta), static_cast<int>(ta), Clamp100(4 * tp / 3),
                                 static_cast<int>(tp), Clamp100(ta + (300 - 3 * ta) / 4)};
  // Reads the mask, so it must run before the mask is freed.
  PaintOverview(o, colours, transparencies);
  ImFreeArray(&o.mask);
  return HandOut(o.out, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateCharacterImage2(KorvaneData d, int32_t area, int32_t alternative,
                                                           int32_t height, int32_t width, uint32_t colour1,
                                                           uint32_t colour2, uint32_t background, int32_t gap,
                                                           KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateCharacterImage2";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  if (!KorvaneHandleValid(d)) return Done(KORVANE_RETURN_ILLEGAL_DATA, kName);
  // Magnitudes in 64 bits: the most negative int has none in 32.
  int64_t h = height, w = width;
  // Height and width may both be negative, in which case their magnitudes are used; zero or mixed
  // signs are refused. -200 by -400 is treated as 200 by 400.
  if (h == 0 || w == 0 || (h < 0) != (w < 0)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName);
  if (h < 0) {
    h = -h;
    w = -w;
  }
  if (!SideOk(h) || !SideOk(w)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName);
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  // A result with areas refers to the attached images, so all of them must be alive. Without areas
  // the images are not checked.
  if (d->result && d->result->area_count > 0 && !DataImagesLive(d)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE, kName);
  ImageArray a = kImInvalidArray;
  if (RiCreateCharacterImage2(d->result, area, alternative, static_cast<int32_t>(h), static_cast<int32_t>(w),
                              ToRgb(colour1), ToRgb(colour2), ToRgb(background), gap, &a) != 0)
    return Done(KORVANE_RETURN_OUT_OF_MEMORY, kName);
  return HandOut(a, out, kName);
}

KORVANE_API KorvaneReturnCode KorvaneCreateCharacterImage(KorvaneData d, int32_t height, int32_t width,
                                                          uint32_t colour1, uint32_t colour2, uint32_t background,
                                                          int32_t gap, KorvaneImage** out) {
  static const char* const kName = "KorvaneCreateCharacterImage";
  KORVANE_ENTER(0, kName, kLevel);
  if (out) *out = nullptr;
  if (!KorvaneHandleValid(d)) return Done(KORVANE_RETURN_ILLEGAL_DATA, kName);
  // Negative sides are refused here, unlike in the variant that takes an area and an alternative.
  if (!SideOk(height) || !SideOk(width)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE_SIZE, kName);
  if (!out) return Done(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  if (d->result && d->result->area_count > 0 && !DataImagesLive(d)) return Done(KORVANE_RETURN_ILLEGAL_IMAGE, kName);
  ImageArray a = kImInvalidArray;
  if (RiCreateCharacterImage(d->result, height, width, ToRgb(colour1), ToRgb(colour2), ToRgb(background), gap, &a) != 0)
    return Done(KORVANE_RETURN_OUT_OF_MEMORY, kName);
  return HandOut(a, out, kName);
}

}  // extern "C"
