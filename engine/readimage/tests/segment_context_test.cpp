// The segment parameters of the recognition context: defaults and environment, the scale
// list from the character size, and what a context build or an area refresh puts there.
#include <gtest/gtest.h>

#include <vector>

#include "env/du.h"
#include "image/im_transform.h"
#include "korvane.h"
#include "readimage/context.h"
#include "readimage/context_update.h"
#include "segment/segment.h"
#include "settings/settings.h"
#include "syntax/tests/in_process_engine.h"

namespace {

// Checks what a recognition context holds in its segment parameters, reached by two routes. The
// first tests create a bare context and look at its defaults, the environment values it takes up
// and the levels that a character size selects. The later ones go through a settings handle: a
// setter changes the settings, KorvaneUpdateRecognitionContext carries the change into the
// context, and only then are the parameters read. Environment values are shared by the tests, so
// they are set before the context is made or updated and cleared after each test.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

// Base of the tests that may touch the environment; TearDown runs even when an ASSERT ends a test
// early, so a tuned value cannot reach the next one.
class SegmentContext : public testing::Test {
 protected:
  void TearDown() override { DuEnvClear(); }
};

// Copies the level list into a vector, so that a mismatch in length or content shows in one
// comparison. The context, its segment parameters and the scale list must all be non-null.
std::vector<int32_t> Levels(const RecognitionContext* c) {
  const SegmentScaleList* s = c->segment->scale_list;
  return std::vector<int32_t>(s->levels, s->levels + s->count);
}

// Owns a bare context for one scope, so an early return from a failed ASSERT still destroys it.
struct Context {
  RecognitionContext* c = nullptr;
  Context() { RiCreateContext(&c); }
  ~Context() { RiDestroyContext(c); }
  RecognitionContext* operator->() const { return c; }
};

TEST_F(SegmentContext, NewContextHoldsTheSegmentDefaults) {
  Context c;
  ASSERT_NE(c.c, nullptr);
  const SegmentParameters* p = c->segment;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->min_score_offset, 30);
  EXPECT_EQ(p->search_area, nullptr);
  // Level 7 is absent from this initial list, though a character size range can select it, as 10
  // to 500 does below.
  EXPECT_EQ(Levels(c.c), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9}));
  EXPECT_EQ(p->plate_colour, 1);
  EXPECT_EQ(p->rows_mode, 1);
  EXPECT_EQ(p->band_offset, 0);
  EXPECT_EQ(p->margin_factor_w, 50);
  EXPECT_EQ(p->margin_factor_h, 150);
  EXPECT_EQ(p->delete_overlaps, 1);
}

TEST_F(SegmentContext, EnvironmentTunesTheSearch) {
  DuEnvSetInt("segment.rect_offset", 20);
  DuEnvSetInt("segment.margin_factor_w", 30);
  DuEnvSetInt("segment.margin_factor_h", 100);
  DuEnvSetString("segment.delete_overlaps", "0");  // another kind: the default stays
  Context c;
  EXPECT_EQ(c->segment->band_offset, 20);
  EXPECT_EQ(c->segment->margin_factor_w, 30);
  EXPECT_EQ(c->segment->margin_factor_h, 100);
  EXPECT_EQ(c->segment->delete_overlaps, 1);
  DuEnvSetInt("segment.delete_overlaps", 0);
  // The integer is set after the first context was made, so a second one is created to take it up.
  Context d;
  EXPECT_EQ(d->segment->delete_overlaps, 0);
}

