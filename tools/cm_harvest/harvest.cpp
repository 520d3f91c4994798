/*
 * Renders plate scenes with known text, runs the engine on them and turns the pieces of its
 * segmentation graphs into labelled training samples. Harvest first fixes the complete list of
 * jobs from the seed, then worker threads, each with its own engine objects, render, recognise and
 * collect one scene at a time. Each piece is mapped back to input-image pixels and compared with
 * the true character boxes, which yields a symbol, a non-character or a rejection. Results are
 * merged in job order after the threads have joined, so the limits per symbol do not depend on
 * timing. FormatFile then turns options, counts and pieces into the output text.
 */
#include "harvest.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "api/data_object.h"
#include "image/im_geometry.h"
#include "image/im_transform.h"
#include "korvane.h"
#include "neural/neural_library.h"
#include "readimage/context.h"
#include "readimage/result_records.h"
#include "readimage/sg_graph.h"
#include "glyph_render.h"
#include "synth_run.h"
#include "synth_styles.h"

namespace fs = std::filesystem;

namespace harvest {

// Boxes that merely share an edge have zero width or height in common and give 0. Both extents are
// tested because two negative ones would multiply to a positive area.
double Intersection(const Box& a, const Box& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0;
}

namespace {

// Inside a convex quadrangle given clockwise in image coordinates (y down).
bool Inside(const synth::Point q[4], double x, double y) {
  // The cross product is negative when the point lies on the outer side of an edge. For a square
  // from (0,0) to (10,10), the top edge gives 10 * 5 = 50 for (5,5) and 10 * -1 = -10 for (5,-1),
  // which is outside. Points on an edge count as inside. Corners in the opposite order would make
  // interior points fail.
  for (int i = 0; i < 4; ++i) {
    const synth::Point& a = q[i];
    const synth::Point& b = q[(i + 1) % 4];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

struct InkBox {
  double left, top, right, bottom;
};

// The character's outline box; its pixel box when the outline is not known.
InkBox OutlineBox(const synth::CharTruth& c) {
  // Starting at the first corner lets the loop only widen the box. Corners that all coincide leave
  // it without width or height, which selects the pixel box below.
  InkBox b{c.corners[0].x, c.corners[0].y, c.corners[0].x, c.corners[0].y};
  for (const synth::Point& p : c.corners) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y);
    b.bottom = std::max(b.bottom, p.y);
  }
  if (b.right - b.left <= 0 || b.bottom - b.top <= 0)
    return {double(c.left), double(c.top), double(c.right), double(c.bottom)};
  return b;
}

}  // namespace

// Returns the symbol of the character the piece covers, kNonCharacter for a piece on the plate
// that hardly touches any character, or 0 when the piece is unfit for training. Doubtful pieces
// get 0, so that neither class learns from a wrong label.
char LabelPiece(const Box& piece, const std::vector<synth::CharTruth>& characters, const synth::Point plate[4]) {
  const double area = piece.Area();
  if (area <= 0) return 0;
  int best = -1;
  double best_iou = 0.0;
  double touched = 0.0;  // the largest share of a character or of the piece that overlaps
  for (size_t i = 0; i < characters.size(); ++i) {
    const synth::CharTruth& c = characters[i];
    const Box t{double(c.left), double(c.top), double(c.right), double(c.bottom)};
    const double inter = Intersection(piece, t);
    if (inter <= 0) continue;
    // Intersection over union: a 10 by 20 piece shifted 2 pixels sideways from a character of
    // equal size shares 160 of 240 pixels, about 0.67.
    const double iou = inter / (area + t.Area() - inter);
    if (iou > best_iou) {
      best_iou = iou;
      best = static_cast<int>(i);
    }
    // Overlap is measured against both areas because the ratio above is tiny for a fragment. A 2
    // by 5 speck inside a 20 by 40 character has a ratio of 0.0125 but lies wholly within it, so
    // touched is 1. It is then rejected as a partial character and not taught as a non-character.
    touched = std::max({touched, inter / area, t.Area() > 0 ? inter / t.Area() : 1.0});
  }
  // A band or border beside the first character may touch its box in a warped picture.
  if (best < 0 || touched < 0.2) {
    // The centre decides whether the piece belongs to the plate; pieces from the surroundings are
    // dropped.
    const double cx = (piece.left + piece.right) / 2, cy = (piece.top + piece.bottom) / 2;
    return Inside(plate, cx, cy) ? training::kNonCharacter : 0;
  }
  if (best_iou < 0.5) return 0;
  // A piece short of a part of the character reads as another one ('E' as 'F', 'M' as
  // 'N'); binarisation may take a pixel or two off a small one.
  const synth::CharTruth& t = characters[best];
  // Width and height are checked separately, since a good area ratio can hide a missing strip
  // along one side.
  const double w = std::min(piece.right, double(t.right)) - std::max(piece.left, double(t.left));
  const double h = std::min(piece.bottom, double(t.bottom)) - std::max(piece.top, double(t.top));
  const double tw = t.right - t.left, th = t.bottom - t.top;
  // A character 20 wide and 40 high needs at least 17 pixels of common width and 35.2 of common
  // height. At 10 wide the fixed allowance of 2 pixels takes over from 1.5.
  if (w < tw - std::max(2.0, 0.15 * tw) || h < th - std::max(2.0, 0.12 * th)) return 0;
  // On one side a small character has a stroke of a pixel or two: two pixels off its bottom
  // take the bar of an 'E', off its left the bowls of an '8'. Measured from its unrounded
  // outline, as the pixel box is rounded outwards.
  const InkBox ink = OutlineBox(t);
  // An outline 8 wide allows 1 pixel per side, one 30 wide allows 3. Only a side that falls short
  // is rejected here; a piece reaching beyond the outline passes this test.
  const double side_x = std::max(1.0, 0.1 * (ink.right - ink.left));
  const double side_y = std::max(1.0, 0.08 * (ink.bottom - ink.top));
  if (piece.left > ink.left + side_x || piece.right < ink.right - side_x || piece.top > ink.top + side_y ||
      piece.bottom < ink.bottom - side_y)
    return 0;
  // Rejects a piece that also holds a good part of a neighbour. Both shares are needed: an 'I' of
  // 4 by 40 joined to an 'M' of 30 by 40 is only about 12 percent of the piece, but the whole 'I'
  // is in it.
  for (size_t i = 0; i < characters.size(); ++i) {
    if (static_cast<int>(i) == best) continue;
    const synth::CharTruth& c = characters[i];
    const Box t{double(c.left), double(c.top), double(c.right), double(c.bottom)};
    const double inter = Intersection(piece, t);
    if (inter > 0.2 * area || (t.Area() > 0 && inter > 0.2 * t.Area())) return 0;
  }
  return characters[best].symbol;
}

namespace {

// One scene to draw. The style is borrowed from the vectors in Harvest, which must stay alive and
// unresized until the workers have joined.
struct Job {
  const synth::Style* style = nullptr;
  std::string text;
  uint64_t seed = 0;
};

// A point of the character frame in input-image pixels (x, y), as the engine maps its
// character quadrangles: back through the frame transform and scales to the crop, by the
// candidate's offset to the pass image, then through the pass's orientation or reference.
void FrameToImage(const RecognitionCandidate& c, double row, double column, double* x, double* y) {
  // The engine side counts in rows and columns, the result in x and y: px follows the column and
  // py the row.
  double px = column, py = row;
  // The scales are percentages, so a value of 200 halves the coordinate. Testing them for being
  // positive also keeps the divisions below from meeting zero.
  if (c.frame && c.frame_scales[0] > 0 && c.frame_scales[1] > 0) {
    ImTransformPointsInverse(c.frame, &px, &py, 1);
    px = px * 100.0 / c.frame_scales[0];
    py = py * 100.0 / c.frame_scales[1];
  }
  py += c.top;
  px += c.left;
  const RecognitionPass* pass = c.pass;
  const RecognitionContext* context = pass->context;
  // A pass with a reference transform is finished after undoing it; the orientation step further
  // down is for passes without one.
  if (context->reference) {
    ImTransformPointsInverse(context->reference, &px, &py, 1);
    *x = px;
    *y = py;
    return;
  }
  double p[2];
  // Row comes before column both in the arguments and in p, hence the crossed assignment to y and
  // x.
  ImOrientPointF(p, py, px, pass->source8->height, pass->source8->width, context->capture_type,
                 context->orientation);
  *y = p[0];
  *x = p[1];
}

// Maps all four corners, because after a rotation or warp any of them can be the outermost. The
// result is the upright box around the mapped piece, so it can be larger than the piece itself.
Box PieceBox(const RecognitionCandidate& c, const SgPiece& p) {
  const double top = p.top, left = p.left, bottom = p.top + p.image.height, right = p.left + p.image.width;
  Box b{1e18, 1e18, -1e18, -1e18};
  for (const auto& [r, col] : {std::pair{top, left}, {top, right}, {bottom, right}, {bottom, left}}) {
    double x = 0, y = 0;
    FrameToImage(c, r, col, &x, &y);
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
    b.top = std::min(b.top, y);
    b.bottom = std::max(b.bottom, y);
  }
  return b;
}

// The outcome of one job, written by a single worker and read after the join. An empty error means
// success.
struct SceneHarvest {
  std::vector<training::HarvestedPiece> pieces;
  Statistics statistics;
  std::string error;
};

// Walks passes, candidates, lines, edges and pieces in a fixed order, so the same result gives the
// same sequence of samples.
void ReadPieces(const RecognitionResult* result, const synth::Scene& scene, const std::string& font,
                const Options& o, SceneHarvest* out) {
  // The set lives for one scene only, so equal pieces from different scenes are all kept.
  std::set<std::string> seen;  // passes that see the same picture give the same pieces
  for (int32_t pi = 0; pi < result->pass_count; ++pi) {
    const RecognitionPass* pass = result->passes[pi];
    if (!pass || !pass->context || !pass->source8) continue;
    for (int32_t ci = 0; ci < pass->candidate_count; ++ci) {
      const RecognitionCandidate& c = pass->candidates[ci];
      if (!c.graph) continue;
      for (int32_t li = 0; li < SgLineCount(c.graph); ++li) {
        const SgLine* line = SgGetLine(c.graph, li);
        for (int32_t ei = 0; ei < SgEdgeCount(line); ++ei) {
          const SgHypothesis* h = SgEdgeAt(line, ei);
          if (!h || h->empty) continue;
          for (int32_t k = 0; k < SgPieceCount(h); ++k) {
            const SgPiece* p = SgGetPiece(h, k);
            if (!p || !ImArrayValid(p->image) || p->image.kind != 1) continue;
            ++out->statistics.pieces;
            const char symbol = LabelPiece(PieceBox(c, *p), scene.characters, scene.corners);
            if (symbol == 0 || (symbol == training::kNonCharacter && !o.non_characters)) {
              ++out->statistics.dropped;
              continue;
            }
            CharacterFeatures* f = nullptr;
            // The counts must match exactly because the copies below read 48 and 64 values into
            // the piece.
            if (NeuralComputeFeatures(p->image, &f) != 0 || !f || f->feature12_count != 48 ||
                f->feature13_count != 64) {
              NeuralFreeFeatures(f);
              ++out->statistics.dropped;
              continue;
            }
            training::HarvestedPiece piece;
            piece.symbol = symbol;
            piece.font = font;
            piece.width = p->image.width;
            piece.height = p->image.height;
            // The values are copied out before the feature object is released.
            std::copy(f->feature12, f->feature12 + 48, piece.f12);
            std::copy(f->feature13, f->feature13 + 64, piece.f13);
            NeuralFreeFeatures(f);
            // The formatted text serves as the key, so two pieces are equal when their output
            // lines would be. A repeat is counted in pieces but not in labelled, non_characters or
            // dropped.
            if (!seen.insert(training::FormatPiece(piece)).second) continue;
            if (symbol == training::kNonCharacter)
              ++out->statistics.non_characters;
            else
              ++out->statistics.labelled;
            out->pieces.push_back(piece);
          }
        }
      }
    }
  }
}

// Engine objects of one worker, reused for all its scenes. The null tests let the destructor clean
// up after a setup that stopped halfway. It must be passed by reference, as a copy would destroy
// the same handles twice.
struct Engine {
  KorvaneSettings settings = nullptr;
  KorvaneData data = nullptr;
  ~Engine() {
    if (data) KorvaneDestroyData(data);
    if (settings) KorvaneDestroySettings(settings);
  }
};

// Runs one job from drawing to pieces. Failures go into out->error, for Harvest to report once all
// workers have ended.
void HarvestScene(const Job& job, const Options& o, Engine& engine, const std::string& picture,
                  SceneHarvest* out) {
  synth::Scene scene;
  try {
    // An exception leaving a thread function would end the whole program, so it is turned into an
    // error text here.
    scene = synth::Render(*job.style, job.text, o.conditions, job.seed);
  } catch (const std::exception& e) {
    out->error = e.what();
    return;
  }
  // Through the JPEG file the scene tool writes, read as korvane-eval reads it.
  if (!synth::WriteJpeg(scene, picture)) {
    out->error = "cannot write " + picture;
    return;
  }
  KorvaneImage* image = nullptr;
  KorvaneReturnCode rc = KorvaneLoadImage(picture.c_str(), 0, &image);
  // Removed whether or not loading worked; the worker uses the same file name for its next scene.
  std::remove(picture.c_str());
  if (rc != KORVANE_RETURN_OK) {
    out->error = "the engine cannot read the scene (code " + std::to_string(rc) + ")";
    return;
  }
  rc = KorvaneDataSetImage(engine.data, image);
  if (rc == KORVANE_RETURN_OK) rc = KorvaneRecognize(engine.settings, engine.data);
  // A successful run without a result is no error: the scene counts but gives no pieces.
  if (rc == KORVANE_RETURN_OK && engine.data->result)
    ReadPieces(engine.data->result, scene, job.style->font, o, out);
  else if (rc != KORVANE_RETURN_OK)
    out->error = "recognition failed (code " + std::to_string(rc) + ")";
  // The data object outlives this picture, so the image is detached before it is destroyed.
  KorvaneDataSetImages(engine.data, nullptr, 0);
  KorvaneDestroyImage(image);
  ++out->statistics.scenes;
}

}  // namespace

// Returns false with a message in *error when anything fails. Use *out and *statistics only after
// true, since a scene error found while merging leaves them partly filled.
bool Harvest(const Options& o, std::vector<training::HarvestedPiece>* out, Statistics* statistics,
             std::string* error) {
  out->clear();
  *statistics = Statistics();
  if (o.scene_countries.empty() || o.engine_countries.empty() || o.count < 0 ||
      o.conditions.min_plate_width < 20 || o.conditions.max_plate_width < o.conditions.min_plate_width ||
      o.conditions.max_plate_width > 1000) {
    *error = "bad options: scene and engine countries needed, count >= 0, 20 <= min width <= max width <= 1000";
    return false;
  }
  // Looks the face up once so that an unknown name becomes an error message; the later lookups in
  // drawable have no handler.
  if (!o.font.empty()) {
    try {
      glyphs::FontByName(o.font);
    } catch (const std::exception& e) {
      *error = e.what();
      return false;
    }
  }
  // The scene list as the scene tool draws it: every style in turn, its texts by seed.
  std::vector<synth::Layouts> layouts(o.scene_countries.size());
  // Sized once and never grown, because entries and jobs keep pointers to the elements.
  std::vector<std::vector<synth::Style>> styles(o.scene_countries.size());
  struct Entry {
    const synth::Style* style;
    const synth::Layouts* layouts;
  };
  std::vector<Entry> entries;
  // A face drawing every plate takes only the texts it has glyphs for (the drawn faces
  // leave a character out).
  glyphs::Renderer lookup;
  const auto drawable = [&](const std::string& text) {
    if (o.font.empty()) return true;
    const glyphs::FontFace& face = glyphs::FontByName(o.font);
    // Only letters and digits need a glyph; spaces and marks are not checked.
    for (char ch : text)
      if (std::isalnum(static_cast<unsigned char>(ch)) && !lookup.HasCharacter(face, static_cast<unsigned char>(ch)))
        return false;
    return true;
  };
  for (size_t c = 0; c < o.scene_countries.size(); ++c) {
    if (!synth::LoadCountry(o.modules, o.scene_countries[c], &styles[c], &layouts[c], error)) return false;
    // Another face for every plate: pieces of a typeface the training never saw.
    if (!o.font.empty())
      for (synth::Style& s : styles[c]) s.font = o.font;
    for (const synth::Style& s : styles[c]) {
      if (s.sample.empty()) continue;
      // Tries each style once and leaves out those that find no acceptable text, which would
      // otherwise fail the harvest later. The negative numbers (-1 for index 0) keep these draws
      // apart from the scene numbers, which start at 0.
      synth::Random probe(synth::SceneSeed(o.seed, -1 - s.index, 2));
      if (synth::DrawText(s, layouts[c], probe,
                          [&](const std::string& t) { return synth::Accepts(s.country, t) && drawable(t); })
              .empty())
        continue;
      entries.push_back({&s, &layouts[c]});
    }
  }
  if (entries.empty()) {
    *error = "no style to draw";
    return false;
  }
  std::vector<Job> jobs(static_cast<size_t>(o.count));
  for (int i = 0; i < o.count; ++i) {
    // Styles take turns: with 3 entries and 7 scenes the order is 0, 1, 2, 0, 1, 2, 0.
    const Entry& e = entries[size_t(i) % entries.size()];
    // The seeds depend on the given seed and the scene number, not on the thread. Text uses stream
    // 1 and the picture stream 0.
    synth::Random text_random(synth::SceneSeed(o.seed, i, 1));
    jobs[i].style = e.style;
    jobs[i].text = synth::DrawText(*e.style, *e.layouts, text_random,
                                   [&](const std::string& t) { return synth::Accepts(e.style->country, t) && drawable(t); });
    jobs[i].seed = synth::SceneSeed(o.seed, i, 0);
    if (jobs[i].text.empty()) {
      *error = e.style->country + " " + e.style->name + ": no text found for scene " + std::to_string(i);
      return false;
    }
  }

  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char folder_template[] = "/tmp/korvane-harvest-XXXXXX";
  if (!mkdtemp(folder_template)) {
    *error = "cannot make a temporary folder";
    return false;
  }
  const fs::path folder(folder_template);
  // One slot per job, allocated before the threads start, lets workers store results without a
  // lock.
  std::vector<SceneHarvest> results(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::string setup_error;
  auto work = [&](int t) {
    Engine engine;
    if (KorvaneCreateSettings("korvane-cm-harvest", &engine.settings) != KORVANE_RETURN_OK ||
        KorvaneSetCountries(engine.settings, o.engine_countries.c_str()) != KORVANE_RETURN_OK ||
        KorvaneCreateData(&engine.data) != KORVANE_RETURN_OK) {
      // exchange returns false only to the first thread that fails, so just one thread writes
      // setup_error. It is read after the join.
      if (!failed.exchange(true)) setup_error = "the engine does not take the countries " + o.engine_countries;
      return;
    }
    // The thread number in the name keeps workers from overwriting each other's picture.
    const std::string picture = (folder / ("scene" + std::to_string(t) + ".jpg")).string();
    // The atomic counter hands out each job once. Only a setup failure stops the loop; after a
    // scene error the other scenes still run.
    for (size_t j; !failed && (j = next++) < jobs.size();) HarvestScene(jobs[j], o, engine, picture, &results[j]);
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, o.threads); ++t) pool.emplace_back(work, t);
  for (std::thread& t : pool) t.join();
  std::error_code ec;
  // The overload with an error code does not throw, so a failed cleanup cannot spoil a finished
  // harvest.
  fs::remove_all(folder, ec);
  if (failed) {
    *error = setup_error;
    return false;
  }
  int per_symbol[256] = {};
  for (size_t j = 0; j < results.size(); ++j) {
    const SceneHarvest& r = results[j];
    // Going through the slots in order reports the failed scene with the lowest number, whichever
    // thread failed first.
    if (!r.error.empty()) {
      *error = "scene " + std::to_string(j) + ": " + r.error;
      return false;
    }
    for (const training::HarvestedPiece& p : r.pieces) {
      // Without the cast a character above 127 could be negative where char is signed, and index
      // before the array.
      int& n = per_symbol[static_cast<unsigned char>(p.symbol)];
      // A negative max_non_characters means that non-characters share the general limit. A limit
      // of 0 means no limit, as the test below needs most > 0: with 100 per symbol and 0 for
      // non-characters, all of the latter are kept.
      const int most = p.symbol == training::kNonCharacter && o.max_non_characters >= 0 ? o.max_non_characters
                                                                                          : o.max_per_symbol;
      if (most > 0 && n >= most) {
        ++statistics->capped;
        continue;
      }
      ++n;
      out->push_back(p);
    }
    // These totals include capped pieces, so labelled can exceed the number of samples written.
    statistics->scenes += r.statistics.scenes;
    statistics->pieces += r.statistics.pieces;
    statistics->labelled += r.statistics.labelled;
    statistics->non_characters += r.statistics.non_characters;
    statistics->dropped += r.statistics.dropped;
  }
  return true;
}

// Builds the header, which records options and counts, followed by one line per piece in the order
// given.
std::string FormatFile(const Options& o, const Statistics& s, const std::vector<training::HarvestedPiece>& pieces) {
  std::string countries;
  for (const std::string& c : o.scene_countries) countries += (countries.empty() ? "" : ",") + c;
  char header[512];
  // The temporary strings behind the c_str() calls live until the end of this statement, so they
  // must stay inside the call. Dropped or repeated is found by subtraction, because repeats have
  // no counter: 100 pieces with 60 labelled and 10 non-characters give 30.
  std::snprintf(header, sizeof header,
                "# Character pieces harvested by korvane-cm-harvest: --countries %s --engine %s --count %d "
                "--seed %llu --min-width %d --max-width %d%s%s%s --max-per-symbol %d%s%s\n"
                "# %d scenes, %d pieces found, %d labelled, %d non-characters, %d dropped or repeated, "
                "%d beyond the maximum per symbol\n",
                countries.c_str(), o.engine_countries.c_str(), o.count, static_cast<unsigned long long>(o.seed),
                o.conditions.min_plate_width, o.conditions.max_plate_width,
                o.conditions.good_light ? " --good-light" : "",
                o.conditions.min_motion_blur > 0
                    ? (" --min-motion " + std::to_string(static_cast<int>(o.conditions.min_motion_blur))).c_str()
                    : "",
                o.non_characters ? "" : " --no-non-characters",
                o.max_per_symbol,
                o.max_non_characters >= 0 ? (" --max-non-characters " + std::to_string(o.max_non_characters)).c_str()
                                          : "",
                o.font.empty() ? "" : (" --font " + o.font).c_str(), s.scenes, s.pieces, s.labelled, s.non_characters,
                s.pieces - s.labelled - s.non_characters, s.capped);
  std::string text = header;
  for (const training::HarvestedPiece& p : pieces) text += training::FormatPiece(p) + "\n";
  return text;
}

}  // namespace harvest
