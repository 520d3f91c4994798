// The character-finding entry: the stages in their order, the level steps under the run's
// time budget, and the retries.
#include "../image/image_array.h"
#include "../readimage/ri_clock.h"
#include "fc_internal.h"

namespace {

using Stage = int (*)(FcConfig*, FcRequest*, FcState*);

int Run(FcState* s, int32_t progress, Stage stage, FcConfig* c, FcRequest* r) {
  s->progress = progress;
  int result = stage(c, r, s);
  s->last_result = result;
  return result;
}

int NoiseStage(FcConfig*, FcRequest*, FcState* s) {
  // The noise estimate does not steer anything; only its work image can fail.
  ImageArray work = ImCopyArray(s->grey_region.width > 0 ? s->grey_region : *s->region);
  if (!ImArrayValid(work)) return 1;
  ImFreeArray(&work);
  return 0;
}

int ImageQualityStage(FcConfig*, FcRequest*, FcState*) { return 0; }

int StackStage(FcConfig* c, FcRequest* r, FcState* s) {
  int result = FcResampleToStack(c, r, s);
  if (result == 0) FcForceClearPixels(s);
  return result;
}

int WarpStage(FcConfig* c, FcRequest* r, FcState* s) {
  int result = FcWarpImages(c, r, s);
  return result ? result : FcTextCutFlags(c, r, s);
}

int BrightBarAndValues(FcConfig* c, FcRequest* r, FcState* s) {
  int result = FcDetectBrightBar(c, r, s);
  return result ? result : FcColumnValues(c, r, s);
}

int ProfileAndVerified(FcConfig* c, FcRequest* r, FcState* s) {
  int result = FcDarknessProfileStage(c, r, s);
  return result ? result : FcVerifiedInkImage(c, r, s);
}

// The scale levels as far as the time allows, their votes, and the text lines.
int LevelsAndLines(FcConfig* config, FcRequest* request, FcState* state, int64_t start) {
  int r;
  config->stack_increment = 2;
  if ((r = Run(state, 2, FcRunLevels, config, request))) return r;
  if (config->max_time == -1 && state->next_level < state->level_count) {
    // Without a time budget the remaining levels run as one step: the same levels and votes,
    // the votes made once instead of after every level.
    config->stack_increment = 0;
    r = Run(state, 2, FcRunLevels, config, request);
    config->stack_increment = 1;
    if (r) return r;
  }
  config->stack_increment = 1;
  while (state->next_level < state->level_count &&
         (config->max_time == -1 || !RiTimeExceeded(start, config->max_time)))
    if ((r = Run(state, 2, FcRunLevels, config, request))) return r;

  // A repeated run refills everything after the levels; free the first run's results first.
  FcResetLaterStages(state);
  if ((r = Run(state, 10, FcFlatMask, config, request))) return r;
  if ((r = Run(state, 1000, StackStage, config, request))) return r;
  if ((r = Run(state, 1005, FcRunClasses, config, request))) return r;
  r = Run(state, 1015, FcFindTextLines, config, request);
  if (r == 10 && request->rows == 1) {
    FcResetComponents(state);
    FcBlankWideRuns(state);
    r = Run(state, 1015, FcFindTextLines, config, request);
  }
  // Ink for the lines is what (nearly) every level saw as ink. The thin strokes of small or
  // blurred print fade at the levels of the coarser scales, and the characters come apart into
  // pieces too short for them: lines that found too few characters are looked for once more
  // with the ink of half the levels, as a region of low contrast takes it.
  if (FcLinesWantHalfTheLevels(r, state)) {
    FcResetComponents(state);
    r = Run(state, 1015, FcFindTextLinesOfHalfTheLevels, config, request);
  }
  return r;
}

}  // namespace

int FcLatticeWithRetries(FcConfig* config, FcRequest* request, FcState* state) {
  int r = Run(state, 3000, FcBuildLattice, config, request);
  if (r != 37) return r;
  if ((r = Run(state, 3010, FcBoundaryRetryOutside, config, request))) return r;
  r = Run(state, 3011, FcBuildLattice, config, request);
  if (r != 37 || !state->touches_top) return r;
  if ((r = Run(state, 3020, FcBoundaryRetryWeak, config, request))) return r;
  return Run(state, 3021, FcBuildLattice, config, request);
}

