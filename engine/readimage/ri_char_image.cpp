// The character image: how one area was read, drawn for a caller.
#include "ri_char_image.h"

#include <algorithm>
#include <cmath>

#include "../image/im_components.h"
#include "../image/im_draw.h"
#include "../image/im_resample.h"
#include "../image/im_transform.h"
#include "result_records.h"
#include "ri_xml.h"
#include "sg_graph.h"
#include "sg_paths.h"

namespace {

// Zero rows or columns mean that there is nothing to draw; DrawPlate and Paste test for it before
// they make an image.
struct Fitted {
  int32_t rows = 0, columns = 0;
};

// A region of h x w fitted into width x room keeping its proportions (64-bit products).
Fitted Fit(int64_t h, int64_t w, int64_t width, int64_t room) {
  Fitted f;
  if (h <= 0 || w <= 0 || width <= 0 || room <= 0) return f;
  // Compares h/w with room/width without dividing. A region of 20 x 100 for width 200 and room 100
  // gives 4000 < 10000, so the width limits it and the result is 40 x 200. A very flat region can
  // round down to 0 rows: 1 x 500 into width 100 gives 100 / 500.
  if (h * width < w * room) {
    f.rows = static_cast<int32_t>(h * width / w);
    f.columns = static_cast<int32_t>(width);
  } else {
    f.rows = static_cast<int32_t>(room);
    f.columns = static_cast<int32_t>(w * room / h);
  }
  return f;
}

// Mapping between crop pixels and the character frame; the identity when the candidate has
// no transform or no usable scales.
struct FrameMap {
  // Borrowed from the candidate, which must outlive the map. It stays null unless both scales are
  // positive, and both directions then pass coordinates through unchanged.
  const ImTransform* transform = nullptr;
  double sx = 100.0, sy = 100.0;
  explicit FrameMap(const RecognitionCandidate& c) {
    if (c.frame && c.frame_scales[0] > 0 && c.frame_scales[1] > 0) {
      transform = c.frame;
      sx = c.frame_scales[0];
      sy = c.frame_scales[1];
    }
  }
  // Undoes ToFrame in reverse order: first the inverse transform, then the percent scales.
  // Swapping the two steps would scale around the wrong coordinates.
  void ToCrop(double row, double column, double* crop_row, double* crop_column) const {
    double x = column, y = row;
    if (transform) {
      ImTransformPointsInverse(transform, &x, &y, 1);
      x = x * 100.0 / sx;
      y = y * 100.0 / sy;
    }
    *crop_row = y;
    *crop_column = x;
  }
  // Scales come first because the transform works on the scaled crop: with sx = 200, crop column
  // 10 enters it as 20. The result is rounded to a whole frame pixel and may lie outside the
  // frame, so callers must check the range.
  void ToFrame(double row, double column, int32_t* frame_row, int32_t* frame_column) const {
    double x = column, y = row;
    if (transform) {
      x = x * sx / 100.0;
      y = y * sy / 100.0;
      ImTransformPoints(transform, &x, &y, 1);
    }
    *frame_row = static_cast<int32_t>(std::lround(y));
    *frame_column = static_cast<int32_t>(std::lround(x));
  }
};

// An area names its candidate by indexes only, so both are checked against the current counts. The
// pointer returned belongs to the pass.
const RecognitionCandidate* CandidateOf(const RecognitionResult* result, const RecognitionArea& area) {
  if (area.pass_index < 0 || area.pass_index >= result->pass_count || !result->passes) return nullptr;
  const RecognitionPass* pass = result->passes[area.pass_index];
  if (!pass || area.candidate_index < 0 || area.candidate_index >= pass->candidate_count) return nullptr;
  return &pass->candidates[area.candidate_index];
}

// Pastes `part` resampled to the fitted size with its top-left at (top, left).
int Paste(const ImageArray& out, const ImageArray& part, Fitted f, int64_t top, int64_t left) {
  if (f.rows <= 0 || f.columns <= 0) return 0;
  // Holds the resampled copy when one is needed and otherwise stays invalid, so the release at the
  // end never touches the caller's part.
  ImageArray sized = kImInvalidArray;
  const ImageArray* p = &part;
  if (part.height != f.rows || part.width != f.columns) {
    sized = ImResampleArray(part, f.rows, f.columns, kImNearest);
    if (!ImArrayValid(sized)) return 3;
    p = &sized;
  }
  ImCopyWindow(out, *p, static_cast<int32_t>(top), static_cast<int32_t>(left));
  ImFreeArray(&sized);
  return 0;
}

// Warps the candidate's quadrangle out of the input image straight to its final size, so Paste has
// no resampling left to do. Cases with nothing to show return 0 and leave the background; only a
// failed image returns 3.
int DrawPlate(const RecognitionResult* result, const RecognitionCandidate& c, const ImageArray& out, int32_t gap,
              int32_t room) {
  const ImageArray* source = c.pass ? c.pass->source8 : nullptr;
  if (!source || !ImArrayValid(*source)) return 0;
  // The box edges are inclusive, hence the + 1: top 10 and bottom 29 are 20 rows.
  const Fitted f = Fit(int64_t{c.bottom} - c.top + 1, int64_t{c.right} - c.left + 1, out.width, room);
  if (f.rows <= 0 || f.columns <= 0) return 0;  // nothing to show at this size
  const double x[4] = {double(c.quad.tl_x), double(c.quad.tr_x), double(c.quad.br_x), double(c.quad.bl_x)};
  const double y[4] = {double(c.quad.tl_y), double(c.quad.tr_y), double(c.quad.br_y), double(c.quad.bl_y)};
  ImTransform* t =
      ImCreateTransform(x, y, source->width, source->height, f.columns, f.rows, 0, 0, 0, 0, kImWarpBilinear, 0);
  if (!t) return 0;  // a quadrangle that gives no transform shows no plate
  ImageArray warped = ImWarpArray(t, *source, nullptr);
  ImDestroyTransform(t);
  if (!ImArrayValid(warped)) return 3;
  // Inverts the warped copy; the source array is shared with the pass and must not change.
  if (result->color_inversion) ImInvertArray(warped);
  // This top equals room - rows, so the plate ends right above the gap. With height 110, gap 10
  // and room 50, a plate of 40 rows starts at (110 - 80 - 10) / 2 = 10 and fills rows 10 to 49.
  const int rc = Paste(out, warped, f, (int64_t{out.height} - 2 * int64_t{f.rows} - gap) / 2,
                       (int64_t{out.width} - f.columns) / 2);
  ImFreeArray(&warped);
  return rc;
}

// The rows of a piece image that hold ink: first and last, or false when it has none.
bool InkRows(const ImageArray& piece, int32_t* first, int32_t* last) {
  *first = -1;
  *last = -1;
  for (int32_t r = 0; r < piece.height; ++r)
    for (int32_t col = 0; col < piece.width; ++col)
      if (piece.grey8[r][col] != 255) {
        if (*first < 0) *first = r;
        *last = r;
        // One ink pixel settles the row; later rows with ink keep moving last down.
        break;
      }
  return *first >= 0;
}

// Marks each map pixel by what the path's pieces put there: 0 character ink, 3 ink of a '-' or
// '#', 1 the background of one piece, 2 where backgrounds overlap. Pixels outside the pieces keep
// the fill value. k picks the reading of each hypothesis, and hypotheses without a usable piece
// are passed over.
void PaintClasses(const ImageArray& map, const SgPath* path, int32_t k) {
  const int32_t n = path && path->hypotheses ? path->hypotheses->count : 0;
  for (int32_t i = 0; i < n; ++i) {
    const SgHypothesis* h = reinterpret_cast<SgHypothesis*>(DuArrayItems(path->hypotheses)[i]);
    const SgCandidate* option = h ? SgReadingOf(h, k) : nullptr;
    if (!option || option->piece_index < 0 || option->piece_index >= SgPieceCount(h)) continue;
    const SgPiece* piece = SgGetPiece(h, option->piece_index);
    if (!piece || !ImArrayValid(piece->image) || piece->image.kind != 1) continue;
    int32_t first = 0, last = 0;
    if (!InkRows(piece->image, &first, &last)) continue;
    const bool mark = option->symbol == '-' || option->symbol == '#';
    // Only rows from the first to the last with ink are painted, so the coloured background hugs
    // the character's height. Piece rows and columns are offset by the piece's place in the frame
    // and clipped to the map.
    for (int32_t r = first; r <= last; ++r) {
      const int64_t mr = int64_t{piece->top} + r;
      if (mr < 0 || mr >= map.height) continue;
      for (int32_t col = 0; col < piece->image.width; ++col) {
        const int64_t mc = int64_t{piece->left} + col;
        if (mc < 0 || mc >= map.width) continue;
        uint8_t& v = map.grey8[mr][mc];
        // Character ink is final: a neighbour's piece that overlaps it cannot cover it.
        if (v == 0) continue;
        // A background pixel first becomes 1, a second piece over it makes 2, and further ones
        // leave it at 2.
        if (piece->image.grey8[r][col] != 255) v = mark ? 3 : 0;
        else v = (v == 1 || v == 2) ? 2 : 1;
      }
    }
  }
}

// The cut is a column of the character frame. Mapping both ends back to the crop gives a slanted
// line where the frame is tilted; two adjacent frame columns are drawn to make the cut wider.
void DrawCut(const ImageArray& crop, const FrameMap& m, int32_t column, int32_t top, int32_t bottom) {
  for (int step = 0; step < 2; ++step) {
    double r0, c0, r1, c1;
    m.ToCrop(top, column + step, &r0, &c0);
    m.ToCrop(bottom, column + step, &r1, &c1);
    ImDrawLine(crop, static_cast<int32_t>(std::lround(r0)), static_cast<int32_t>(std::lround(c0)),
               static_cast<int32_t>(std::lround(r1)), static_cast<int32_t>(std::lround(c1)), 0xff0000,
               step == 0 ? 50 : 70);
  }
}

void SetPixel(const ImageArray& a, int32_t r, int32_t c, uint32_t colour) {
  a.red8[r][c] = static_cast<uint8_t>((colour >> 16) & 0xFF);
  a.green8[r][c] = static_cast<uint8_t>((colour >> 8) & 0xFF);
  a.blue8[r][c] = static_cast<uint8_t>(colour & 0xFF);
}

// Works on copies, so the candidate's crop stays as it was read. The order matters: the crop is
// paled first, then the cuts are drawn, and the characters are painted last so that they lie over
// the cuts. A candidate without a crop or graph draws nothing and returns 0.
int DrawCharacters(const RecognitionCandidate& c, const SgPath* path, int32_t k, const ImageArray& out,
                   int32_t gap, int32_t room, uint32_t colour1, uint32_t colour2) {
  if (!ImArrayValid(c.crop) || !c.graph) return 0;
  const SgExpertRun* run = c.graph;
  ImageArray grey = ImCopyArray(c.crop);
  if (!ImArrayValid(grey)) return 3;
  if (c.polarity == 2) ImInvertArray(grey);
  ImageArray crop = ImConvertArray(grey, 2);
  ImFreeArray(&grey);
  if (!ImArrayValid(crop)) return 3;

  ImageArray map = kImInvalidArray;
  // The map has the size of the run's grey image, whose coordinates the pieces use, not that of
  // the crop. Without that image the map stays invalid and only the paled crop and the cuts are
  // shown.
  if (ImArrayValid(run->grey) && run->grey.height > 0 && run->grey.width > 0) {
    map = ImCreateArray(run->grey.height, run->grey.width, 1);
    if (!ImArrayValid(map)) {
      ImFreeArray(&crop);
      return 3;
    }
    ImFillArray(map, 0xffffff);
    PaintClasses(map, path, k);
  }

  for (int32_t r = 0; r < crop.height; ++r)
    for (int32_t col = 0; col < crop.width; ++col) ImBlendPixel(crop, r, col, 0xffffff, 80);

  const FrameMap frame(c);
  const int32_t text = run->last_line_bottom - run->first_line_top;
  // The cut lines reach a quarter of the text height beyond the text: lines from 40 to 80 give 30
  // to 90.
  const int32_t top = run->first_line_top - text / 4, bottom = run->last_line_bottom + text / 4;
  if (run->left_cut_found) DrawCut(crop, frame, run->left_cut_column, top, bottom);
  if (run->right_cut_found) DrawCut(crop, frame, run->right_cut_column, top, bottom);

  if (ImArrayValid(map)) {
    // Goes through the crop's pixels and looks each one up in the map, not the reverse, so no
    // holes appear where the crop is finer than the frame.
    for (int32_t r = 0; r < crop.height; ++r)
      for (int32_t col = 0; col < crop.width; ++col) {
        int32_t fr = 0, fc = 0;
        frame.ToFrame(r, col, &fr, &fc);
        if (fr < 0 || fr >= map.height || fc < 0 || fc >= map.width) continue;
        switch (map.grey8[fr][fc]) {
          case 0: SetPixel(crop, r, col, 0x000000); break;
          case 1: SetPixel(crop, r, col, colour1); break;
          case 2: SetPixel(crop, r, col, colour2); break;
          case 3: SetPixel(crop, r, col, 0xff0000); break;
          default: break;
        }
      }
  }
  ImFreeArray(&map);

  // The scales restore the frame's proportions: a crop of 20 x 100 with sy 200 and sx 100 is
  // fitted as 40 to 100.
  const Fitted f = Fit(int64_t{crop.height} * static_cast<int64_t>(frame.sy),
                       int64_t{crop.width} * static_cast<int64_t>(frame.sx), out.width, room);
  const int rc = Paste(out, crop, f, int64_t{gap} + room, (int64_t{out.width} - f.columns) / 2);
  ImFreeArray(&crop);
  return rc;
}

}  // namespace

