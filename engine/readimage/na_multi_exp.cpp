// The multi-expert run of one candidate region.
#include "na_multi_exp.h"

#include <algorithm>
#include <climits>

#include "../env/du.h"
#include "../fc/fc_records.h"
#include "../image/im_transform.h"
#include "../segment/segment.h"
#include "../syntax/syntax.h"
#include "area_readings.h"
#include "context.h"
#include "model_table.h"
#include "na_side_ink.h"
#include "result_records.h"
#include "ri_char_limits.h"
#include "ri_clock.h"
#include "sg_expert.h"
#include "sg_expert_cores.h"
#include "sg_bar_piece.h"
#include "sg_dg.h"
#include "sg_graph.h"
#include "sg_join_strokes.h"
#include "sg_measures_slant.h"
#include "sg_nonchar.h"
#include "sg_paths.h"
#include "sg_prune.h"
#include "sg_prune_bright_cut.h"
#include "sg_prune_faint.h"
#include "sg_split_merged.h"
#include "sg_syntax.h"

namespace {

// Character finding's code for a run that ran out of memory.
constexpr int kFcNoMemory = 1;

struct FcRun {
  FcConfig* config = nullptr;
  FcRequest* request = nullptr;
  FcState* state = nullptr;
  ~FcRun() {
    FcDestroyState(state);
    FcDestroyRequest(request);
    FcDestroyConfig(config);
  }
};

bool Over(const RecognitionContext* context, int64_t start) {
  return context->max_time != -1 && RiTimeExceeded(start, context->max_time);
}

// The candidate as it was before its reading: no graph, no frame, its area confidence back.
void DropReading(RecognitionCandidate* candidate, int32_t area_confidence) {
  SgDestroyExpertRun(candidate->graph);
  candidate->graph = nullptr;
  if (candidate->frame) ImDestroyTransform(candidate->frame);
  candidate->frame = nullptr;
  candidate->frame_scales[0] = candidate->frame_scales[1] = -1;
  candidate->area_confidence = area_confidence;
}

bool TooCloseToAnEdge(int rc) { return rc == 21 || rc == 22 || (rc >= 25 && rc <= 28); }

// Text reaching the region's top or bottom edge.
bool TextAtTopOrBottom(int rc) { return rc == 25 || rc == 26; }

// Text reaching the region's left or right edge: the plate goes on beyond it, however much
// room the region leaves above and below the text.
bool CutAtASide(int rc) { return rc == 27 || rc == 28; }

// The sides of a one-row region that cut a character although character finding found a
// cut there (between the last whole character and the cut one), kept where the image
// leaves room to widen by about half a character; 0 for none. A region widened once may
// still cut the plate when the region it came from lay off the plate's centre, so it may
// be widened once more, toward the cut character only.
int SidesCuttingACharacter(const RecognitionCandidate* candidate, const FcState* state, int32_t* columns) {
  if (candidate->rows != 1 || candidate->widened >= kNaMostWidenings || !state->lattice || !candidate->pass ||
      !candidate->pass->image)
    return 0;
  if (state->first_line_top < 0 || state->last_line_bottom < state->first_line_top) return 0;
  int32_t lx = state->text_left, ly = state->first_line_top, rx = state->text_right, ry = state->first_line_top;
  int32_t lbx = state->text_left, lby = state->last_line_bottom, rbx = state->text_right, rby = state->last_line_bottom;
  if (FcRectifiedToRegion(state, &lx, &ly) || FcRectifiedToRegion(state, &rx, &ry) ||
      FcRectifiedToRegion(state, &lbx, &lby) || FcRectifiedToRegion(state, &rbx, &rby))
    return 0;
  const int32_t top = std::min(ly, ry), bottom = std::max(lby, rby);
  int sides = NaInkAtSides(candidate->crop, top, bottom);
  const int32_t height = bottom - top + 1, need = std::max(1, height / 2);
  *columns = height;
  if (candidate->left < need) sides &= ~kNaInkAtLeft;
  if (candidate->pass->image->width - 1 - candidate->right < need) sides &= ~kNaInkAtRight;
  // A cut character stands a gap from the lattice's characters; ink further off is the
  // car's or a frame's.
  int32_t first = INT32_MAX, last = INT32_MIN;
  for (int32_t n = 0; n < state->lattice->node_count; ++n) {
    const FcNode* node = state->lattice->nodes[n];
    first = std::min(first, node->start);
    last = std::max(last, node->end);
  }
  if (first > last) return 0;
  int32_t first_row = state->first_line_top, last_row = state->first_line_top;
  if (FcRectifiedToRegion(state, &first, &first_row) || FcRectifiedToRegion(state, &last, &last_row)) return 0;
  if (first > height) sides &= ~kNaInkAtLeft;
  if (candidate->crop.width - 1 - last > height) sides &= ~kNaInkAtRight;
  return sides;
}

}  // namespace

