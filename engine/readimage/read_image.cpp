// The main loop of a recognition: one pass per input image, brightness gain and
// field, each on its own working image, with the stop rules after every pass.
#include "read_image.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../image/im_geometry.h"
#include "../image/im_transform.h"
#include "context.h"
#include "polarity_retry.h"
#include "ri_clean_regions.h"
#include "ri_clock.h"
#include "ri_combing.h"
#include "ri_fields.h"

namespace {

int32_t DepthMaximum(int kind) {
  switch (kind) {
    case 1:
    case 2: return 255;
    case 3:
    case 4: return 4095;
    default: return 65535;
  }
}

template <class T>
void GainPlane(T** rows, int32_t height, int32_t width, int64_t gain, int64_t maximum) {
  if (!rows) return;
  for (int32_t y = 0; y < height; ++y) {
    T* row = rows[y];
    for (int32_t x = 0; x < width; ++x) {
      int64_t v = gain * row[x] / 1000;
      if (v < 0) v = 0;
      if (v > maximum) v = maximum;
      row[x] = static_cast<T>(v);
    }
  }
}

}  // namespace

void RiApplyGain(const ImageArray& a, int32_t gain) {
  if (!ImArrayValid(a)) return;
  const int64_t maximum = DepthMaximum(a.kind);
  switch (a.kind) {
    case 1: GainPlane(a.grey8, a.height, a.width, gain, maximum); break;
    case 2:
      GainPlane(a.red8, a.height, a.width, gain, maximum);
      GainPlane(a.green8, a.height, a.width, gain, maximum);
      GainPlane(a.blue8, a.height, a.width, gain, maximum);
      break;
    case 3:
    case 5: GainPlane(a.grey16, a.height, a.width, gain, maximum); break;
    case 4:
    case 6:
      GainPlane(a.red16, a.height, a.width, gain, maximum);
      GainPlane(a.green16, a.height, a.width, gain, maximum);
      GainPlane(a.blue16, a.height, a.width, gain, maximum);
      break;
    default: break;
  }
}

int RiMakeWorkingImage(const ImageArray& source, const ImTransform* transform, int32_t capture, int32_t orientation,
                       int32_t field_mode, int32_t gain, ImageArray* out) {
  *out = kImInvalidArray;
  if (!ImArrayValid(source)) return 3;
  if (transform) {
    ImageArray copy = kImInvalidArray;
    const ImageArray* input = &source;
    if (capture == kImCaptureInterlacedFull) {
      if (ImNormalizeArray(source, capture, 1, 1, field_mode, &copy) != 0) return 3;
      input = &copy;
    } else if (ImKindIsColour(source.kind)) {
      copy = ImConvertToGrey(source);
      if (!ImArrayValid(copy)) return 3;
      input = &copy;
    }
    *out = ImWarpArray(transform, *input, nullptr);
    ImFreeArray(&copy);
    if (!ImArrayValid(*out)) return 3;
  } else {
    if (capture == kImCaptureNonInterlaced && source.kind == 1 && orientation == 1 && gain == 1000) return 0;
    if (ImNormalizeArray(source, capture, orientation, 1, field_mode, out) != 0) {
      *out = kImInvalidArray;
      return 3;
    }
  }
  if (gain != 1000) RiApplyGain(*out, gain);
  return 0;
}

bool RiLooksWashedOut(const ImageArray& a) {
  if (!ImArrayValid(a) || a.kind != 1 || a.width <= 0 || a.height <= 0) return false;
  int64_t bright = 0, total = 0;
  for (int32_t y = 0; y < a.height; y += 2) {
    const uint8_t* row = a.grey8[y];
    for (int32_t x = 0; x < a.width; x += 2) bright += row[x] >= kRiBrightLevel, ++total;
  }
  return bright * kRiBrightShare >= total;
}