TEST_F(SegmentContext, CharacterSizeSelectsTheLevels) {
  Context c;
  RiSetCharacterSize(c.c, 20, 40);
  EXPECT_EQ(Levels(c.c), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(c->char_min, 20);
  EXPECT_EQ(c->char_max, 40);
  RiSetDefaultCharacterSize(c.c);
  // Shorter than the list before it: a new size replaces the levels and does not add to them. It
  // also differs from the list a new context starts with.
  EXPECT_EQ(Levels(c.c), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(c->char_min, 13);
  EXPECT_EQ(c->char_max, 31);
  RiSetCharacterSize(c.c, 13, 13);
  // Equal bounds still select one level, not an empty list.
  EXPECT_EQ(Levels(c.c), (std::vector<int32_t>{0}));
  RiSetCharacterSize(c.c, 10, 500);
  EXPECT_EQ(Levels(c.c), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Sizes the wrong way round still give the levels between them.
  RiSetCharacterSize(c.c, 40, 20);
  EXPECT_EQ(Levels(c.c), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

struct Handle {
  KorvaneSettings s = nullptr;
  // A list whose model table builds: a context is not made without one, and the fixture's
  // full list holds a style whose typeface no readchar model provides.
  Handle() {
    KorvaneCreateSettings("segment", &s);
    KorvaneSetCountries(s, "D,XA");
  }
  ~Handle() { KorvaneDestroySettings(s); }
  // Goes through s->context at each call, so it follows a context that an update has replaced.
  // Call it after KorvaneUpdateRecognitionContext.
  const SegmentParameters* segment() const { return s->context->segment; }
};

TEST_F(SegmentContext, BuildTakesColourRowsAndInversionFromTheCountries) {
  struct Case {
    const char* countries;
    // Both numbers combine over the countries like bits: D gives colour 1 and XA gives 2, so
    // "D,XA" gives 1 | 2 = 3; its rows are 3 | 1 = 3.
    int32_t plate_colour, rows_mode;
  } cases[] = {{"XA", 2, 1}, {"D[NORMAL[P1,P2]]", 1, 3}, {"D,XA", 3, 3}, {"XB", 1, 2}};
  for (const Case& k : cases) {
    Handle h;
    ASSERT_EQ(KorvaneSetCountries(h.s, k.countries), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneSetImageColorInversion(h.s, 1), KORVANE_RETURN_OK);
    ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
    EXPECT_EQ(h.segment()->plate_colour, k.plate_colour) << k.countries;
    EXPECT_EQ(h.segment()->rows_mode, k.rows_mode) << k.countries;
    EXPECT_EQ(h.segment()->colour_inversion, 1);
    // The inversion is held twice, in the segment parameters and in the context itself, and a
    // build has to set both.
    EXPECT_EQ(h.s->context->color_inversion, 1);
    EXPECT_EQ(h.segment()->min_score_offset, 30);
    // The settings' default character size, 10 to 120: levels 0 to 8.
    EXPECT_EQ(Levels(h.s->context), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  }
}

TEST_F(SegmentContext, ForcedPlateColour) {
  struct Case {
    bool set_int;
    int32_t value;
    // XA alone gives 2, so 2 here means the forced value was not taken: 0 and 4 are refused, and
    // so is a "3" stored as a string.
    int32_t expected;
  } cases[] = {{true, 3, 3}, {true, 1, 1}, {true, 4, 2}, {true, 0, 2}, {false, 3, 2}};
  for (const Case& k : cases) {
    // TearDown runs once, after the whole loop. Without this the integer of the previous case
    // would still be there when the string case starts.
    DuEnvClear();
    if (k.set_int) {
      DuEnvSetInt("ENV_INTERFACE_SEGMENT_FORCE_PLATE_COLOR", k.value);
    } else {
      DuEnvSetString("ENV_INTERFACE_SEGMENT_FORCE_PLATE_COLOR", "3");
    }
    Handle h;
    ASSERT_EQ(KorvaneSetCountries(h.s, "XA"), KORVANE_RETURN_OK);  // light on dark: mode 2
    ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
    EXPECT_EQ(h.segment()->plate_colour, k.expected) << k.value;
  }
}

TEST_F(SegmentContext, RectangleAreaIsBuiltAndRefreshed) {
  Handle h;
  ASSERT_EQ(KorvaneSetImageCaptureType(h.s, KORVANE_CAPTURE_INTERLACED_HALF), KORVANE_RETURN_OK);
  // The order is top, left, bottom, right. The rows 100 and 200 become 200 and 400, while column
  // 20 stays as it is.
  ASSERT_EQ(KorvaneSetAreaOfInterest(h.s, 100, 20, 200, -1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  const SegmentSearchArea* a = h.segment()->search_area;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, kSegmentAreaRectangle);
  EXPECT_EQ(a->first.row, 200);  // half-height fields: rows doubled
  EXPECT_EQ(a->first.column, 20);
  EXPECT_EQ(a->second.row, 400);
  // A right edge of -1 leaves the column flag at 0; the given column 300 below sets it to 1.
  EXPECT_EQ(a->second.column_flag, 0);
  // Only the rectangle changes: the same context, a new area.
  RecognitionContext* built = h.s->context;
  ASSERT_EQ(KorvaneSetAreaOfInterest(h.s, 50, 0, 60, 300), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  EXPECT_EQ(h.s->context, built);
  // Fetched again because the refresh puts a new area in place; the earlier pointer must not be
  // used after it.
  a = h.segment()->search_area;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->first.row, 100);
  EXPECT_EQ(a->second.row, 120);
  EXPECT_EQ(a->second.column, 300);
  EXPECT_EQ(a->second.column_flag, 1);
  // Back to the whole image: no area at all.
  ASSERT_EQ(KorvaneSetAreaOfInterest(h.s, 0, 0, -1, -1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  EXPECT_EQ(h.s->context, built);
  EXPECT_EQ(h.segment()->search_area, nullptr);
}

TEST_F(SegmentContext, TurnedRectangle) {
  Handle h;
  ASSERT_EQ(KorvaneSetImageOrientation(h.s, KORVANE_ORIENTATION_180), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetAreaOfInterest(h.s, 10, 20, 100, 200), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  const SegmentSearchArea* a = h.segment()->search_area;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->first.row_flag, 0);
  EXPECT_EQ(a->first.column_flag, 0);
  // The test sets no image size, so it expects row 100 as given with its flag at 0, not a row
  // subtracted from a height.
  EXPECT_EQ(a->second.row, 100);
  EXPECT_EQ(a->second.row_flag, 0);
}

TEST_F(SegmentContext, MaskArea) {
  Handle h;
  // Six rows of eight columns, stored row by row: row 2, column 3 is element 19 and row 4, column
  // 6 is element 38.
  std::vector<uint8_t> mask(6 * 8, 0);
  mask[2 * 8 + 3] = 1;
  mask[4 * 8 + 6] = 1;
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(h.s, mask.data(), 6, 8, 0), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  const SegmentSearchArea* a = h.segment()->search_area;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, kSegmentAreaMask);
  EXPECT_EQ(a->mask_rows, 6);
  EXPECT_EQ(a->mask_columns, 8);
  // The bounds are inclusive and enclose the two set elements, giving rows 2 to 4 and columns 3 to
  // 6.
  EXPECT_EQ(a->min_row, 2);
  EXPECT_EQ(a->max_row, 4);
  EXPECT_EQ(a->min_column, 3);
  EXPECT_EQ(a->max_column, 6);
  EXPECT_EQ(a->mask[2 * 8 + 3], 1);
  EXPECT_EQ(a->mask[0], 0);
}

TEST_F(SegmentContext, AreaThroughTheReferenceFrame) {
  Handle h;
  ASSERT_EQ(KorvaneSetImageSize(h.s, 480, 640), KORVANE_RETURN_OK);
  // The four corners, as row and column pairs, lie around the rectangle set next, rows 150 to 250
  // and columns 200 to 400.
  ASSERT_EQ(KorvaneSetReferenceFrame(h.s, 100, 150, 90, 450, 300, 470, 310, 140, 140, 420), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetAreaOfInterest(h.s, 150, 200, 250, 400), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  const RecognitionContext* c = h.s->context;
  ASSERT_NE(c->reference, nullptr);
  // With a reference frame the levels are those of RiSetDefaultCharacterSize, not the 0 to 8 that
  // the settings' own character size gives.
  EXPECT_EQ(Levels(c), (std::vector<int32_t>{1, 2, 3}));
  const SegmentSearchArea* a = c->segment->search_area;
  ASSERT_NE(a, nullptr);
  // A plain rectangle was set, yet it arrives as a mask once it has passed through the frame.
  EXPECT_EQ(a->kind, kSegmentAreaMask);
  // The mask covers the rectified canvas; the rectangle lies inside the frame, so inside it.
  const int32_t canvas_height = c->reference->top + c->reference->inner_height + c->reference->bottom;
  const int32_t canvas_width = c->reference->left + c->reference->inner_width + c->reference->right;
  EXPECT_EQ(a->mask_rows, canvas_height);
  EXPECT_EQ(a->mask_columns, canvas_width);
  // The comparisons are strict, so a mask that touches a border of the canvas fails, as one
  // filling the whole canvas would.
  EXPECT_GT(a->min_row, 0);
  EXPECT_LT(a->max_row, canvas_height - 1);
  EXPECT_GT(a->min_column, 0);
  EXPECT_LT(a->max_column, canvas_width - 1);
}

}  // namespace
