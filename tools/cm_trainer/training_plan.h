// The training description of a module's neural model (modules/<CC>/data/training.txt):
//   classes CHARS          the class string
//   labels LIST            the label list (comma-separated outputs)
//   variants V12 V13       A or B for the feature-set-12 and feature-set-13 networks
//   fonts NAME...          the fonts the training renders with
//   samples N              samples per character, font and kind (clean, degraded)
//   seed N                 the base seed
//   epochs N
//   width MIN MAX          range of the width factor of the training glyphs (0.8 1.3 without)
//   stroke MIN MAX         range of the stroke growth of the training glyphs, a share of the
//                          glyph's height (-0.02 0.05 without): heavy faces that binarisation
//                          thickens further
//   threshold MIN MAX      binarisation levels of the training pieces, a share from ink (0) to
//                          background (1) (0.5 0.5 without)
//   hollow PERCENT         that share of the training pieces drawn with bright stroke cores
//   motion PERCENT MAX     that share of the degraded training pieces smeared along a line at
//                          a random angle, 0.1 to 1 of MAX times the glyph's height long (a
//                          moving car)
//   small N                further degraded samples per character and font at 9 to 12 rows
//   jpeg MIN MAX           JPEG round trips of the degraded training samples (quality range)
//   extra C                a character of a label entry outside the class string, trained
//                          under its output (an output the scoring never reads)
//   glyph C HEX            class character C is rendered as code point HEX (a symbol)
//   shape ENTRY C FONT...  in these fonts character C is trained under the output of the
//                          label entry ENTRY (a second shape of C, "a" for a second '3')
//   pair CHARS V12 V13 [small]  a second network pair over these class characters (one
//                          output each, in order), trained on their samples, variants A or B;
//                          "small": on small characters amid blank rows (5 to 9 above, 4 to 8
//                          below), as the pair reads them
//   pieces FILE [REPEAT]   character pieces the engine's own finding cut from synthetic
//                          scenes (korvane-cm-harvest; FILE relative to the plan's folder),
//                          trained beside the glyphs; every tenth is kept for validation
//   nonchar PERCENT [C]    that share of the pieces' non-characters is trained with every
//                          output low (a border, a screw, dirt reads as no character), or
//                          under the output of class C (U+HH for a class such as '#'
//                          that a line cannot hold)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample_set.h"

namespace training {

struct TrainingPlan {
  std::string classes;
  std::string labels;
  bool variant_b[2] = {false, false};
  std::vector<std::string> fonts;
  int samples = 200;
  uint64_t seed = 1;
  int epochs = 40;
  int min_jpeg = 0, max_jpeg = 0;
  int small = 0;
  double min_width = 0.0, max_width = 0.0;
  bool stroke_set = false;
  double min_stroke = 0.0, max_stroke = 0.0;
  double min_threshold = 0.5, max_threshold = 0.5;
  int hollow_percent = 0;
  int motion_percent = 0;
  double max_motion = 0.0;
  int outputs = 0;
  struct Shape {
    int output;
    char character;
    std::vector<std::string> fonts;
  };
  std::vector<Shape> shapes;
  std::vector<std::pair<char, uint32_t>> glyphs;
  std::string pair_classes;  // empty without a second pair
  bool pair_variant_b[2] = {false, false};
  bool pair_small = false;
  struct PieceFile {
    std::string path;  // resolved
    int repeat = 1;    // times each training piece is presented per epoch
  };
  std::vector<PieceFile> pieces;
  int nonchar_percent = 0;
  int nonchar_output = -1;  // -1: every output low
  // Characters to render (every class character) and their outputs.
  std::string characters;
  std::vector<int> character_outputs;
};

TrainingPlan ReadTrainingPlan(const std::string& path);

// Output of a harvested piece under the plan (the second shapes by the piece's font):
// -1 for a non-character trained with every output low, -2 for a piece the plan does not train.
int PieceOutput(const TrainingPlan& plan, char symbol, const std::string& font);

// The training mixture of the plan: clean or degraded, with the plan's JPEG range.
Variation PlanVariation(const TrainingPlan& plan, bool degraded);
// The plan's small degraded characters.
Variation SmallVariation(const TrainingPlan& plan);
// A variation with the second pair's blank rows above and below the piece.
Variation PaddedVariation(Variation v);
// A sample request for the second pair's characters (outputs in the pair's order).
Request MakePairRequest(const TrainingPlan& plan, int per_character_and_font, uint64_t seed,
                        const Variation& variation);

// A sample request for the plan's characters.
Request MakeRequest(const TrainingPlan& plan, const std::vector<std::string>& fonts, int per_character_and_font,
                    uint64_t seed, const Variation& variation);

}  // namespace training