void RiSpreadBright(const ImageArray& a) {
  if (!ImArrayValid(a) || a.kind != 1) return;
  for (int32_t y = 0; y < a.height; ++y) {
    uint8_t* row = a.grey8[y];
    for (int32_t x = 0; x < a.width; ++x) {
      const int32_t v = 255 - 8 * (255 - int32_t{row[x]});
      row[x] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
  }
}

int32_t RiGainList(const RecognitionContext* c, int32_t gains[4]) {
  int32_t n = 0;
  gains[n++] = 1000;
  for (int i = 0; i < 3; ++i)
    if (c->color_enhance[i] != 0) gains[n++] = c->color_enhance[i];
  return n;
}

namespace {

bool AppendPass(RecognitionResult* r, RecognitionPass* pass) {
  auto* passes = static_cast<RecognitionPass**>(std::realloc(r->passes, sizeof(void*) * (r->pass_count + 1)));
  if (!passes) return false;
  r->passes = passes;
  RiPassList& list = r->image_passes[pass->image_index];
  auto* own = static_cast<RecognitionPass**>(std::realloc(list.passes, sizeof(void*) * (list.count + 1)));
  if (!own) return false;
  list.passes = own;
  r->passes[r->pass_count++] = pass;
  list.passes[list.count++] = pass;
  return true;
}

const ImageArray* ChosenSource(const ImageArray* a8, const ImageArray* a16, const RecognitionContext* c) {
  if (!a16 || !ImArrayValid(*a16) || c->reference) return a8;
  return a16;
}

// Makes the working image of one pass and appends the pass; with spread, the working image
// is a copy of the input with its bright range spread out, with a field shift one whose odd
// rows are moved by it (RiShiftOddRows; neither made unless grey 8-bit). The working image
// is made as for the capture type given, the context's by default.
// 0, 1 when no pass was made, 3 when memory ran out or the image could not be made.
int AddPass(RecognitionResult* result, RecognitionContext* context, const ImageArray* source,
            const ImageArray* source8, int32_t i, int32_t field_mode, int32_t gain, bool spread,
            int32_t capture = 0, int32_t field_shift = 0) {
  ImageArray working;
  if (RiMakeWorkingImage(*source, context->reference, capture ? capture : context->capture_type, context->orientation,
                         field_mode, gain, &working) != 0)
    return 3;
  if (spread || field_shift != 0) {
    if (!ImArrayValid(working)) {
      working = ImCopyArray(*source);
      if (!ImArrayValid(working)) return 3;
    }
    if (working.kind != 1) {
      ImFreeArray(&working);
      return 1;
    }
    if (spread) RiSpreadBright(working);
    RiShiftOddRows(working, field_shift);
  }
  auto* pass = static_cast<RecognitionPass*>(std::calloc(1, sizeof(RecognitionPass)));
  if (!pass) {
    ImFreeArray(&working);
    return 3;
  }
  pass->context = context;
  pass->image_index = i;
  pass->field_mode = field_mode;
  pass->source8 = source8;
  pass->working = working;
  pass->image = ImArrayValid(pass->working) ? &pass->working : source;
  pass->candidate_count = 0;
  pass->candidates = nullptr;
  pass->segments = nullptr;
  if (!AppendPass(result, pass)) {
    RiFreePass(pass);
    return 3;
  }
  return 0;
}

bool AnyRegionRead(const RecognitionResult* r) {
  for (int32_t p = 0; p < r->pass_count; ++p)
    if (RiPassHasReading(r->passes[p])) return true;
  return false;
}

}  // namespace

int RiReadImage(int32_t image_count, const ImageArray* const* arrays8, const ImageArray* const* arrays16,
                RecognitionResult* result, RecognitionContext* context) {
  const int64_t start = RiClockNow();
  const char* countries = context->model_table ? context->model_table->countries : nullptr;
  result->countries = countries ? strdup(countries) : nullptr;
  result->color_inversion = context->color_inversion;
  result->image_passes = static_cast<RiPassList*>(std::calloc(image_count, sizeof(RiPassList)));
  if (!result->image_passes) return 3;
  result->image_count = image_count;

  int32_t gains[4];
  const int32_t gain_count = RiGainList(context, gains);
  const int32_t fields = context->capture_type == kImCaptureInterlacedFull ? 2 : 1;

  for (int32_t field = 0; field < fields; ++field) {
    for (int32_t g = 0; g < gain_count; ++g) {
      for (int32_t i = 0; i < image_count; ++i) {
        const ImageArray* source = ChosenSource(arrays8[i], arrays16[i], context);
        const int32_t field_mode = fields == 1 ? 0 : field + 1;
        if (AddPass(result, context, source, arrays8[i], i, field_mode, gains[g], false) != 0) {
          RiClearResult(result);
          return 3;
        }
        int32_t plates = 0;
        // Memory running out inside a pass is a failure of the call, not a quiet empty pass. A
        // sure reading from a combed crop is checked on one field before it may end the call.
        if (RiDetermineContext(start, context, result->pass_count - 1, result, &plates) != 0 ||
            RiRereadSureCombedRegions(context, start, result->passes[result->pass_count - 1]) != 0) {
          RiClearResult(result);
          return 3;
        }
        if (context->max_plates > 0 && plates >= context->max_plates) return RiMergeResults(result, context);
        if (context->max_time != -1 && RiTimeExceeded(start, context->max_time))
          return RiMergeResults(result, context);
      }
    }
  }
  // Segmentation only reads nothing by design: no retry.
  if (context->steps == 2) return RiMergeResults(result, context);
  // Nothing read at all: a washed-out frame is read once more with its bright range spread.
  if (fields == 1 && !AnyRegionRead(result)) {
    for (int32_t i = 0; i < image_count; ++i) {
      if (context->max_time != -1 && RiTimeExceeded(start, context->max_time)) break;
      const RiPassList& own = result->image_passes[i];
      if (own.count == 0 || !RiLooksWashedOut(*own.passes[0]->image)) continue;
      const int rc = AddPass(result, context, ChosenSource(arrays8[i], arrays16[i], context), arrays8[i], i, 0, 1000,
                             true);
      if (rc == 1) continue;
      int32_t plates = 0;
      if (rc != 0 || RiDetermineContext(start, context, result->pass_count - 1, result, &plates) != 0) {
        RiClearResult(result);
        return 3;
      }
      if (context->max_plates > 0 && plates >= context->max_plates) break;
    }
  }
  // A combed frame under the default capture type read nothing sure: read once more with its
  // odd rows moved back by the field shift, then each field on its own as an interlaced
  // capture reads them; kept when they read clearly better.
  for (int32_t i = 0; i < image_count && fields == 1; ++i) {
    int32_t shift = 0;
    if (!RiWantsFieldPasses(result, i, context, &shift)) continue;
    const int32_t before = result->pass_count;
    bool enough = false, late = false;
    for (int32_t field = shift != 0 ? 0 : 1; field <= 2 && !enough && !late; ++field) {
      for (int32_t g = 0; g < gain_count && !enough && !late; ++g) {
        late = context->max_time != -1 && RiTimeExceeded(start, context->max_time);
        if (late) break;
        int32_t plates = 0;
        const int rc = AddPass(result, context, ChosenSource(arrays8[i], arrays16[i], context), arrays8[i], i, field,
                               gains[g], false, field ? kImCaptureInterlacedFull : 0, field ? 0 : shift);
        if (rc == 1) continue;  // no grey 8-bit frame to move rows in
        if (rc != 0 || RiDetermineContext(start, context, result->pass_count - 1, result, &plates) != 0) {
          RiClearResult(result);
          return 3;
        }
        enough = context->max_plates > 0 && plates >= context->max_plates;
      }
    }
    const int kept = RiKeepFieldPasses(result, i, result->pass_count - before, context);
    if (kept == 3) {
      RiClearResult(result);
      return 3;
    }
    if (late || (kept && enough)) break;
  }
  // Still nothing read surely: regions washed out on their own are read spread out (plain,
  // then smoothed first); still nothing read at all: the first regions smoothed, once and
  // then more.
  for (RiCleaning cleaning :
       {RiCleaning::kSpread, RiCleaning::kSpreadSmoothed, RiCleaning::kSmooth, RiCleaning::kSmoothMore})
    if ((RiCleaningSpreads(cleaning) || !AnyRegionRead(result)) &&
        RiRetryCleanedFirstPasses(context, start, result, cleaning) != 0) {
      RiClearResult(result);
      return 3;
    }
  return RiMergeResults(result, context);
}