// A region cut from inside a plate holds the characters but not the plate's frame, so
// character finding misses the borders it needs: like text close to an edge, a wider
// region is the cure.
bool NaMissedPlateBorders(int rc, const FcState* state) {
  return state && state->progress == kFcPlateBorderStage && (rc == 24 || rc == 32 || rc == 33);
}

bool NaStoppedAsTexture(int rc, const FcState* state) {
  if (!state) return false;
  return (rc == kFcTextureCode && state->progress == kFcLevelsStage) ||
         (rc == kFcTooManyComponentsCode && state->progress == kFcTextLinesStage);
}

int NaRetrySmoothed(FcConfig* config, FcRequest* request, FcState* state) {
  const int32_t passes = config->add_mean_steps;
  config->add_mean_steps = kNaTextureRetryMeanPasses;
  const int rc = FcFindCharacters(config, request, state);
  config->add_mean_steps = passes;
  return rc;
}

int NaRetryWithoutPlateBorders(FcConfig* config, FcRequest* request, FcState* state) {
  const int32_t need = config->need_plate_top_bottom;
  config->need_plate_top_bottom = 0;
  const int rc = FcFindCharacters(config, request, state);
  config->need_plate_top_bottom = need;
  return rc;
}

void NaFillRequest(const RecognitionContext* context, const RecognitionCandidate* candidate, FcRequest* request) {
  const int32_t finest = context->segment ? RiFinestLevelHeight(context->segment->scale_list) : 0;
  request->min_char_height = RiRequestedMinHeight(context->char_min, candidate->char_height, finest);
  request->max_char_height = RiSearchedMaxHeight(context->char_max);
  request->expected_char_height = candidate->char_height;
  request->rows = candidate->rows == 1 ? 1 : 2;
  if (context->camera_position == 1) request->width_percentage = 71;
}