int FcFindCharacters(FcConfig* config, FcRequest* request, FcState* state) {
  int64_t start = RiClockNow();
  if (!config || config->check != config) return 7;
  if (!request || request->check != request) return 6;
  if (!state || state->check != state) return 8;
  state->progress = -1000;
  const ImageArray* region = state->region;
  if (!region || region->width <= 0 || region->height <= 0 || !region->grey8 || region->kind != 1) return 5;
  int32_t w = region->width, h = region->height;
  int r;
  if (state->first_call) {
    state->first_call = 0;
    state->left_margin = request->left_margin < 0 ? w / 4 : request->left_margin;
    state->right_margin = request->right_margin < 0 ? w / 4 : request->right_margin;
    state->top_margin = request->top_margin < 0 ? h / 3 : request->top_margin;
    state->bottom_margin = request->bottom_margin < 0 ? h / 3 : request->bottom_margin;
    if (config->detect_ai_segments && (r = Run(state, -3, FcArtificialTest, config, request))) return r;
    if (!config->disable_contrast_estimation && (r = Run(state, -2, FcEstimateContrast, config, request))) return r;
    if (config->determine_image_quality && (r = Run(state, -2, ImageQualityStage, config, request))) return r;
    if (config->determine_noise_level && (r = Run(state, -1, NoiseStage, config, request))) return r;
    if ((r = Run(state, 0, FcBuildLevels, config, request))) return r;
    if ((r = Run(state, 1, FcCreateAccumulators, config, request))) return r;
  }
  r = LevelsAndLines(config, request, state, start);
  // The grey table stretches a washed-out region so that its image of the bright level lies
  // below the ink of faint characters, which the levels then take as light: a region whose
  // levels gave no text line is looked at once more with the level on the levels' own scale.
  if (r == 10 && !state->own_scale_bright && FcTableHidesInk(state)) {
    state->own_scale_bright = 1;
    if ((r = Run(state, 0, FcBuildLevels, config, request))) return r;
    if ((r = Run(state, 1, FcCreateAccumulators, config, request))) return r;
    r = LevelsAndLines(config, request, state, start);
  }
  // A two-row region's level gives the height of a one-row plate's text at best; the lines of
  // a square plate often stand taller, and the levels of the smaller height leave their heavy
  // strokes hollow. No line found: once more at half as tall again.
  if (request->rows == 2 && (r == 10 || r == 30 || r == 34) && request->expected_char_height > 0) {
    const int32_t expected = request->expected_char_height;
    request->expected_char_height = expected * kFcTwoRowRetryPercent / 100;
    r = Run(state, 0, FcBuildLevels, config, request);
    if (!r) r = Run(state, 1, FcCreateAccumulators, config, request);
    if (!r) r = LevelsAndLines(config, request, state, start);
    request->expected_char_height = expected;
  }
  if (r) return r;
  if ((r = Run(state, 1020, FcLineGeometry, config, request))) return r;
  if ((r = Run(state, 1030, FcFindPlateBorders, config, request))) return r;
  if ((r = Run(state, 2010, FcRectify, config, request))) return r;
  r = Run(state, 2020, FcCorrectSlant, config, request);
  if (r == 1) return r;
  if ((r = Run(state, 2030, WarpStage, config, request))) return r;
  if ((r = Run(state, 2035, FcRectifiedRunClasses, config, request))) return r;
  if ((r = Run(state, 2036, FcRectifiedSpare, config, request))) return r;
  if ((r = Run(state, 2040, FcCombineVotes, config, request))) return r;
  state->progress = 2050;
  r = FcSegmentRectified(config, request, state);
  state->last_result = r;
  if (r) return r;
  if ((r = Run(state, 2060, BrightBarAndValues, config, request))) return r;
  if ((r = Run(state, 2070, ProfileAndVerified, config, request))) return r;
  if ((r = FcLatticeWithRetries(config, request, state))) return r;
  FcFinishLattice(state->lattice);
  return 0;
}
