// Hand-built recognition results inside a data handle, for the intermediate-result and
// display-image tests: passes with candidates, ranked areas and their readings, made with
// the allocations the result's release expects.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/data_object.h"
#include "image/im_geometry.h"
#include "image/image_handle.h"
#include "korvane.h"
#include "readimage/result_records.h"

namespace xres_test {

// Corners run clockwise from the top left, each as row then column. The bounds are inclusive, so
// Quad(20, 30, 41, 129) is 22 rows by 100 columns.
inline ImQuadrangle Quad(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return {top, left, top, right, bottom, right, bottom, left};
}

// Takes the least and greatest of all four corners, so crossed or unordered quadrangles still give
// left <= right and top <= bottom. Sizes count both end pixels.
inline ImageComponent BoxOf(const ImQuadrangle& q) {
  ImageComponent b{};
  b.left = std::min(std::min(q.tl_x, q.tr_x), std::min(q.br_x, q.bl_x));
  b.right = std::max(std::max(q.tl_x, q.tr_x), std::max(q.br_x, q.bl_x));
  b.top = std::min(std::min(q.tl_y, q.tr_y), std::min(q.br_y, q.bl_y));
  b.bottom = std::max(std::max(q.tl_y, q.tr_y), std::max(q.br_y, q.bl_y));
  // Hostile corners do not fit these sizes; keep the arithmetic defined.
  b.width = static_cast<int32_t>(int64_t{b.right} - b.left + 1);
  // The difference is taken in 64 bits because INT_MAX - INT_MIN overflows 32. That extreme span
  // plus one is 2^32, which the cast reduces to 0.
  b.height = static_cast<int32_t>(int64_t{b.bottom} - b.top + 1);
  return b;
}

// A grey image whose pixel (r, c) is f(r, c).
template <class F>
KorvaneImage* GreyImage(int32_t height, int32_t width, F f) {
  ImageArray a = ImCreateArray(height, width, 1);
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) a.grey8[r][c] = static_cast<uint8_t>(f(r, c));
  // The pixel array is not freed here: it lives on in the returned handle, which the caller
  // destroys or passes to BuiltData.
  return ImNewImageHandle(a, kImInvalidArray);
}

// A data handle holding the images and a result built by hand.
class BuiltData {
 public:
  // Takes over the image handles: the destructor destroys them, so a test must not do so itself.
  // Without images the data handle is left with none set.
  explicit BuiltData(const char* countries, std::vector<KorvaneImage*> images = {}) : images_(images) {
    EXPECT_EQ(KorvaneCreateData(&d), KORVANE_RETURN_OK);
    if (!images.empty()) {
      EXPECT_EQ(KorvaneDataSetImages(d, images.data(), static_cast<int32_t>(images.size())), KORVANE_RETURN_OK);
    }
    // Zeroed memory gives RiClearResult null pointers to look at instead of garbage.
    if (!d->result) d->result = static_cast<RecognitionResult*>(std::calloc(1, sizeof(RecognitionResult)));
    r = d->result;
    RiClearResult(r);
    r->countries = strdup(countries);
    r->image_count = 0;
  }
  // The data handle goes first because its passes point into the images' arrays through source8.
  ~BuiltData() {
    KorvaneDestroyData(d);
    for (KorvaneImage* i : images_) KorvaneDestroyImage(i);
  }
  BuiltData(const BuiltData&) = delete;
  BuiltData& operator=(const BuiltData&) = delete;

