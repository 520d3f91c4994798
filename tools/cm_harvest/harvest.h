// Harvesting character pieces for the neural training: synthetic scenes of a module's
// plate styles (the scene tool's code, so a harvest with the scene tool's options draws
// the scenes korvane-synth writes), read by the engine itself, and every character piece
// of its segmentation graphs labelled by its overlap with the scene's true characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pieces.h"
#include "synth_scene.h"

namespace harvest {

// An axis-parallel box in input-image pixels, right and bottom exclusive.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  double Area() const { return right > left && bottom > top ? (right - left) * (bottom - top) : 0.0; }
};

double Intersection(const Box& a, const Box& b);

// The label of a piece from its box: the symbol of the one true character it covers
// (intersection over union at least 0.5, its width and height but for 15 and 12 per cent
// or two pixels, no more than a fifth of any other character, nor a fifth of the piece on another one);
// '-' for a piece whose centre lies inside the plate and that touches no character; 0 for
// anything in between (dropped: half characters, two characters, a piece off the plate).
char LabelPiece(const Box& piece, const std::vector<synth::CharTruth>& characters, const synth::Point plate[4]);

struct Options {
  std::vector<std::string> scene_countries;  // whose styles the scenes are drawn from, in turn
  std::string engine_countries;              // the engine's countries while reading
  int count = 100;
  uint64_t seed = 1;
  synth::Conditions conditions;
  std::string modules;  // the source folder of the country modules
  int threads = 1;
  bool non_characters = true;  // keep the '-' pieces
  int max_per_symbol = 0;      // the first so many pieces of each symbol, in scene order; 0 all
  int max_non_characters = -1; // the same for the non-characters; -1 as max_per_symbol
  std::string font;            // when set, every plate is drawn in this face instead of its style's
};

struct Statistics {
  int scenes = 0, pieces = 0, labelled = 0, non_characters = 0, dropped = 0;
  int capped = 0;  // left out beyond the symbol's maximum
};

// The engine must be started. Reads the scenes and returns their pieces in scene order,
// the same for the same options whatever the thread count; false with *error set.
bool Harvest(const Options& options, std::vector<training::HarvestedPiece>* out, Statistics* statistics,
             std::string* error);

// The file's text: a header naming the options, then one line per piece.
std::string FormatFile(const Options& options, const Statistics& statistics,
                       const std::vector<training::HarvestedPiece>& pieces);

}  // namespace harvest