// The array in *out is replaced without being freed, so the caller must release an earlier one
// first. The checks that follow the fill return 0 with just the background.
int RiCreateCharacterImage2(const RecognitionResult* result, int32_t area, int32_t reading, int32_t height,
                            int32_t width, uint32_t colour1, uint32_t colour2, uint32_t background, int32_t gap,
                            ImageArray* out) {
  *out = ImCreateArray(height, width, 2);
  if (!ImArrayValid(*out)) return 3;
  ImFillArray(*out, background);
  gap = std::clamp(gap, 0, height);
  if (!result || result->area_count <= 0 || !result->areas || int64_t{height} - gap <= 9 || width <= 9 ||
      area < 0 || area >= result->area_count || reading < 0)
    return 0;
  // Each picture gets half of what the gap leaves; height 110 and gap 10 give 50 rows each.
  const int32_t room = (height - gap) / 2;
  const RecognitionArea& a = result->areas[area];
  const RecognitionCandidate* c = CandidateOf(result, a);
  if (!c) return 0;
  const SgPath* path = nullptr;
  int32_t k = -1;
  if (reading < a.reading_count) {
    path = a.readings[reading].path;
    k = path && path->set ? path->set->expert : -1;
    // A reading whose path has no expert has no symbols to look up, so only the plate is drawn.
    if (k < 0) path = nullptr;
  } else {
    RiMostConfidentPath(c, &path, &k);
  }
  int rc = DrawPlate(result, *c, *out, gap, room);
  if (rc == 0 && path) rc = DrawCharacters(*c, path, k, *out, gap, room, colour1, colour2);
  // A half-drawn image is not handed out on failure.
  if (rc != 0) ImFreeArray(out);
  return rc;
}

// When the first area has no readings, index 0 is already at the count, so its candidate's most
// confident path is drawn instead.
int RiCreateCharacterImage(const RecognitionResult* result, int32_t height, int32_t width, uint32_t colour1,
                           uint32_t colour2, uint32_t background, int32_t gap, ImageArray* out) {
  return RiCreateCharacterImage2(result, 0, 0, height, width, colour1, colour2, background, gap, out);
}