  // A pass over input image `image` with `candidates` candidates covering the given region.
  int32_t AddPass(int32_t image, int32_t candidates, ImQuadrangle region = Quad(0, 0, 9, 9)) {
    auto* p = static_cast<RecognitionPass*>(std::calloc(1, sizeof(RecognitionPass)));
    p->image_index = image;
    p->working = kImInvalidArray;
    // An index outside the given images leaves source8, and with it image, null from calloc.
    if (image >= 0 && image < static_cast<int32_t>(images_.size())) p->source8 = &images_[image]->array8;
    p->image = p->source8;
    p->candidate_count = candidates;
    // Asks for at least one element, since calloc of zero elements may return null.
    p->candidates = static_cast<RecognitionCandidate*>(std::calloc(candidates ? candidates : 1,
                                                                   sizeof(RecognitionCandidate)));
    for (int32_t i = 0; i < candidates; ++i) {
      RecognitionCandidate& c = p->candidates[i];
      c.pass = p;
      c.index = i;
      c.polarity = 1;
      c.rows = 1;
      c.crop = kImInvalidArray;
      c.quad = region;
      c.box = BoxOf(region);
      c.top = c.box.top;
      c.bottom = c.box.bottom;
      c.left = c.box.left;
      c.right = c.box.right;
      c.frame_scales[0] = c.frame_scales[1] = -1;
    }
    // Only the array of pointers can move here. The passes and their candidates stay put, so
    // c.pass and references from Candidate() remain valid as passes are added.
    r->passes = static_cast<RecognitionPass**>(std::realloc(r->passes, sizeof(void*) * (r->pass_count + 1)));
    r->passes[r->pass_count] = p;
    return r->pass_count++;
  }
  RecognitionCandidate& Candidate(int32_t pass, int32_t i) { return r->passes[pass]->candidates[i]; }

  // Copies the candidate's quadrangle as it is now, so a test that wants another shape changes the
  // candidate first. References from Area() may dangle after the next call, as the array is
  // reallocated.
  int32_t AddArea(int32_t pass, int32_t candidate, int32_t confidence = 1000) {
    r->areas = static_cast<RecognitionArea*>(std::realloc(r->areas, sizeof(RecognitionArea) * (r->area_count + 1)));
    RecognitionArea& a = r->areas[r->area_count];
    // realloc leaves the new element uninitialised; this clears its reading list before AddReading
    // grows it.
    a = RecognitionArea{};
    a.image_index = r->passes[pass]->image_index;
    a.pass_index = pass;
    a.candidate_index = candidate;
    a.quad = Candidate(pass, candidate).quad;
    a.box = BoxOf(a.quad);
    a.confidence = confidence;
    // The default confidence of 1000 counts as recognized, while the 300 of a weak area does not.
    if (confidence > 500) ++r->recognized_count;
    return r->area_count++;
  }
  RecognitionArea& Area(int32_t i) { return r->areas[i]; }

  // A reading of the area's candidate; the first plate-count areas are the plates.
  PlateReading& AddReading(int32_t area, const char* text, int32_t confidence = 900, int32_t char_height = 2000,
                           int32_t country = -1) {
    RecognitionArea& a = r->areas[area];
    // The returned reference holds only until the next reading is added to the same area.
    a.readings = static_cast<PlateReading*>(std::realloc(a.readings, sizeof(PlateReading) * (a.reading_count + 1)));
    PlateReading& x = a.readings[a.reading_count++];
    x = PlateReading{};
    // Text and symbols get separate heap copies, so neither shares memory with the other or with
    // the caller's literal.
    x.text = strdup(text);
    x.symbols = strdup(text);
    x.confidence = confidence;
    x.char_height = char_height;
    x.country = country;
    x.quad = a.quad;
    x.location = BoxOf(a.quad);
    x.candidate = &Candidate(a.pass_index, a.candidate_index);
    x.hit_index = -1;
    x.table_country = 0;
    return x;
  }

  void SetPlates(int32_t n) { r->plate_count = n; }

  KorvaneData d = nullptr;
  // Belongs to d and is released with it.
  RecognitionResult* r = nullptr;

 private:
  std::vector<KorvaneImage*> images_;
};

// Pixel (r, c) of an image's planes (grey images give the grey value thrice).
struct Pixel {
  int r, g, b;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}
// Kind 2 has three colour planes; other kinds are read through the grey plane alone. Row and
// column are not checked against the size.
inline Pixel At(const KorvaneImage* image, int32_t row, int32_t column) {
  const ImageArray& a = image->array8;
  if (a.kind == 2) return {a.red8[row][column], a.green8[row][column], a.blue8[row][column]};
  const int v = a.grey8[row][column];
  return {v, v, v};
}

}  // namespace xres_test
