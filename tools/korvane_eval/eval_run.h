// One evaluation run over an annotated folder, and its two printed forms.
#ifndef KORVANE_EVAL_RUN_H
#define KORVANE_EVAL_RUN_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "eval_annotation.h"
#include "eval_metrics.h"

namespace korvane::eval {

struct PlateReading {
  std::string text;
  std::string country;
  int confidence = 0;
  Box box;
  double iou = 0.0;  // with the annotated box
};

// A candidate region of the recognition, read or not.
struct Area {
  Box box;
  int confidence = 0;
  double iou = 0.0;    // with the annotated box
  double cover = 0.0;  // share of the annotated box inside the area
};

// What happened on an image, judged by its top reading; one table gives the enum, the
// JSON key and the table's label.
#define KORVANE_EVAL_OUTCOME_TABLE(X)                                                          \
  X(kExact, "exact", "read exactly")                                                          \
  X(kOZeroOnly, "o_zero_only", "exact but for O/0")                                           \
  X(kWrongCharacters, "wrong_characters", "on the plate, wrong characters")                   \
  X(kWrongLength, "wrong_length", "on the plate, wrong length")                               \
  X(kPlateNotFirst, "plate_not_first", "plate read, not first")                               \
  X(kInsidePlateBox, "inside_plate_box", "inside the plate box, IoU <= 0.4")                  \
  X(kElsewhere, "elsewhere", "read elsewhere")                                                \
  X(kNoReadAmongCandidates, "no_read_candidate", "no reading, plate among candidates")        \
  X(kNoReadNotCandidate, "no_read_not_candidate", "no reading, plate not among candidates")

#define KORVANE_EVAL_OUTCOME_ENUM(name, key, label) name,
enum class Outcome { KORVANE_EVAL_OUTCOME_TABLE(KORVANE_EVAL_OUTCOME_ENUM) kCount };
#undef KORVANE_EVAL_OUTCOME_ENUM

const char* OutcomeKey(Outcome outcome);
const char* OutcomeLabel(Outcome outcome);

struct ImageResult {
  std::string file;        // the image's name
  std::string truth;       // normalised annotated text
  Box truth_box;
  std::vector<PlateReading> plates;  // in the engine's ranking; the first is the top reading
  std::vector<Area> areas;           // every candidate region, plates first
  std::string reading;     // normalised top reading, empty when nothing was read
  bool exact = false;
  bool exact_o_zero = false;
  double char_accuracy = 0.0;
  bool found = false;      // some reading's box overlaps the truth by IoU above the threshold
  bool candidate = false;  // found, or some candidate area holds the plate (see kCandidateCover)
  Outcome outcome = Outcome::kNoReadNotCandidate;
  double ms = 0.0;         // the recognise call alone
  std::string error;       // the engine failed on this image: it counts as a no-read
};

struct BadFile {
  std::string file;
  std::string error;
};

struct Summary {
  int images = 0;
  int exact = 0;
  int exact_o_zero = 0;
  double char_accuracy = 0.0;  // mean over the images
  int found = 0;
  int candidates = 0;
  int no_reads = 0;
  double median_ms = 0.0;
  double p90_ms = 0.0;
  int bad_files = 0;
  int engine_errors = 0;
  int images_without_annotation = 0;
  int outcomes[static_cast<int>(Outcome::kCount)] = {};
};

struct Report {
  std::vector<ImageResult> images;
  std::vector<BadFile> bad;
  Summary summary;
};

inline constexpr double kFoundIoU = 0.4;
// Candidate areas are searched with a margin, so they are judged by how much of the plate
// they hold, not by IoU; an area far larger than the plate holds it only by chance.
inline constexpr double kCandidateCover = 0.5;
inline constexpr double kCandidateMaxSize = 4.0;

// Scores one image from the engine's readings (filled in result.plates, result.ms, result.error).
void ScoreImage(ImageResult* result);
Summary Summarise(const std::vector<ImageResult>& images, int bad_files, int images_without_annotation);

struct RunOptions {
  std::string settings_file;  // empty: the engine's default settings
  std::string countries;      // empty: the list of the settings
  // Called before each image with its position (from 1), the total and its name.
  std::function<void(int, int, const std::string&)> progress;
  // Called for every bad file and engine failure as it happens.
  std::function<void(const std::string&, const std::string&)> problem;
};

// Starts the engine, reads every annotated image of the folder in name order, and stops the
// engine. false with *error set when the engine, its settings or the folder cannot be used.
bool RunEvaluation(const std::filesystem::path& folder, const RunOptions& options, Report* report,
                   std::string* error);

std::string FormatTable(const Summary& summary);
std::string FormatJson(const Report& report);

}  // namespace korvane::eval

#endif
