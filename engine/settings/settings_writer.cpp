// The settings file (version 107): one element per line, written in a fixed order
// so that a reader meets the image size before the reference frame that needs it.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "../api/frame.h"
#include "file_replace.h"
#include "settings.h"
#include "text_builder.h"

namespace {

constexpr int kSettingsVersion = 107;
// Limits the line length for wide masks only; narrower ones get one line per row.
constexpr int kMaskCellsPerLine = 35;

// Gives the symbolic name when the value equals the special one, otherwise its decimal form. The
// callers use c_str() on the returned temporary, which lives until the enclosing KvAppend call has
// finished.
std::string NumberOr(int32_t value, int32_t special, const char* name) {
  return value == special ? name : std::to_string(value);
}

void WriteMask(KvText* t, const KorvaneSettingsRecord* s) {
  const int64_t cells = int64_t{s->mask_rows} * s->mask_columns;
  KvAppend(t, "    <mask>");
  for (int64_t i = 0; i < cells; ++i) {
    // Up to 35 columns, each mask row starts a new line: 20 columns break at cells 0, 20, 40.
    // Wider masks break every 35 cells regardless of rows: 100 columns break at 0, 35, 70, 105, so
    // a line may span two rows. The shape therefore comes from the rows and cols elements, not
    // from the line breaks.
    const bool breaks = s->mask_columns <= kMaskCellsPerLine ? i % s->mask_columns == 0 : i % kMaskCellsPerLine == 0;
    if (breaks) KvAppend(t, "\n      ");
    // Stored byte masks may hold any non-zero value for a marked cell; the file holds only 0 and
    // 1.
    KvAppend(t, "%d ", s->mask[i] ? 1 : 0);
  }
  KvAppend(t, "\n");
  KvAppend(t, "    </mask>\n");
}

// Appends the whole settings text to t. The name, rectangle, mask and reference frame are left out
// when not set; the other elements are written even at their special values.
void Write(KvText* t, const KorvaneSettingsRecord* s) {
  KvAppend(t, "<%s version=\"%d\">\n", "KorvaneSettings", kSettingsVersion);
  // The value stands between quotes, so it is passed through KvEscapeQuoted first, as the
  // countries are below.
  if (s->name && *s->name) KvAppend(t, "  <settings_name>\"%s\"</settings_name>\n", KvEscapeQuoted(s->name).c_str());
  if (KorvaneHasRectangle(s)) {
    KvAppend(t, "  <AreaOfInterest>\n");
    KvAppend(t, "    <top>%d</top>\n", s->top);
    KvAppend(t, "    <left>%d</left>\n", s->left);
    KvAppend(t, "    <bottom>%d</bottom>\n", s->bottom < 0 ? -1 : s->bottom);
    KvAppend(t, "    <right>%d</right>\n", s->right < 0 ? -1 : s->right);
    KvAppend(t, "  </AreaOfInterest>\n");
  }
  KvAppend(t, "  <CameraPosition>%s</CameraPosition>\n", KorvaneCameraPositionName(s->camera_position));
  KvAppend(t, "  <CharacterSize>\n");
  KvAppend(t, "    <min>%d</min>\n", s->char_min);
  KvAppend(t, "    <max>%d</max>\n", s->char_max);
  KvAppend(t, "  </CharacterSize>\n");
  // Rows and columns come before the cells, because the cell lines alone do not show where a row
  // ends.
  if (s->mask) {
    KvAppend(t, "  <ComplexAreaOfInterest>\n");
    KvAppend(t, "    <rows>%d</rows>\n", s->mask_rows);
    KvAppend(t, "    <cols>%d</cols>\n", s->mask_columns);
    KvAppend(t, "    <invert>%d</invert>\n", s->mask_invert ? 1 : 0);
    WriteMask(t, s);
    KvAppend(t, "  </ComplexAreaOfInterest>\n");
  }
  KvAppend(t, "  <Countries>\"%s\"</Countries>\n", KvEscapeQuoted(s->countries).c_str());
  KvAppend(t, "  <ImageCaptureType>%s</ImageCaptureType>\n", KorvaneCaptureTypeName(s->capture_type));
  KvAppend(t, "  <ImageColorInversion>%d</ImageColorInversion>\n", s->color_inversion ? 1 : 0);
  KvAppend(t, "  <ImageOrientation>%s</ImageOrientation>\n", KorvaneOrientationName(s->orientation));
  KvAppend(t, "  <ImageSize>\n");
  KvAppend(t, "    <height>%s</height>\n", NumberOr(s->image_height, -1, "KORVANE_ALL_IMAGE_SIZES").c_str());
  KvAppend(t, "    <width>%s</width>\n", NumberOr(s->image_width, -1, "KORVANE_ALL_IMAGE_SIZES").c_str());
  KvAppend(t, "  </ImageSize>\n");
  KvAppend(t, "  <MaxNumberOfPlates>%s</MaxNumberOfPlates>\n",
           NumberOr(s->max_plates, -1, "KORVANE_READ_ALL_PLATES").c_str());
  // Any value other than segmentation only is written as KORVANE_STEPS_ALL.
  KvAppend(t, "  <RecognitionSteps>%s</RecognitionSteps>\n",
           s->steps == KORVANE_STEPS_SEGMENTATION_ONLY ? "KORVANE_STEPS_SEGMENTATION_ONLY" : "KORVANE_STEPS_ALL");
  if (KorvaneHasReferenceFrame(s)) {
    KvAppend(t, "  <ReferenceFrame>\n");
    KvAppend(t, "    <tl_y>%d</tl_y>\n", s->tl_y);
    KvAppend(t, "    <tl_x>%d</tl_x>\n", s->tl_x);
    KvAppend(t, "    <tr_y>%d</tr_y>\n", s->tr_y);
    KvAppend(t, "    <tr_x>%d</tr_x>\n", s->tr_x);
    KvAppend(t, "    <br_y>%d</br_y>\n", s->br_y);
    KvAppend(t, "    <br_x>%d</br_x>\n", s->br_x);
    KvAppend(t, "    <bl_y>%d</bl_y>\n", s->bl_y);
    KvAppend(t, "    <bl_x>%d</bl_x>\n", s->bl_x);
    KvAppend(t, "    <height>%d</height>\n", s->frame_height);
    KvAppend(t, "    <width>%d</width>\n", s->frame_width);
    KvAppend(t, "  </ReferenceFrame>\n");
  }
  KvAppend(t, "  <RejectConfidence>%s</RejectConfidence>\n",
           NumberOr(s->reject_confidence, -1, "KORVANE_NO_REJECT_CONFIDENCE").c_str());
  KvAppend(t, "  <StoppingCriteria>\n");
  KvAppend(t, "    <max_time>%s</max_time>\n", NumberOr(s->max_time, -1, "KORVANE_NO_TIME_LIMIT").c_str());
  // The special value here is the top of the accepted range, not -1: 1000 is written by name and
  // 999 as a number. Complexity does the same with 10.
  KvAppend(t, "    <min_conf>%s</min_conf>\n", NumberOr(s->min_confidence, 1000, "KORVANE_NO_CONFIDENCE_LIMIT").c_str());
  KvAppend(t, "    <complexity>%s</complexity>\n", NumberOr(s->complexity, 10, "KORVANE_NO_COMPLEXITY_LIMIT").c_str());
  KvAppend(t, "  </StoppingCriteria>\n");
  KvAppend(t, "  <VisibleVehicleSide>%s</VisibleVehicleSide>\n",
           s->visible_side == KORVANE_VISIBLE_REAR    ? "KORVANE_VISIBLE_REAR"
           : s->visible_side == KORVANE_VISIBLE_FRONT ? "KORVANE_VISIBLE_FRONT"
                                                      : "KORVANE_VISIBLE_ANY");
  KvAppend(t, "</%s>", "KorvaneSettings");
}

}  // namespace

