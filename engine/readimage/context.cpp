// The recognition context: defaults, the environment's tuning values, the
// character size and the reference-frame transform.
#include "context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../env/du.h"
#include "../image/im_transform.h"
#include "../segment/segment.h"

namespace {

// Writes the field only when the lookup succeeds, so a default assigned beforehand survives a
// variable that is not set. Each call must therefore come after the default it may replace.
void ReadInt(const char* name, int32_t* field) {
  int32_t value;
  if (DuEnvGetInt(name, &value) == kDuOk) *field = value;
}

}  // namespace

int RiCreateContext(RecognitionContext** out) {
  *out = nullptr;
  // The zero fill matters: the three color_enhance values get no default below and stay 0 unless
  // the environment sets them, and the pointers start out null.
  auto* c = static_cast<RecognitionContext*>(std::calloc(1, sizeof(RecognitionContext)));
  if (!c) return kDuNoMemory;
  c->segment = nullptr;
  c->reference = nullptr;
  c->max_time = -1;
  c->min_confidence = 600;
  c->max_plates = -1;
  c->model_table = nullptr;
  c->steps = 1;
  c->char_min = 10;
  c->char_max = 20;
  c->color_inversion = 0;
  c->capture_type = 1;
  c->orientation = 1;
  c->camera_position = 63;
  c->visible_side = 3;
  c->reject_confidence = -1;
  c->detect_smear = 1;
  c->boost_max_diff_in = 3;
  c->boost_max_diff_out = 3;
  c->boost_max_diff_sum = 5;
  c->boost_min_confidence = 850;
  c->template_min_score = 75;
  c->strict_template_compare = 1;
  c->detect_blobs = 0;
  c->predominant_country = nullptr;
  // Nothing else hangs on the context yet, so a plain free is enough here. The parameters must
  // exist before the segment overrides below write into them.
  if (SegmentCreateParameters(&c->segment) != 0 || !c->segment) {
    std::free(c);
    return kDuNoMemory;
  }
  c->segment->min_score_offset = 30;
  ReadInt("segment.rect_offset", &c->segment->band_offset);
  ReadInt("segment.margin_factor_w", &c->segment->margin_factor_w);
  ReadInt("segment.margin_factor_h", &c->segment->margin_factor_h);
  ReadInt("segment.delete_overlaps", &c->segment->delete_overlaps);
  ReadInt("read_image.detect_smear", &c->detect_smear);
  ReadInt("ENV_RI_BOOST_MAX_DIFF_IN", &c->boost_max_diff_in);
  ReadInt("ENV_RI_BOOST_MAX_DIFF_OUT", &c->boost_max_diff_out);
  ReadInt("ENV_RI_BOOST_MAX_DIFF_SUM", &c->boost_max_diff_sum);
  ReadInt("ENV_RI_BOOST_MIN_CONFIDENCE", &c->boost_min_confidence);
  ReadInt("read_image.ssd_min_gs_score", &c->template_min_score);
  ReadInt("read_image.ssd_strict_gs_ags_compare", &c->strict_template_compare);
  ReadInt("read_image.color_enhance_1", &c->color_enhance[0]);
  ReadInt("read_image.color_enhance_2", &c->color_enhance[1]);
  ReadInt("read_image.color_enhance_3", &c->color_enhance[2]);
  ReadInt("read_image.detect_blobs", &c->detect_blobs);
  const char* country = nullptr;
  int rc = DuEnvGetString("readimage.predominant_country", &country);
  // A copy: the store's own text goes away when the variable is set again.
  if (rc == kDuOk && country) {
    c->predominant_country = strdup(country);
    if (!c->predominant_country) {
      // By now the context owns its segment parameters, so the full teardown is needed; *out is
      // still null for the caller.
      RiDestroyContext(c);
      return kDuNoMemory;
    }
  }
  *out = c;
  return rc;
}

