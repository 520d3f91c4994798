/*
 * Checks how the config, request and state records are created, filled with start values and
 * destroyed, then the environment keys, the version check and the coordinate mappers. Functions
 * report through integer codes, with 0 for success. Each test makes the records it needs, but the
 * defaults behind a new config are shared by the whole process, so a test that changes them has to
 * put them back.
 */
#include <gtest/gtest.h>

#include "../../env/du.h"
#include "fc_internal.h"
#include "fc_library.h"

namespace {

TEST(FcRecords, CreateAndDestroyCheckTheirWords) {
  // A null out pointer gives code 2 from all three creators, before any record is handed out.
  EXPECT_EQ(FcCreateConfig(nullptr), 2);
  EXPECT_EQ(FcCreateRequest(nullptr), 2);
  EXPECT_EQ(FcCreateState(nullptr), 2);
  FcConfig* c = nullptr;
  FcRequest* r = nullptr;
  FcState* s = nullptr;
  ASSERT_EQ(FcCreateConfig(&c), 0);
  ASSERT_EQ(FcCreateRequest(&r), 0);
  ASSERT_EQ(FcCreateState(&s), 0);
  // Each record stores its own address in its check word, and the destroy calls compare the two.
  EXPECT_EQ(c->check, c);
  EXPECT_EQ(r->check, r);
  EXPECT_EQ(s->check, s);
  // A copy carries the wrong address in its check word.
  FcConfig fake_c = *c;
  FcRequest fake_r = *r;
  FcState fake_s = *s;
  // The refusal code tells which record was bad: 7 for config, 6 for request, 8 for state. The
  // copies live on the stack, so a destroy call that accepted one would free memory that never
  // came from the heap.
  EXPECT_EQ(FcDestroyConfig(&fake_c), 7);
  EXPECT_EQ(FcDestroyRequest(&fake_r), 6);
  EXPECT_EQ(FcDestroyState(&fake_s), 8);
  EXPECT_EQ(FcDestroyConfig(nullptr), 0);
  EXPECT_EQ(FcDestroyRequest(nullptr), 0);
  EXPECT_EQ(FcDestroyState(nullptr), 0);
  EXPECT_EQ(FcDestroyConfig(c), 0);
  EXPECT_EQ(FcDestroyRequest(r), 0);
  EXPECT_EQ(FcDestroyState(s), 0);
}

TEST(FcRecords, StartValues) {
  FcRequest* r = nullptr;
  FcState* s = nullptr;
  ASSERT_EQ(FcCreateRequest(&r), 0);
  ASSERT_EQ(FcCreateState(&s), 0);
  EXPECT_EQ(r->min_char_height, 12);
  EXPECT_EQ(r->max_char_height, 30);
  EXPECT_EQ(r->expected_char_height, -1);
  EXPECT_EQ(r->rows, 1);
  EXPECT_EQ(r->width_percentage, 100);
  EXPECT_EQ(r->left_margin, -1);
  EXPECT_EQ(r->bottom_margin, -1);
  EXPECT_EQ(s->first_call, 1);
  EXPECT_EQ(s->progress, -1000);
  EXPECT_EQ(s->contrast, -1);
  EXPECT_EQ(s->dark_level, -1);
  EXPECT_EQ(s->first_line_top, -1);
  EXPECT_FALSE(ImArrayValid(s->segmentation));
  EXPECT_FALSE(ImArrayValid(s->dark_votes));
  EXPECT_EQ(s->lattice, nullptr);
  EXPECT_EQ(s->transform, nullptr);
  FcDestroyRequest(r);
  FcDestroyState(s);
}

struct KeyCase {
  const char* key;
  // A pointer to member lets one loop read a different field of the shared defaults for each key.
  int32_t FcConfig::*field;
  int32_t default_value;
};

const KeyCase kKeyCases[] = {
    {"fc.config_stack_size", &FcConfig::stack_size, 10},
    {"fc.config_min_gradient", &FcConfig::min_gradient, 5},
    {"fc.config_add_mean_steps", &FcConfig::add_mean_steps, -1},
    {"fc.config_stack_image_sh", &FcConfig::stack_image_sh, 224},
    {"fc.config_stack_image_rh", &FcConfig::stack_image_rh, 112},
    {"fc.config_ideal_sw", &FcConfig::ideal_sw, 35},
    {"fc.config_detect_ai_max_pixel_value", &FcConfig::detect_ai_max_pixel_value, 255},
    {"fc.config_detect_ai_min_nof_artificial_lines", &FcConfig::detect_ai_min_nof_artificial_lines, 50},
    {"fc.config_disable_segment_height_test", &FcConfig::disable_segment_height_test, 1},
    {"fc.config_max_time", &FcConfig::max_time, -1},
    {"fc.config_cfa_mask_used", &FcConfig::cfa_mask_used, -1},
    {"fc.config_must_be_white_gray_value", &FcConfig::must_be_white_gray_value, 240},
    {"fc.config_min_percentage_white_pixels", &FcConfig::min_percentage_white_pixels, 10},
    {"fc.config_enable_gle_cleaning", &FcConfig::enable_gle_cleaning, 0},
};

TEST(FcRecords, DefaultsAndEnvironmentKeys) {
  ASSERT_EQ(DuInitialize("5", "0"), 0);
  // Reading does not reset a field whose key is absent, so the loop below sees the built-in values
  // only if no earlier test left changed defaults behind.
  DuEnvClear();
  FcReadConfiguration();
  for (const KeyCase& k : kKeyCases) EXPECT_EQ(FcDefaults().*(k.field), k.default_value) << k.key;
  // Integers replace the default; a text of the same name leaves it.
  ASSERT_EQ(DuEnvSetInt("fc.config_stack_size", 7), 0);
  ASSERT_EQ(DuEnvSetString("fc.config_ideal_sw", "40"), 0);
  ASSERT_EQ(DuEnvSetInt("fc.config_enable_gle_cleaning", 1), 0);
  FcReadConfiguration();
  EXPECT_EQ(FcDefaults().stack_size, 7);
  EXPECT_EQ(FcDefaults().ideal_sw, 35);
  EXPECT_EQ(FcDefaults().enable_gle_cleaning, 1);
  // A new config starts from the current defaults, here 7 instead of the built-in 10.
  FcConfig* c = nullptr;
  ASSERT_EQ(FcCreateConfig(&c), 0);
  EXPECT_EQ(c->stack_size, 7);
  FcDestroyConfig(c);
  DuEnvClear();
  FcReadConfiguration();  // keys gone: the values read before stay
  EXPECT_EQ(FcDefaults().stack_size, 7);
  // Clearing the keys does not undo 7 and 1, so the built-in 10 and 0 are written through the same
  // keys and read once more. Without this, later tests in the same process would create configs
  // with a stack size of 7.
  DuEnvSetInt("fc.config_stack_size", 10);
  DuEnvSetInt("fc.config_enable_gle_cleaning", 0);
  FcReadConfiguration();
  DuEnvClear();
}

TEST(FcRecords, InitializeRefusesAnotherVersion) {
  // A matching major version is not enough, and "80" shows that a shared first digit does not
  // count as a match.
  EXPECT_EQ(FcInitialize("8", "1"), 15);
  EXPECT_EQ(FcInitialize("80", "0"), 15);
  const char *major = nullptr, *name = nullptr;
  EXPECT_STREQ(FcGetVersion(&major, nullptr, nullptr, &name), "8.0.24 (built on Apr 15 2009 09:07:52)");
  EXPECT_STREQ(major, "8");
  EXPECT_STREQ(name, "FC-module with ACE, GLE");
}

TEST(FcRecords, MappersRefuseWithoutScaleOrTransform) {
  FcState* s = nullptr;
  ASSERT_EQ(FcCreateState(&s), 0);
  FcPoint p{3, 4};
  EXPECT_EQ(FcStackToRegion(nullptr, 1, 1, &p), 8);
  EXPECT_EQ(FcStackToRegion(s, 1, 1, &p), 5);
  EXPECT_EQ(FcStackToRectified(s, &p), 5);
  int32_t x = 1, y = 1;
  EXPECT_EQ(FcRectifiedToRegion(s, &x, &y), 5);
  int32_t h = 0;
  // On a fresh state the call still succeeds, and -1 in the output marks that there is no
  // estimate.
  EXPECT_EQ(FcEstimateTextHeight(s, &h), 0);
  EXPECT_EQ(h, -1);
  // Scales are percentages of the region size, and mapping back drops the fraction: 101 * 100 /
  // 200 = 50.5 gives 50, and 39 * 100 / 400 = 9.75 gives 9.
  s->horizontal_scale = 200;
  s->vertical_scale = 400;
  ASSERT_EQ(FcStackToRegion(s, 101, 39, &p), 0);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 9);
  FcDestroyState(s);
}

}  // namespace
