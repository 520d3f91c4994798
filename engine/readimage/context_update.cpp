// Keeping a settings handle's cached recognition context in step with its settings:
// unchanged settings reuse it, a changed rectangle only refreshes the search area,
// any other change builds it anew.
#include "context_update.h"

#include "../api/startup.h"
#include "../env/du.h"
#include "../segment/segment.h"
#include "../settings/settings.h"
#include "context.h"

namespace {

KorvaneReturnCode TableCode(int rc) {
  switch (rc) {
    case kRiTableCountryNotLoaded: return KORVANE_RETURN_COUNTRY_NOT_IN_LIBRARY;
    case kRiTableBadText: return KORVANE_RETURN_ILLEGAL_COUNTRY_LIST;
    case kRiTableNoMemory: return KORVANE_RETURN_OUT_OF_MEMORY;
    default: return KORVANE_RETURN_INTERNAL_ERROR;
  }
}

// The rectangle's search area in place of the current one; false when it cannot be made
// (the parameters then keep no area, and the caller reports it rather than search everywhere).
bool RefreshRectangle(RecognitionContext* c, const KorvaneSettingsRecord* s) {
  SegmentSetSearchArea(c->segment, nullptr);
  if (!KorvaneHasRectangle(s)) return true;
  SegmentSearchArea* area =
      SegmentCreateSearchArea(s->top, s->left, s->bottom, s->right, c->orientation, c->capture_type, c->reference);
  if (!area) return false;
  SegmentSetSearchArea(c->segment, area);
  return true;
}

KorvaneReturnCode Build(RecognitionContext* c, const KorvaneSettingsRecord* s) {
  c->max_time = s->max_time;
  c->min_confidence = s->min_confidence;
  if (KorvaneHasReferenceFrame(s)) {
    RiSetDefaultCharacterSize(c);
  } else {
    // Half-height fields show characters at half their height in full-frame pixels.
    const int32_t factor = s->capture_type == KORVANE_CAPTURE_INTERLACED_HALF ? 2 : 1;
    RiSetCharacterSize(c, s->char_min * factor, s->char_max * factor);
  }
  c->max_plates = s->max_plates;
  if (KorvaneHasReferenceFrame(s)) {
    const int32_t corners[8] = {s->tl_y, s->tl_x, s->tr_y, s->tr_x, s->br_y, s->br_x, s->bl_y, s->bl_x};
    if (RiSetReferenceFrame(c, corners, s->frame_height, s->frame_width, s->image_height, s->image_width) != 0)
      return KORVANE_RETURN_OUT_OF_MEMORY;
  }
  c->capture_type = s->capture_type;
  c->orientation = s->orientation;
  c->camera_position = s->camera_position;
  c->visible_side = s->visible_side;
  c->reject_confidence = s->reject_confidence;
  // No recognition runs without its country table.
  const int table = RiCreateModelTable(s->countries, c->visible_side, KorvaneIsLoadedCountry, &c->model_table);
  if (table != kRiTableOk || !c->model_table) return TableCode(table);
  if (!RefreshRectangle(c, s)) return KORVANE_RETURN_OUT_OF_MEMORY;
  if (s->mask) {
    SegmentSearchArea* area = SegmentCreateSearchAreaFromMask(s->mask, s->mask_rows, s->mask_columns,
                                                              s->mask_invert, c->orientation, c->capture_type,
                                                              c->reference);
    if (!area) return KORVANE_RETURN_OUT_OF_MEMORY;
    SegmentSetSearchArea(c->segment, area);
  }
  c->steps = s->steps;
  int32_t forced = 0;
  if (DuEnvGetInt("ENV_INTERFACE_SEGMENT_FORCE_PLATE_COLOR", &forced) == kDuOk && forced >= 1 && forced <= 3)
    c->segment->plate_colour = forced;
  else
    c->segment->plate_colour = RiPlatePolarity(c->model_table);
  c->segment->rows_mode = RiPlateRowsMode(c->model_table);
  c->color_inversion = s->color_inversion;
  c->segment->colour_inversion = s->color_inversion;
  return KORVANE_RETURN_OK;
}

}  // namespace

KorvaneReturnCode KorvaneUpdateRecognitionContext(KorvaneSettings s) {
  if (s->context_valid && !s->area_dirty) return KORVANE_RETURN_OK;
  if (s->context_valid) {
    // Only the rectangle changed: the rest of the context stands.
    if (!RefreshRectangle(s->context, s)) {
      s->context_valid = 0;
      return KORVANE_RETURN_OUT_OF_MEMORY;
    }
    s->area_dirty = 0;
    return KORVANE_RETURN_OK;
  }
  RecognitionContext* fresh = nullptr;
  RiCreateContext(&fresh);
  if (!fresh) return KORVANE_RETURN_OUT_OF_MEMORY;
  RiDestroyContext(s->context);
  s->context = fresh;
  const KorvaneReturnCode rc = Build(fresh, s);
  if (rc != KORVANE_RETURN_OK) return rc;  // the context stays marked not valid
  s->context_valid = 1;
  s->area_dirty = 0;
  return KORVANE_RETURN_OK;
}