// Builds the settings text and hands it to the caller, who releases it with std::free. On failure
// *text is left untouched.
KorvaneReturnCode KorvaneWriteSettings(KorvaneSettings s, char** text, int silent) {
  static const char* const kName = "KorvaneGetSettings";
  KORVANE_ENTER(silent, kName, 3);
  if (!KorvaneHandleValid(s)) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_SETTINGS, kName, 3);
  if (!text) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_CHAR_BUFFER, kName, 3);
  KvText t;
  // Write creates std::string temporaries that can throw. The exception is stopped here so that it
  // does not travel out through the extern "C" functions, and the builder is marked as failed
  // instead.
  try {
    Write(&t, s);
  } catch (const std::bad_alloc&) {
    t.failed = true;
  }
  char* out = KvReleaseText(&t);
  if (!out) return KorvaneLeave(silent, KORVANE_RETURN_OUT_OF_MEMORY, kName, 3);
  *text = out;
  return KorvaneLeave(silent, KORVANE_RETURN_OK, kName, 3);
}

// Produces the complete text in memory before the file is touched, so a failure to build it leaves
// an existing file alone.
KorvaneReturnCode KorvaneSaveSettingsWorker(const char* file_name, KorvaneSettings s, int silent) {
  static const char* const kName = "KorvaneSaveSettings";
  KORVANE_ENTER(silent, kName, 3);
  if (!KorvaneHandleValid(s)) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_SETTINGS, kName, 3);
  if (!file_name || !*file_name) return KorvaneLeave(silent, KORVANE_RETURN_ILLEGAL_FILENAME, kName, 3);
  char* text = nullptr;
  // Silent, because this function passes the resulting code to KorvaneLeave itself with the
  // caller's own silent value.
  KorvaneReturnCode rc = KorvaneWriteSettings(s, &text, 1);
  if (rc != KORVANE_RETURN_OK) return KorvaneLeave(silent, rc, kName, 3);
  // The text goes to a new file that replaces the old one only once it is complete.
  int written = KvReplaceFile(file_name, text, std::strlen(text));
  // Released before the result is examined, so both error returns are covered.
  std::free(text);
  if (written == kKvCannotCreate) return KorvaneLeave(silent, KORVANE_RETURN_CANNOT_OPEN_FILE, kName, 3);
  if (written != kKvReplaced) return KorvaneLeave(silent, KORVANE_RETURN_FILE_SAVE_ERROR, kName, 3);
  return KorvaneLeave(silent, KORVANE_RETURN_OK, kName, 3);
}

