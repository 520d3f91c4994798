// The recognition context and the country model table, on an engine started in-process
// over the syntax fixture modules (D, XA, XB, XC).
#include <gtest/gtest.h>

#include <string>

#include "env/du.h"
#include "font/rc.h"
#include "image/im_transform.h"
#include "korvane.h"
#include "modload/cs.h"
#include "syntax/tests/in_process_engine.h"
#include "readimage/context.h"
#include "readimage/context_update.h"
#include "settings/settings.h"
#include "syntax/syntax.h"

namespace {

// Checks how recognition contexts and country model tables take their values from defaults,
// environment variables and the public settings calls. The first tests build a context or table
// directly through small owning wrappers and compare its fields; the last ones go through a
// settings handle and watch when its context is replaced. Tables resolve their countries, styles
// and models from the loaded fixture modules, so the engine has to be up before a test body runs.
// Registering it as a global environment does that, and GoogleTest owns and deletes the object.
// Environment variables have to be set before the wrapper is constructed, because construction is
// what reads them.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

// Variables set by a test are gone before the next one.
class WithEnvironment : public testing::Test {
 protected:
  void TearDown() override { DuEnvClear(); }
};

// Owns one model table for the length of a scope. The order of the members matters: t is set to
// null first, then the initialiser of rc runs the create call, which writes t. With rc declared
// first, the null initialiser of t would run afterwards and wipe the new pointer. A refused table
// leaves t null, so check rc before using the arrow.
struct Table {
  RiModelTable* t = nullptr;
  int rc;
  Table(const char* text, int32_t side = 3, RiCountryPredicate predicate = nullptr)
      : rc(RiCreateModelTable(text, side, predicate, &t)) {}
  ~Table() { RiDestroyModelTable(t); }
  RiModelTable* operator->() const { return t; }
};

// Follows the same member order as Table, for the same reason. A code other than kDuOk in rc does
// not mean that there is no context, so the pointer is what tells success.
struct Context {
  RecognitionContext* c = nullptr;
  int rc;
  Context() : rc(RiCreateContext(&c)) {}
  ~Context() { RiDestroyContext(c); }
  RecognitionContext* operator->() const { return c; }
};

// Gives the registry's index for a country code, or -1 if the lookup writes nothing. Registry
// indexes are not positions in a model table.
int32_t Registry(const char* code) {
  int32_t index = -1;
  CsCountryIndex(code, &index);
  return index;
}

// Gives the plate index of the style at zero-based position `which` within the selection that
// style_text makes. For "D" the selection is P1, P2, P4, so position 2 means P4. Only the integer
// leaves the function, so the temporary options can be destroyed before the return.
int32_t PlateIndex(const char* style_text, int32_t which) {
  SyntaxOptions* o = nullptr;
  SyntaxCreateOptions(&o);
  SyntaxSetStyles(o, style_text);
  int32_t plate = -1, font = -1;
  SyntaxGetStyle(o, which, &plate, &font);
  SyntaxDestroyOptions(o);
  return plate;
}

TEST_F(WithEnvironment, ContextDefaults) {
  Context c;
  ASSERT_NE(c.c, nullptr);
  EXPECT_EQ(c.rc, kDuUndefined);  // the code of the last variable read
  EXPECT_EQ(c->max_time, -1);
  EXPECT_EQ(c->min_confidence, 600);
  EXPECT_EQ(c->max_plates, -1);
  EXPECT_EQ(c->steps, 1);
  EXPECT_EQ(c->char_min, 10);
  EXPECT_EQ(c->char_max, 20);
  EXPECT_EQ(c->detect_smear, 1);
  EXPECT_EQ(c->boost_max_diff_in, 3);
  EXPECT_EQ(c->boost_max_diff_out, 3);
  EXPECT_EQ(c->boost_max_diff_sum, 5);
  EXPECT_EQ(c->boost_min_confidence, 850);
  EXPECT_EQ(c->template_min_score, 75);
  EXPECT_EQ(c->strict_template_compare, 1);
  EXPECT_EQ(c->color_enhance[0] + c->color_enhance[1] + c->color_enhance[2], 0);
  EXPECT_EQ(c->detect_blobs, 0);
  EXPECT_EQ(c->predominant_country, nullptr);
  EXPECT_EQ(c->reference, nullptr);
  EXPECT_EQ(c->model_table, nullptr);
}

TEST_F(WithEnvironment, ContextReadsTheEnvironment) {
  DuEnvSetInt("ENV_RI_BOOST_MIN_CONFIDENCE", 910);
  // The number in the variable's name counts from one: color_enhance_2 lands in color_enhance[1].
  DuEnvSetInt("read_image.color_enhance_2", 1200);
  DuEnvSetString("read_image.detect_blobs", "1");  // another kind: ignored
  DuEnvSetString("readimage.predominant_country", "XA");
  Context c;
  EXPECT_EQ(c.rc, kDuOk);
  EXPECT_EQ(c->boost_min_confidence, 910);
  EXPECT_EQ(c->color_enhance[1], 1200);
  EXPECT_EQ(c->detect_blobs, 0);
  EXPECT_STREQ(c->predominant_country, "XA");
}

TEST_F(WithEnvironment, CharacterSizes) {
  Context c;
  RiSetCharacterSize(c.c, 20, 40);
  EXPECT_EQ(c->char_min, 20);
  EXPECT_EQ(c->char_max, 40);
  // These defaults, 13 to 31, differ from the 10 to 20 that a fresh context starts with.
  RiSetDefaultCharacterSize(c.c);
  EXPECT_EQ(c->char_min, 13);
  EXPECT_EQ(c->char_max, 31);
}

TEST_F(WithEnvironment, ReferenceFrameKeepsTheWholeImageInsideTheTarget) {
  Context c;
  // Corners (row, column): top-left, top-right, bottom-right, bottom-left.
  const int32_t corners[8] = {100, 150, 90, 450, 300, 470, 310, 140};
  ASSERT_EQ(RiSetReferenceFrame(c.c, corners, 140, 420, 480, 640), 0);
  const ImTransform* t = c->reference;
  ASSERT_NE(t, nullptr);
  // The multiplication has to come first in integer arithmetic: 420 * 22 / 70 is 132 and 140 * 22
  // / 70 is 44, while 22 / 70 on its own would be 0.
  EXPECT_EQ(t->inner_width, 420 * 22 / 70);
  EXPECT_EQ(t->inner_height, 140 * 22 / 70);
  EXPECT_EQ(t->source_width, 640);
  EXPECT_EQ(t->source_height, 480);
  EXPECT_GT(t->top, 0);
  EXPECT_GT(t->left, 0);
  // The image corners land inside the canvas, the frame corner at the inner rectangle's origin.
  double px[5] = {0, 639, 639, 0, 150}, py[5] = {0, 0, 479, 479, 100};
  // Points go in as separate x and y arrays, whereas the corners above are (row, column) pairs.
  // The fifth point, x 150 and y 100, is therefore the frame's top-left corner, given above as
  // 100, 150. The arrays are transformed in place.
  ImTransformPoints(t, px, py, 5);
  const int32_t width = t->left + t->inner_width + t->right, height = t->top + t->inner_height + t->bottom;
  for (int i = 0; i < 4; ++i) {
    // Coordinates refer to pixel centres, so a canvas of the given width reaches from -0.5 to
    // width - 0.5.
    EXPECT_GE(px[i], -0.5) << i;
    EXPECT_LE(px[i], width - 0.5) << i;
    EXPECT_GE(py[i], -0.5) << i;
    EXPECT_LE(py[i], height - 0.5) << i;
  }
  EXPECT_NEAR(px[4], t->left, 1e-6);
  EXPECT_NEAR(py[4], t->top, 1e-6);
  // A degenerate quadrangle gives no transform and keeps the old one.
  const int32_t flat[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(RiSetReferenceFrame(c.c, flat, 140, 420, 480, 640), 3);
  EXPECT_EQ(c->reference, t);
}

TEST_F(WithEnvironment, ModelTableCountryDefaults) {
  Table t("XA,D");
  ASSERT_EQ(t.rc, kRiTableOk);
  ASSERT_EQ(t->country_count, 2);
  EXPECT_STREQ(t->countries, "XA,D");
  // Positions in the table follow the order of the text, so XA is 0 and D is 1 here.
  EXPECT_EQ(t->registry_indexes[0], Registry("XA"));
  EXPECT_EQ(t->registry_indexes[1], Registry("D"));
  const SyntaxOptions* xa = t->syntax[0];
  const SyntaxOptions* d = t->syntax[1];
  EXPECT_EQ(xa->flags, 8 + 64);  // every country without its own row
  EXPECT_EQ(xa->max_deletions, 1);
  EXPECT_EQ(xa->keep_confidence, 500);
  EXPECT_EQ(d->flags, 8 + 1024);
  EXPECT_EQ(d->max_deletions, 0);
  EXPECT_EQ(d->keep_confidence, 1000);
  for (const SyntaxOptions* o : {xa, d}) {
    EXPECT_EQ(o->min_confidence, 200);
    EXPECT_EQ(o->max_options, 15);
    EXPECT_EQ(o->result_mode, 2);
    EXPECT_EQ(o->presorted, 1);
    EXPECT_EQ(o->visible_side, 3);
  }
  const char* text = nullptr;
  SyntaxGetStyleText(d, 0, &text);
  EXPECT_STREQ(text, "D");
}

TEST_F(WithEnvironment, ModelTableEnvironmentOverrides) {
  // A variable without a country applies to the whole table, and one naming a country wins over
  // it: D ends with 2 deletions, XA with the general 4.
  DuEnvSetInt("ENV_RI_SYNTAX_MAX_NOF_DELETIONS", 4);
  DuEnvSetInt("ENV_RI_D_SYNTAX_MAX_NOF_DELETIONS", 2);
  DuEnvSetInt("ENV_RI_SYNTAX_POSITION_KEEP_CONFIDENCE", 950);
  DuEnvSetInt("ENV_RI_XA_SYNTAX_QUESTION", 3);
  DuEnvSetInt("ENV_RI_XA_SYNTAX_OPTION_BEST_PER_MODEL", 1);
  DuEnvSetInt("ENV_RI_XA_SYNTAX_OPTION_RESOLVE_SIDES", 2);  // counts only when 1
  DuEnvSetInt("ENV_RI_D_SYNTAX_QUESTION", 7);               // outside 1..4: the defaults stay
  DuEnvSetInt("ENV_RI_D_SYNTAX_OPTION_BEST_PER_MODEL", 1);
  DuEnvSetInt("ENV_RI_ENABLE_SPECIAL_SYMBOL_TEST", 3);
  DuEnvSetInt("ENV_RI_XA_ENABLE_SPECIAL_SYMBOL_TEST", 5);
  Table t("XA,D");
  ASSERT_EQ(t.rc, kRiTableOk);
  // A valid question replaces the default flags instead of adding to them: 8 + 64 gives way to 4
  // for the question and 32 for best per model. The resolve-sides value of 2 adds nothing.
  EXPECT_EQ(t->syntax[0]->flags, 4 + 32);
  EXPECT_EQ(t->syntax[0]->max_deletions, 4);
  EXPECT_EQ(t->syntax[0]->keep_confidence, 950);
  // With its question refused, D's best-per-model variable has no effect either: the 32 is absent
  // from 8 + 1024.
  EXPECT_EQ(t->syntax[1]->flags, 8 + 1024);
  EXPECT_EQ(t->syntax[1]->max_deletions, 2);
  EXPECT_EQ(t->special_symbol_tests[0], 5);
  EXPECT_EQ(t->special_symbol_tests[1], 3);
}

TEST_F(WithEnvironment, ModelTableRefusals) {
  EXPECT_EQ(Table("").rc, kRiTableBadText);
  EXPECT_EQ(Table(nullptr).rc, kRiTableBadText);
  EXPECT_EQ(Table("GB").rc, kRiTableBadText);
  EXPECT_EQ(Table("D[").rc, kRiTableBadText);
  EXPECT_EQ(Table("D[EMPTY]").rc, kRiTableNoMemory);  // selects nothing
  EXPECT_EQ(Table("XC").rc, kRiTableUnknownReadcharModel);
  // The predicate gets a registry index, and nonzero accepts the country. One refused country
  // fails the whole table, even though D was accepted. The lambda captures nothing, which lets it
  // convert to a plain function pointer.
  Table refused("D,XA", 3, [](int32_t index) { return index == Registry("D") ? 1 : 0; });
  EXPECT_EQ(refused.rc, kRiTableCountryNotLoaded);
  EXPECT_EQ(refused.t, nullptr);
  EXPECT_EQ(Table("D,XA", 3, [](int32_t) { return 1; }).rc, kRiTableOk);
}

TEST_F(WithEnvironment, ModelTableReadcharModels) {
  Table t("D,XA");
  ASSERT_EQ(t.rc, kRiTableOk);
  const int32_t d_model = RcFindModelByFont("D:FX"), xa_model = RcFindModelByFont("XA:FA");
  ASSERT_GE(d_model, 0);
  ASSERT_GE(xa_model, 0);
  EXPECT_EQ(RcFindModelByFont("D:FY"), d_model);
  // The typefaces FX and FY share one readchar model, so D's three styles add a single entry, and
  // XA adds the second. model_compact is the way back: from a model id to its position in
  // distinct_ids.
  ASSERT_EQ(t->distinct_count, 2);
  EXPECT_EQ(t->distinct_ids[0], d_model);
  EXPECT_EQ(t->distinct_ids[1], xa_model);
  EXPECT_EQ(t->model_compact[d_model], 0);
  EXPECT_EQ(t->model_compact[xa_model], 1);
  ASSERT_EQ(t->model_counts[0], 1);
  EXPECT_EQ(t->model_ids[0][0], d_model);
  EXPECT_EQ(t->model_ids[1][0], xa_model);
  // D's NORMAL styles are P1 and P2 (typeface FX) and P4 (FY): the last style naming a typeface wins.
  const int32_t p2 = PlateIndex("D", 1), p4 = PlateIndex("D", 2), xa_p1 = PlateIndex("XA", 0);
  EXPECT_EQ(t->font_style[RcGetFontIndex("D:FX")], p2);
  EXPECT_EQ(t->font_style[RcGetFontIndex("D:FY")], p4);
  EXPECT_EQ(t->font_style[RcGetFontIndex("XA:FA")], xa_p1);
  // The compact number is not the style's position in its country: P4 is D's third style and still
  // gets 0. Here it equals the compact number of the model that reads the style's typeface.
  EXPECT_EQ(t->style_compact[p4], 0);
  EXPECT_EQ(t->style_compact[xa_p1], 1);
  EXPECT_EQ(t->largest_style_id, xa_p1);
  EXPECT_EQ(t->style_compact[PlateIndex("D[HISTORICAL]", 0)], -1);  // not in the list
}

TEST_F(WithEnvironment, ModelTableKeepsEachCountrysSelection) {
  // The bracket narrows D alone; XA keeps its normal selection.
  Table t("D[HISTORICAL],XA");
  ASSERT_EQ(t.rc, kRiTableOk);
  ASSERT_EQ(t->country_count, 2);
  EXPECT_EQ(t->syntax[0]->style_count, 1);
  EXPECT_STREQ(t->syntax[0]->styles[0].name, "D:HISTORICAL:P3");
  const char* text = nullptr;
  // Level 2 spells the selection out down to the style, where level 0 gives only the country.
  SyntaxGetStyleText(t->syntax[1], 2, &text);
  EXPECT_STREQ(text, "XA[NORMAL[P1]]");
}

TEST_F(WithEnvironment, ModelTableSummaries) {
  struct Case {
    const char* text;
    int32_t polarity, rows, plate_colour, rows_mode;
  } cases[] = {
      {"XA", 1, 2, 2, 1},                       // light on dark, one row
      {"D[NORMAL[P1,P2]]", 2, 3, 1, 3},         // dark on light, one and two rows
      {"D[NORMAL[P1,P2]],XA", 3, 3, 3, 3},      // both polarities
      {"D", 3, 3, 3, 3},                        // P4 has a polarity of its own
      {"XB", 2, 1, 1, 2},                       // two rows
  };
  // The summaries are bit sets, and the two functions number the same facts the other way round.
  // XA has polarity 1 and rows 2, which come out as plate colour 2 and rows mode 1; XB has 2 and
  // 1, which come out as 1 and 2. A 3 means both and stays 3.
  for (const Case& k : cases) {
    Table t(k.text);
    ASSERT_EQ(t.rc, kRiTableOk) << k.text;
    EXPECT_EQ(t->polarity_summary, k.polarity) << k.text;
    EXPECT_EQ(t->rows_summary, k.rows) << k.text;
    EXPECT_EQ(RiPlatePolarity(t.t), k.plate_colour) << k.text;
    EXPECT_EQ(RiPlateRowsMode(t.t), k.rows_mode) << k.text;
  }
  Table front("D[NORMAL[P1,P2]]", 1);
  EXPECT_EQ(front->syntax[0]->visible_side, 1);
  EXPECT_EQ(front->row_classes[0], 3);  // recorded before the side is applied
  // A side of 9 is not accepted as given and falls back to 3.
  Table other("D", 9);
  EXPECT_EQ(other->syntax[0]->visible_side, 3);
}

}  // namespace

namespace {

// Destroys the settings even when a failed ASSERT leaves the test body early.
struct Handle {
  KorvaneSettings s = nullptr;
  Handle() { KorvaneCreateSettings("context", &s); }
  ~Handle() { KorvaneDestroySettings(s); }
};

TEST_F(WithEnvironment, ContextIsBuiltOnlyWhenASettingChanged) {
  Handle h;
  ASSERT_EQ(KorvaneSetCountries(h.s, "D,XA"), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetStoppingCriteria(h.s, 1500, 700, 4), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetVisibleVehicleSide(h.s, KORVANE_VISIBLE_FRONT), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetRejectConfidence(h.s, 300), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  // Kept to tell by address whether a later update reused the context or built another.
  RecognitionContext* built = h.s->context;
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(h.s->context_valid, 1);
  EXPECT_EQ(h.s->area_dirty, 0);
  EXPECT_EQ(built->max_time, 1500);
  EXPECT_EQ(built->min_confidence, 700);
  EXPECT_EQ(built->visible_side, 1);
  EXPECT_EQ(built->reject_confidence, 300);
  EXPECT_EQ(built->char_min, 10);
  // The range 10 to 120 comes from the settings, not from the context's own 10 to 20.
  EXPECT_EQ(built->char_max, 120);
  ASSERT_NE(built->model_table, nullptr);
  EXPECT_EQ(built->model_table->country_count, 2);
  EXPECT_EQ(built->model_table->syntax[0]->visible_side, 1);

  // Unchanged settings, and a changed rectangle, keep the context.
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  EXPECT_EQ(h.s->context, built);
  ASSERT_EQ(KorvaneSetAreaOfInterest(h.s, 10, 10, -1, -1), KORVANE_RETURN_OK);
  EXPECT_EQ(h.s->area_dirty, 1);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  EXPECT_EQ(h.s->context, built);
  EXPECT_EQ(h.s->area_dirty, 0);

  // The reject confidence reaches the context only with the next full build.
  ASSERT_EQ(KorvaneSetRejectConfidence(h.s, 100), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  EXPECT_EQ(h.s->context->reject_confidence, 300);
  // Changing the capture type forces a full build, and that build also picks up the reject
  // confidence of 100 still waiting in the settings.
  ASSERT_EQ(KorvaneSetImageCaptureType(h.s, KORVANE_CAPTURE_INTERLACED_HALF), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  EXPECT_NE(h.s->context, built);
  EXPECT_EQ(h.s->context->reject_confidence, 100);
  EXPECT_EQ(h.s->context->char_min, 20);  // doubled for half-height fields
  EXPECT_EQ(h.s->context->char_max, 240);
  EXPECT_EQ(h.s->context->capture_type, 3);
}

TEST_F(WithEnvironment, ContextWithAReferenceFrame) {
  Handle h;
  ASSERT_EQ(KorvaneSetCountries(h.s, "D,XA"), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetImageSize(h.s, 480, 640), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetReferenceFrame(h.s, 100, 150, 90, 450, 300, 470, 310, 140, 140, 420), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  RecognitionContext* c = h.s->context;
  ASSERT_NE(c->reference, nullptr);
  EXPECT_EQ(c->reference->inner_width, 132);
  // With a reference frame the range is that of RiSetDefaultCharacterSize, in place of the
  // settings' 10 to 120.
  EXPECT_EQ(c->char_min, 13);
  EXPECT_EQ(c->char_max, 31);
}

// The fixture's country list holds a style whose typeface no readchar model provides:
// the build reports it and leaves the context not valid, so nothing recognises without a table.
TEST_F(WithEnvironment, ContextWhoseCountryTableFailsIsNotValid) {
  Handle h;
  EXPECT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_INTERNAL_ERROR);
  EXPECT_EQ(h.s->context_valid, 0);
  // A failed build does not count as done: the unchanged settings are tried again and fail again,
  // where a valid context would have been kept.
  EXPECT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_INTERNAL_ERROR);
  // The same handle recovers once its countries can all be served by the loaded models.
  ASSERT_EQ(KorvaneSetCountries(h.s, "D,XA"), KORVANE_RETURN_OK);
  EXPECT_EQ(KorvaneUpdateRecognitionContext(h.s), KORVANE_RETURN_OK);
  EXPECT_EQ(h.s->context_valid, 1);
  ASSERT_NE(h.s->context->model_table, nullptr);
}

}  // namespace