// Accepts null. The context owns its transform, model table, segment parameters and country text,
// so none of them may be used after this call.
void RiDestroyContext(RecognitionContext* c) {
  if (!c) return;
  if (c->reference) ImDestroyTransform(c->reference);
  RiDestroyModelTable(c->model_table);
  SegmentDestroyParameters(c->segment);
  std::free(c->predominant_country);
  std::free(c);
}

// Turns the two heights into levels and lists the whole run between them: levels 3 and 5 give 3,
// 4, 5. Taking min and max makes the loop work whichever height has the lower level, and the count
// limit keeps it inside the array.
void RiSetCharacterSize(RecognitionContext* c, int32_t minimum, int32_t maximum) {
  const int32_t low = SegmentLevelForHeight(minimum), high = SegmentLevelForHeight(maximum);
  int32_t levels[kSegmentLevelCount];
  int32_t count = 0;
  for (int32_t l = std::min(low, high); l <= std::max(low, high) && count < kSegmentLevelCount; ++l) levels[count++] = l;
  if (c->segment) SegmentSetScaleList(c->segment, levels, count);
  c->char_min = minimum;
  c->char_max = maximum;
}

void RiSetDefaultCharacterSize(RecognitionContext* c) {
  const int32_t l = SegmentLevelForHeight(22);
  int32_t levels[3];
  int32_t count = 0;
  // The neighbours are kept only within levels 0 to 9: level 0 gives 0 and 1, level 9 gives 8 and
  // 9.
  if (l - 1 >= 0) levels[count++] = l - 1;
  levels[count++] = l;
  if (l + 1 < 10) levels[count++] = l + 1;
  if (c->segment) SegmentSetScaleList(c->segment, levels, count);
  c->char_min = 13;
  c->char_max = 31;
}

int RiSetReferenceFrame(RecognitionContext* c, const int32_t corners[8], int32_t frame_height, int32_t frame_width,
                        int32_t image_height, int32_t image_width) {
  // The corners come as row, column pairs, so the odd entries are x and the even ones y.
  const double x[4] = {double(corners[1]), double(corners[3]), double(corners[5]), double(corners[7])};
  const double y[4] = {double(corners[0]), double(corners[2]), double(corners[4]), double(corners[6])};
  // Multiplying before dividing keeps the integer scale from collapsing to 0: a frame height of
  // 110 becomes 2420 / 70 = 34.
  const int32_t width = frame_width * 22 / 70, height = frame_height * 22 / 70;
  const int32_t last_row = image_height - 1, last_column = image_width - 1;
  double px[4] = {0, double(last_column), double(last_column), 0};
  double py[4] = {0, 0, double(last_row), double(last_row)};
  // Maps the image's four corners in place; from here px and py hold target-frame positions, which
  // may be negative.
  ImQuadMapPoints(x, y, width, height, px, py, 4);
  int32_t min_row = INT32_MAX, max_row = INT32_MIN, min_column = INT32_MAX, max_column = INT32_MIN;
  for (int i = 0; i < 4; ++i) {
    // Floor after adding 0.5 also rounds negatives to the nearest: -2.6 gives -3, where a bare
    // cast would give -2.
    const auto row = static_cast<int32_t>(std::floor(py[i] + 0.5));
    const auto column = static_cast<int32_t>(std::floor(px[i] + 0.5));
    // The extremes become margins: with height 34, rows from -12 to 50 need 12 rows above and 50 -
    // 34 + 1 = 17 below.
    min_row = std::min(min_row, row);
    max_row = std::max(max_row, row);
    min_column = std::min(min_column, column);
    max_column = std::max(max_column, column);
  }
  // Margins large enough that the whole input image lies inside the target frame.
  ImTransform* t = ImCreateTransform(x, y, image_width, image_height, width, height, -min_row, -min_column,
                                     max_row - height + 1, max_column - width + 1, kImWarpBilinear, 1);
  // The old transform is released only once the new one exists, so a failure leaves the previous
  // reference frame in force.
  if (!t) return 3;
  if (c->reference) ImDestroyTransform(c->reference);
  c->reference = t;
  return 0;
}