// Supports a two-step call: with a null buffer it only stores the needed size in *length, and a
// second call with a buffer of that size gets the text. The settings handle is checked inside
// KorvaneWriteSettings, so a null length is reported first.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetSettings(KorvaneSettings s, char* buffer, int32_t* length) {
  static const char* const kName = "KorvaneGetSettings";
  KORVANE_ENTER(0, kName, 3);
  if (!length) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 3);
  char* text = nullptr;
  KorvaneReturnCode rc = KorvaneWriteSettings(s, &text, 1);
  if (rc != KORVANE_RETURN_OK) return KorvaneLeave(0, rc, kName, 3);
  // Counts the terminating zero: a text of 2000 characters needs 2001, and a given length of 2000
  // is refused.
  const size_t needed = std::strlen(text) + 1;
  // Read before the next line overwrites it. The needed size is stored even when the buffer turns
  // out too small, so the caller can retry with it.
  const int32_t given = *length;
  *length = static_cast<int32_t>(needed);
  if (buffer) {
    // The sign is tested first, because -1 cast to size_t would become a huge value and pass as
    // large enough.
    if (given < 0 || static_cast<size_t>(given) < needed) {
      std::free(text);
      return KorvaneLeave(0, KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL, kName, 3);
    }
    std::memcpy(buffer, text, needed);
  }
  std::free(text);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 3);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneSaveSettings(const char* file_name, KorvaneSettings settings) {
  return KorvaneSaveSettingsWorker(file_name, settings, 0);
}
