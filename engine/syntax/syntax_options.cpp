// The options object: defaults, setters and getters.
#include <cstdlib>

#include "syntax_internal.h"

namespace {

// The common prologue of the setters and getters.
int Check(const SyntaxOptions* options) {
  // The state is tested first, so a call before start-up or after shut-down gets
  // kSyntaxNotInitialized whatever handle it passes.
  if (!SyntaxIsInitialized()) return kSyntaxNotInitialized;
  if (!SyntaxOptionsValid(options)) return kSyntaxBadHandle;
  return kSyntaxOk;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

}  // namespace

int SyntaxCreateOptions(SyntaxOptions** out) {
  if (!SyntaxIsInitialized()) return kSyntaxNotInitialized;
  if (!out) return kSyntaxNoMemory;
  *out = nullptr;
  // Zeroed memory leaves style_text and the other fields not set below null or 0, so the free of
  // style_text in SyntaxDestroyOptions has nothing to release if no text was stored.
  auto* o = static_cast<SyntaxOptions*>(std::calloc(1, sizeof(SyntaxOptions)));
  if (!o) return kSyntaxNoMemory;
  o->self = o;
  o->flags = kSyntaxApproximate;
  o->min_confidence = 0;
  o->keep_confidence = 1000;
  o->max_options = -1;
  o->presorted = 0;
  o->max_deletions = 0;
  o->result_mode = 1;
  o->visible_side = 3;
  // Until a selection suits the visible side the summaries say "both".
  o->rows_summary = 3;
  o->polarity_summary = 3;
  // A null style text makes the first selection. Whatever code it fails with, the caller gets
  // kSyntaxNoMemory and *out stays null, since the pointer is handed over last.
  if (SyntaxSetStyles(o, nullptr) != kSyntaxOk) {
    SyntaxDestroyOptions(o);
    return kSyntaxNoMemory;
  }
  *out = o;
  return kSyntaxOk;
}

int SyntaxDestroyOptions(SyntaxOptions* options) {
  if (!SyntaxIsInitialized()) return kSyntaxNotInitialized;
  if (!options) return kSyntaxOk;
  if (!SyntaxOptionsValid(options)) return kSyntaxBadHandle;
  options->self = nullptr;
  SyntaxFreeSelection(options);
  std::free(options->style_text);
  std::free(options);
  return kSyntaxOk;
}

int SyntaxSetOptionFlags(SyntaxOptions* options, int32_t value) {
  if (int rc = Check(options)) return rc;
  // Zero restores the default question of a new object instead of being refused as having none.
  if (value == 0) {
    options->flags = kSyntaxApproximate;
    return kSyntaxOk;
  }
  int questions = value & (kSyntaxExact | kSyntaxQuestionTwo | kSyntaxApproximate | kSyntaxApproximateChecked);
  // Exactly one question bit must be set. Subtracting 1 and masking removes the lowest set bit:
  // binary 1100 & 1011 leaves 1000, so two questions are refused, while 0100 & 0011 leaves 0 and
  // passes. Bits outside the four are not tested and are stored with the rest.
  if (questions == 0 || (questions & (questions - 1)) != 0) return kSyntaxBadQuestion;
  options->flags = value;
  return kSyntaxOk;
}

int SyntaxSetMaxDeletions(SyntaxOptions* options, int32_t count) {
  if (int rc = Check(options)) return rc;
  options->max_deletions = count < 0 ? 0 : count;
  return kSyntaxOk;
}

int SyntaxSetMinConfidence(SyntaxOptions* options, int32_t value) {
  if (int rc = Check(options)) return rc;
  options->min_confidence = Clamp(value, 0, 1000);
  return kSyntaxOk;
}

int SyntaxSetKeepConfidence(SyntaxOptions* options, int32_t value) {
  if (int rc = Check(options)) return rc;
  // Out-of-range values fall back to 1000, not to the nearer end: -5 becomes 1000 here but 0 in
  // SyntaxSetMinConfidence.
  options->keep_confidence = value < 0 || value > 1000 ? 1000 : value;
  return kSyntaxOk;
}

int SyntaxSetMaxOptions(SyntaxOptions* options, int32_t count) {
  if (int rc = Check(options)) return rc;
  // Zero and negative counts all become -1, the value a new object starts with, so a stored count
  // is -1 or at least 1.
  options->max_options = count < 1 ? -1 : count;
  return kSyntaxOk;
}

int SyntaxSetResultMode(SyntaxOptions* options, int32_t mode) {
  if (int rc = Check(options)) return rc;
  if (mode < 1 || mode > 3) return kSyntaxBadResultMode;
  options->result_mode = mode;
  return kSyntaxOk;
}

int SyntaxSetVisibleSide(SyntaxOptions* options, int32_t side) {
  if (int rc = Check(options)) return rc;
  if (side < 1 || side > 3) return kSyntaxBadSide;
  options->visible_side = side;
  // The row and polarity summaries depend on the visible side and their getters only read stored
  // values, so they are computed again here.
  SyntaxComputeSummaries(options);
  return kSyntaxOk;
}

int SyntaxSetPresorted(SyntaxOptions* options, int32_t flag) {
  options->presorted = flag;
  return kSyntaxOk;
}

int SyntaxGetStyleText(const SyntaxOptions* options, int32_t kind, const char** text) {
  if (int rc = Check(options)) return rc;
  switch (kind) {
    // The caller receives the object's own pointer, not a copy; style_text is freed with the
    // object. An unknown kind leaves *text unwritten.
    case 0: *text = options->countries_text; break;
    case 1: *text = options->series_text; break;
    case 2: *text = options->plates_text; break;
    case 3: *text = options->style_text; break;
    default: return kSyntaxBadTextKind;
  }
  return kSyntaxOk;
}

int SyntaxGetStyleFonts(const SyntaxOptions* options, const int32_t** fonts, int32_t* count) {
  if (int rc = Check(options)) return rc;
  *fonts = options->fonts;
  *count = options->font_count;
  return kSyntaxOk;
}

int SyntaxGetFontName(int32_t font_index, const char** name) {
  if (!SyntaxIsInitialized()) return kSyntaxNotInitialized;
  const auto& fonts = SyntaxGetCatalogue().fonts;
  if (font_index < 0 || font_index >= static_cast<int32_t>(fonts.size())) return kSyntaxBadFontIndex;
  *name = fonts[font_index]->name.c_str();
  return kSyntaxOk;
}

int SyntaxGetRowsSummary(const SyntaxOptions* options, int32_t* value) {
  if (int rc = Check(options)) return rc;
  *value = options->rows_summary;
  return kSyntaxOk;
}

int SyntaxGetPolaritySummary(const SyntaxOptions* options, int32_t* value) {
  if (int rc = Check(options)) return rc;
  *value = options->polarity_summary;
  return kSyntaxOk;
}

int SyntaxGetStyleCount(const SyntaxOptions* options, int32_t* count) {
  if (int rc = Check(options)) return rc;
  *count = options->style_count;
  return kSyntaxOk;
}

int SyntaxGetStyle(const SyntaxOptions* options, int32_t index, int32_t* plate_index, int32_t* font_index) {
  if (int rc = Check(options)) return rc;
  if (index < 0 || index >= options->style_count) return kSyntaxBadFontIndex;
  // The plate is a catalogue node whose font can be null; -1 then stands in for the font index.
  const SyntaxPlateNode* p = options->styles[index].plate;
  *plate_index = p->index;
  *font_index = p->font ? p->font->index : -1;
  return kSyntaxOk;
}