namespace {

// width_percent above 0 sets the rectified frame's width percentage; turned, when given, gets
// the width percentage that would undo a turned plate's narrowing (100 when none).
int Run(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate, int32_t* widen,
        bool borders, bool* text_found, int32_t width_percent = 0, int32_t* turned = nullptr) {
  *widen = 0;
  if (turned) *turned = 100;
  if (text_found) *text_found = false;
  if (!context || !candidate) return 0;
  if (Over(context, start)) return 0;
  FcRun fc;
  if (FcCreateConfig(&fc.config) || FcCreateRequest(&fc.request) || FcCreateState(&fc.state)) return 3;
  FcRequest* request = fc.request;
  NaFillRequest(context, candidate, request);
  // A frame already shaped for the camera's position keeps its shape.
  if (width_percent > 0 && request->width_percentage == 100) request->width_percentage = width_percent;
  int32_t pass_width = candidate->crop.width;
  if (candidate->pass && candidate->pass->image) pass_width = candidate->pass->image->width;
  // A state looking at the candidate's region.
  auto aim = [&](FcState* s) {
    s->region = &candidate->crop;
    s->region_row_offset = candidate->top;
    s->region_column_offset = candidate->left;
    s->full_image_width = &pass_width;
    return s;
  };
  FcState* state = aim(fc.state);
  fc.config->max_time = context->max_time == -1 ? -1 : RiRemainingTime(start, context->max_time) * 8 / 10;
  if (!borders) fc.config->need_plate_top_bottom = 0;

  int rc = FcFindCharacters(fc.config, request, state);
  if (rc == kFcNoMemory) return 3;
  // The noise on a plate's light ground breaks into specks at the finest levels, and the
  // two-row stack counts twice the rows of them: a region stopped as texture, or for the
  // specks on its text lines, is looked at once more with the levels smoothed. Clutter stays
  // texture when smoothed.
  if (candidate->rows != 1 && NaStoppedAsTexture(rc, state)) {
    FcDestroyState(fc.state);
    fc.state = nullptr;
    if (FcCreateState(&fc.state)) return 3;
    state = aim(fc.state);
    rc = NaRetrySmoothed(fc.config, request, state);
    if (rc == kFcNoMemory) return 3;
  }
  // Without borders it is the region's last try: whatever it finds is read, no wider region asked.
  if (borders && candidate->rows != 1 && NaMissedPlateBorders(rc, state)) {
    rc = NaRetryWithoutPlateBorders(fc.config, request, state);
    if (rc == kFcNoMemory) return 3;
  }
  // A two-row region cut off above its plate's first line or below its last holds the lines
  // only in part: it asks for more room, once.
  if (borders && candidate->rows != 1 && !candidate->widened && TextAtTopOrBottom(rc)) {
    *widen = 1;
    return 0;
  }
  if (borders && candidate->rows == 1 && (TooCloseToAnEdge(rc) || NaMissedPlateBorders(rc, state))) {
    int32_t height = -1;
    FcEstimateTextHeight(state, &height);
    const bool tight = height > 0 && int64_t{3} * height > candidate->crop.height;
    const bool sideways = CutAtASide(rc) && !candidate->widened;
    if ((tight || sideways) && !(candidate->widened && NaMissedPlateBorders(rc, state))) {
      *widen = tight ? 1 : kNaWidenSideways;
      if (text_found) *text_found = NaMissedPlateBorders(rc, state);
      return 0;
    }
    // Room enough around the text, or widened already: the frame lies beyond the search.
    if (NaMissedPlateBorders(rc, state)) {
      rc = NaRetryWithoutPlateBorders(fc.config, request, state);
      if (rc == kFcNoMemory) return 3;
    }
  }
  // A two-row region around a square plate of one line finds that line only (30): it is read
  // once more as one row of characters taller than the level's, as a square plate's single
  // line stands.
  int32_t rows = candidate->rows;
  if (candidate->rows != 1 && rc == 30 && candidate->char_height > 0) {
    for (const int32_t percent : kNaOneRowHeightPercents) {
      FcDestroyState(fc.state);
      fc.state = nullptr;
      if (FcCreateState(&fc.state)) return 3;
      state = aim(fc.state);
      request->rows = 1;
      request->expected_char_height = candidate->char_height * percent / 100;
      rc = FcFindCharacters(fc.config, request, state);
      if (rc == kFcNoMemory) return 3;
      if (borders && NaMissedPlateBorders(rc, state)) {
        rc = NaRetryWithoutPlateBorders(fc.config, request, state);
        if (rc == kFcNoMemory) return 3;
      }
      rows = 1;
      if (state->lattice) break;
    }
  }
  if (!state->lattice) return 0;
  // Only a run with the plate's borders may ask for more room: the one without is the last try.
  int32_t columns = 0;
  if (borders)
    if (const int sides = SidesCuttingACharacter(candidate, state, &columns)) {
      *widen = NaWidenToInk(sides, columns);
      return 0;
    }

  const int32_t area_confidence = candidate->area_confidence;
  candidate->area_confidence = 1000;
  if (Over(context, start)) return 0;
  const RiModelTable* table = context->model_table;
  SgExpertRun* graph = nullptr;
  if (SgBuildGraph(state, table ? table->country_count : 0, table ? table->distinct_ids : nullptr,
                   table ? table->distinct_count : 0, candidate->polarity, rows, &graph))
    return 3;
  SgDestroyExpertRun(candidate->graph);
  candidate->graph = graph;
  if (candidate->frame) ImDestroyTransform(candidate->frame);
  candidate->frame = FcTakeTransform(state);
  candidate->frame_scales[0] = state->horizontal_scale;
  candidate->frame_scales[1] = state->vertical_scale;
  if (turned) *turned = FcTurnedWidthPercent(state);
  FcDestroyState(fc.state);
  fc.state = nullptr;

  if (Over(context, start)) return 0;
  if (int code = SgRecognize(context, graph, start)) return code;
  if (Over(context, start)) return 0;
  if (int code = SgRereadBars(context, graph)) return code;
  if (int code = SgSplitFallback(context, graph, start)) return code;
  if (int code = SgTrimMargins(context, graph)) return code;
  if (int code = SgSplitWideUsaFl(context, graph)) return code;
  if (int code = SgSplitWideUsaTx(context, graph)) return code;
  if (int code = SgPassFaintBlobs(graph)) return code;
  if (int code = SgCutAtBrightColumns(context, graph)) return code;
  if (int code = SgSplitMergedPairs(context, graph)) return code;
  // After every cut: a core handed on to the sides of a cut would read its halves as characters.
  if (int code = SgReadDarkCores(context, graph, start)) return code;
  if (int code = SgJoinBrokenStrokes(context, graph, start)) return code;
  if (int code = SgGapFaintHypotheses(graph)) return code;
  if (int code = SgRejectOverlapped(graph)) return code;
  if (int code = SgRejectInnerPieces(graph)) return code;
  if (int code = SgRejectCoveredWide(graph)) return code;
  if (int code = SgDangerousGoodsLayout(context, graph)) return code;
  if (int code = SgPreferNarrowBars(graph)) return code;
  if (int code = SgSettleBarOrDiagonal(graph)) return code;
  if (DuEnvIntOr("read_image.detect_nonchar", 0) == 1)
    if (int code = SgDetectNonCharacters(graph)) return code;
  if (int code = SgEnumeratePaths(graph)) return code;
  if (Over(context, start)) return 0;
  const int code = SgSyntax(context, start, graph);
  // A two-row region on part of a longer plate or on clutter reads one row of something too:
  // read as one row, only a sure reading stands.
  if (code == 0 && rows != candidate->rows) {
    const SyntaxResultEntry* best = RiBestReading(candidate->graph);
    if (!best || best->score1 < kNaSureReading) DropReading(candidate, area_confidence);
  }
  return code;
}

// A plate seen turned about its upright axis shows its characters narrowed, which the readers
// take for narrower ones or read unsurely. Without a sure reading such a region is read once
// more in a frame widened against the view; that reading stands only when it is sure and
// better, else the first one is kept.
int RunWithSecondLook(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                      int32_t* widen, bool* text_found) {
  if (!candidate) return Run(context, start, candidate, widen, true, text_found);
  const int32_t area_confidence = candidate->area_confidence;
  int32_t turned = 100;
  const int rc = Run(context, start, candidate, widen, true, text_found, 0, &turned);
  if (rc || *widen || turned <= 100 || !candidate->graph) return rc;
  const SyntaxResultEntry* first = RiBestReading(candidate->graph);
  if (first && first->score1 >= kNaSureReading) return rc;
  const int32_t first_score = first ? first->score1 : -1;
  SgExpertRun* graph = candidate->graph;
  ImTransform* frame = candidate->frame;
  const int32_t scales[2] = {candidate->frame_scales[0], candidate->frame_scales[1]};
  const int32_t read_confidence = candidate->area_confidence;
  candidate->graph = nullptr;
  candidate->frame = nullptr;
  candidate->area_confidence = area_confidence;
  int32_t again = 0;
  const int second_rc = Run(context, start, candidate, &again, true, nullptr, turned);
  const SyntaxResultEntry* second = second_rc == 0 && again == 0 ? RiBestReading(candidate->graph) : nullptr;
  if (second && second->score1 >= kNaSureReading && second->score1 > first_score) {
    SgDestroyExpertRun(graph);
    if (frame) ImDestroyTransform(frame);
    return 0;
  }
  DropReading(candidate, area_confidence);
  candidate->graph = graph;
  candidate->frame = frame;
  candidate->frame_scales[0] = scales[0];
  candidate->frame_scales[1] = scales[1];
  candidate->area_confidence = read_confidence;
  return second_rc == 3 ? 3 : rc;
}

}  // namespace

int NaMultiExpert(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                  int32_t* widen) {
  return RunWithSecondLook(context, start, candidate, widen, nullptr);
}

int NaMultiExpert(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate,
                  int32_t* widen, bool* text_found) {
  return RunWithSecondLook(context, start, candidate, widen, text_found);
}

int NaMultiExpertWithoutBorders(const RecognitionContext* context, int64_t start, RecognitionCandidate* candidate) {
  int32_t widen = 0;
  if (!candidate) return 0;
  const int32_t confidence = candidate->area_confidence;
  const int rc = Run(context, start, candidate, &widen, false, nullptr);
  const SyntaxResultEntry* best = RiBestReading(candidate->graph);
  if (best && best->score1 >= kNaSureReading) return rc;
  // A region that asked for more room may be a piece of a plate: only a sure reading of it
  // stands, a doubtful one would stand in for the plate.
  DropReading(candidate, confidence);
  return rc;
}
