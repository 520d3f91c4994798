/*
 * Scores the plate engine against annotated pictures. RunEvaluation lists the folder, starts the
 * engine and takes each usable sample through LoadPicture, the timed recognition, ReadPlates and
 * ScoreImage. ScoreImage needs the truth, plates and areas to be filled in already, and ends with
 * Classify, which depends on the scores set before it. Summarise folds the scored images into
 * totals, and FormatTable and FormatJson turn those into text without measuring anything
 * themselves. One settings object and one data object, owned by Engine, serve the whole run, while
 * a picture handle lives for a single sample.
 */
#include "eval_run.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>

#include "eval_png.h"
#include "korvane.h"

namespace korvane::eval {
namespace {

// Discards whatever the engine passes to its error handler; this code reports failures from return
// codes, through ErrorText.
void Quiet(int32_t, const char*, void*) {}

// The pointer starts as null, so a lookup that leaves it alone yields "unknown error"; the numeric
// code is appended in either case.
std::string ErrorText(KorvaneReturnCode code) {
  const char* text = nullptr;
  KorvaneGetErrorText(code, &text);
  return (text ? text : "unknown error") + std::string(" (") + std::to_string(code) + ")";
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and wrongly pass the
    // control-character test below.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string Number(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string JsonBox(const Box& b) {
  return "[" + std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.width) + "," +
         std::to_string(b.height) + "]";
}

// Starting with 100.0 keeps the arithmetic in floating point: 1 of 8 gives 12.5, where integer
// division would give 0. An empty run gives 0 instead of dividing by zero.
double Share(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

// Engine state of one run, released on every way out.
struct Engine {
  // Set only once KorvaneInitLibrary has succeeded, so the destructor does not shut down a library
  // that never started.
  bool started = false;
  KorvaneSettings settings = nullptr;
  KorvaneData data = nullptr;
  // The data and settings objects go before the library that made them; handles not yet created
  // are still null and are skipped.
  ~Engine() {
    if (data) KorvaneDestroyData(data);
    if (settings) KorvaneDestroySettings(settings);
    if (started) KorvaneFinitLibrary();
  }
};

// Owns one engine image and releases it at the end of its scope, including on a `continue`. Pass
// it by pointer: a copy would destroy the same image twice.
struct ImageHandle {
  KorvaneImage* image = nullptr;
  ~ImageHandle() {
    if (image) KorvaneDestroyImage(image);
  }
};

// The engine's own readers take BMP, TIFF and JPEG; PNG is decoded here and handed over as
// pixels.
bool LoadPicture(const std::filesystem::path& path, ImageHandle* image, std::string* why) {
  std::string ext = path.extension().string();
  // Makes "photo.PNG" take the PNG branch too. The cast is needed because tolower is undefined for
  // negative values other than EOF.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  KorvaneReturnCode rc;
  if (ext == ".png") {
    PngPicture picture;
    if (!LoadPng(path.string(), &picture, why)) return false;
    // The height goes before the width in this call.
    rc = KorvaneCreateImage(picture.pixels.data(), picture.height, picture.width, picture.channels == 1 ? 1 : 3, 0,
                            &image->image);
  } else {
    rc = KorvaneLoadImage(path.c_str(), 0, &image->image);
  }
  if (rc != KORVANE_RETURN_OK) *why = ErrorText(rc);
  return rc == KORVANE_RETURN_OK;
}

// Copies the engine's results into plain structs. A query that fails leaves that field at its
// default but the entry is still added, so positions in the vectors match the engine's indices.
void ReadPlates(KorvaneData data, ImageResult* result) {
  int32_t count = 0;
  if (KorvaneGetNumberOfPlates(data, &count) != KORVANE_RETURN_OK) count = 0;
  for (int32_t p = 0; p < count; ++p) {
    PlateReading plate;
    char text[128] = "";
    if (KorvaneGetPlateRegistrationNumber(data, p, text, sizeof text) == KORVANE_RETURN_OK) plate.text = text;
    // The extra null test matters because assigning a null pointer to a std::string is undefined.
    const char* country = nullptr;
    if (KorvaneGetPlateCountry(data, p, &country) == KORVANE_RETURN_OK && country) plate.country = country;
    int32_t confidence = 0;
    if (KorvaneGetPlateConfidence(data, p, &confidence) == KORVANE_RETURN_OK) plate.confidence = confidence;
    // Inclusive corners explain the + 1 below: left 10 and right 19 give a width of 10.
    int32_t top = 0, left = 0, bottom = -1, right = -1;
    if (KorvaneGetPlateLocation(data, p, &top, &left, &bottom, &right) == KORVANE_RETURN_OK)
      plate.box = Box{left, top, right - left + 1, bottom - top + 1};  // the engine's corners are inclusive
    result->plates.push_back(std::move(plate));
  }
  int32_t areas = 0;
  if (KorvaneGetNumberOfAreas(data, &areas) != KORVANE_RETURN_OK) areas = 0;
  for (int32_t a = 0; a < areas; ++a) {
    Area area;
    int32_t top = 0, left = 0, bottom = -1, right = -1, confidence = 0;
    if (KorvaneGetAreaLocation(data, a, &top, &left, &bottom, &right) == KORVANE_RETURN_OK)
      area.box = Box{left, top, right - left + 1, bottom - top + 1};
    if (KorvaneGetAreaConfidence(data, a, &confidence) == KORVANE_RETURN_OK) area.confidence = confidence;
    result->areas.push_back(area);
  }
}

}  // namespace

// Expands the outcome table with a macro that keeps only the key column, so the array has the same
// order as the enum and can be indexed by it. kCount and values out of range give an empty string.
const char* OutcomeKey(Outcome outcome) {
#define KORVANE_EVAL_OUTCOME_KEY(name, key, label) key,
  static const char* const keys[] = {KORVANE_EVAL_OUTCOME_TABLE(KORVANE_EVAL_OUTCOME_KEY)};
#undef KORVANE_EVAL_OUTCOME_KEY
  const int i = static_cast<int>(outcome);
  return i >= 0 && i < static_cast<int>(Outcome::kCount) ? keys[i] : "";
}

const char* OutcomeLabel(Outcome outcome) {
#define KORVANE_EVAL_OUTCOME_LABEL(name, key, label) label,
  static const char* const labels[] = {KORVANE_EVAL_OUTCOME_TABLE(KORVANE_EVAL_OUTCOME_LABEL)};
#undef KORVANE_EVAL_OUTCOME_LABEL
  const int i = static_cast<int>(outcome);
  return i >= 0 && i < static_cast<int>(Outcome::kCount) ? labels[i] : "";
}

namespace {

// Points on the border count as inside: an outer box at x 10 with width 20 accepts doubled centres
// from 20 to 60. The 2LL factor widens before multiplying, so large coordinates do not overflow an
// int.
bool CentreInside(const Box& box, const Box& outer) {
  // Twice the coordinates, so the centre of an odd-sized box stays whole.
  const long long cx = 2LL * box.x + box.width, cy = 2LL * box.y + box.height;
  return cx >= 2LL * outer.x && cx <= 2LL * outer.x + 2LL * outer.width && cy >= 2LL * outer.y &&
         cy <= 2LL * outer.y + 2LL * outer.height;
}

// The first matching test wins, so the order carries meaning. An exact reading also satisfies
// exact_o_zero and has to be caught first.
Outcome Classify(const ImageResult& r) {
  if (r.exact) return Outcome::kExact;
  if (r.exact_o_zero) return Outcome::kOZeroOnly;
  // This also covers a top plate whose text has no letters or digits. Past this point the reading
  // is not empty, so plates.front() exists.
  if (r.reading.empty()) return r.candidate ? Outcome::kNoReadAmongCandidates : Outcome::kNoReadNotCandidate;
  const PlateReading& top = r.plates.front();
  if (top.iou > kFoundIoU)
    return r.reading.size() == r.truth.size() ? Outcome::kWrongCharacters : Outcome::kWrongLength;
  // The top reading missed the plate, so a true `found` can only come from a lower-ranked one.
  if (r.found) return Outcome::kPlateNotFirst;
  return CentreInside(top.box, r.truth_box) ? Outcome::kInsidePlateBox : Outcome::kElsewhere;
}

}  // namespace

// Expects truth, truth_box, plates and areas to be set, and derives the remaining scores from
// them. An image without plates goes through the same path and ends as a no-read.
void ScoreImage(ImageResult* result) {
  result->found = false;
  for (PlateReading& plate : result->plates) {
    plate.iou = BoxIoU(plate.box, result->truth_box);
    // The comparison is strict: an IoU of exactly 0.4 is not a find.
    if (plate.iou > kFoundIoU) result->found = true;
  }
  // A found plate is a candidate by definition; the areas can only add to that, not take it away.
  result->candidate = result->found;
  for (Area& area : result->areas) {
    area.iou = BoxIoU(area.box, result->truth_box);
    area.cover = Coverage(result->truth_box, area.box);
    // Sizes are multiplied as doubles, since the product of two large ints could overflow. For a
    // 100 x 20 plate of 2000 pixels, an area holding over half of it counts up to 8000 pixels; a
    // 200 x 50 area, at 10000, does not.
    const double size = static_cast<double>(area.box.width) * area.box.height;
    const double plate = static_cast<double>(result->truth_box.width) * result->truth_box.height;
    if (area.iou > kFoundIoU || (area.cover > kCandidateCover && size <= kCandidateMaxSize * plate))
      result->candidate = true;
  }
  result->reading = result->plates.empty() ? std::string() : NormalisePlate(result->plates.front().text);
  // The emptiness test keeps a no-read from counting as exact should the truth be empty as well.
  result->exact = !result->reading.empty() && result->reading == result->truth;
  // Both sides are folded, so a reading of AY09034 matches a truth of AYO9034.
  result->exact_o_zero = !result->reading.empty() && FoldOZero(result->reading) == FoldOZero(result->truth);
  result->char_accuracy = CharacterAccuracy(result->reading, result->truth);
  result->outcome = Classify(*result);
}

Summary Summarise(const std::vector<ImageResult>& images, int bad_files, int images_without_annotation) {
  Summary s;
  s.images = static_cast<int>(images.size());
  s.bad_files = bad_files;
  s.images_without_annotation = images_without_annotation;
  std::vector<double> times;
  double accuracy = 0.0;
  for (const ImageResult& r : images) {
    // Each bool adds 0 or 1. The exact_o_zero total includes the exact images, whereas the
    // outcomes count each image once and so add up to `images`.
    s.exact += r.exact;
    s.exact_o_zero += r.exact_o_zero;
    s.found += r.found;
    s.candidates += r.candidate;
    s.no_reads += r.reading.empty();
    s.engine_errors += !r.error.empty();
    accuracy += r.char_accuracy;
    ++s.outcomes[static_cast<int>(r.outcome)];
    // Failed recognitions stay out of the timing figures but remain in the accuracy mean and the
    // rates.
    if (r.error.empty()) times.push_back(r.ms);
  }
  s.char_accuracy = s.images ? accuracy / s.images : 0.0;
  s.median_ms = Median(times);
  s.p90_ms = Percentile(times, 90.0);
  return s;
}

// Returns false only for trouble with the folder or the engine's setup. Once the loop starts, a
// problem is recorded against its sample and the run goes on.
bool RunEvaluation(const std::filesystem::path& folder, const RunOptions& options, Report* report,
                   std::string* error) {
  *report = Report();
  FolderListing listing = ListFolder(folder);
  if (!listing.error.empty()) {
    *error = folder.string() + ": " + listing.error;
    return false;
  }
  // Declared before the first engine call, so each early return below releases exactly what had
  // been created by then.
  Engine engine;
  KorvaneSetErrorHandler(Quiet, nullptr);
  KorvaneReturnCode rc = KorvaneInitLibrary("korvane-eval", nullptr, nullptr);
  if (rc != KORVANE_RETURN_OK) {
    *error = "the engine does not start: " + ErrorText(rc);
    return false;
  }
  engine.started = true;
  rc = options.settings_file.empty() ? KorvaneCreateSettings("korvane-eval", &engine.settings)
                                     : KorvaneLoadSettings(options.settings_file.c_str(), &engine.settings);
  if (rc != KORVANE_RETURN_OK) {
    *error = (options.settings_file.empty() ? std::string("settings") : options.settings_file) + ": " + ErrorText(rc);
    return false;
  }
  // The assignment runs only when countries were given; otherwise rc keeps the success of the
  // settings call.
  if (!options.countries.empty() &&
      (rc = KorvaneSetCountries(engine.settings, options.countries.c_str())) != KORVANE_RETURN_OK) {
    *error = "countries " + options.countries + ": " + ErrorText(rc);
    return false;
  }
  if ((rc = KorvaneCreateData(&engine.data)) != KORVANE_RETURN_OK) {
    *error = "data object: " + ErrorText(rc);
    return false;
  }

  const int total = static_cast<int>(listing.samples.size());
  int position = 0;
  for (const Sample& sample : listing.samples) {
    // Counted before any skip, so the progress reaches the total even when samples are bad.
    ++position;
    const std::string name = sample.annotation_path.filename().string();
    if (options.progress) options.progress(position, total, name);
    // Bad samples never enter report->images, so they lower no rate and show up only in the
    // bad-file count and list.
    auto bad = [&](const std::string& file, const std::string& why) {
      report->bad.push_back(BadFile{file, why});
      if (options.problem) options.problem(file, why);
    };
    if (!sample.error.empty()) {
      bad(name, sample.error);
      continue;
    }
    ImageHandle image;
    std::string why;
    if (!LoadPicture(sample.image_path, &image, &why)) {
      bad(sample.annotation.file, "cannot read the image: " + why);
      continue;
    }
    ImageResult result;
    result.file = sample.annotation.file;
    result.truth = NormalisePlate(sample.annotation.plate);
    result.truth_box = sample.annotation.box;
    // Handing over the image happens before the clock starts, so ms covers recognition alone. If
    // the image is refused, recognition is skipped and the refusal becomes the result's error.
    rc = KorvaneDataSetImage(engine.data, image.image);
    const auto start = std::chrono::steady_clock::now();
    if (rc == KORVANE_RETURN_OK) rc = KorvaneRecognize(engine.settings, engine.data);
    result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Unlike a bad file, a failed recognition is still scored: its plates stay empty, so it counts
    // as a no-read.
    if (rc != KORVANE_RETURN_OK) {
      result.error = "recognition failed: " + ErrorText(rc);
      if (options.problem) options.problem(result.file, result.error);
    } else {
      ReadPlates(engine.data, &result);
    }
    ScoreImage(&result);
    report->images.push_back(std::move(result));
  }
  report->summary =
      Summarise(report->images, static_cast<int>(report->bad.size()), listing.images_without_annotation);
  return true;
}

std::string FormatTable(const Summary& s) {
  std::string out;
  auto row = [&](const char* label, const std::string& value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%-28s %s\n", label, value.c_str());
    out += buffer;
  };
  // For 3 of 8 images this gives "3  (37.5%)".
  auto counted = [&](int n) { return std::to_string(n) + "  (" + Number(Share(n, s.images), 1) + "%)"; };
  row("images", std::to_string(s.images));
  row("plates read exactly", counted(s.exact));
  row("read exactly, O = 0", counted(s.exact_o_zero));
  // The accuracy is stored as a fraction from 0 to 1 and becomes a percentage only here; the JSON
  // keeps the fraction.
  row("character accuracy", Number(100.0 * s.char_accuracy, 1) + "%");
  row("plates found (IoU > 0.4)", counted(s.found));
  row("plate among candidate areas", counted(s.candidates));
  row("no-read rate", Number(Share(s.no_reads, s.images), 1) + "%  (" + std::to_string(s.no_reads) + ")");
  row("median ms per image", Number(s.median_ms, 1));
  row("90th percentile ms", Number(s.p90_ms, 1));
  row("bad files", std::to_string(s.bad_files));
  if (s.engine_errors) row("recognition errors", std::to_string(s.engine_errors));
  if (s.images_without_annotation) row("images without annotation", std::to_string(s.images_without_annotation));
  out += "outcomes of the top reading\n";
  for (int i = 0; i < static_cast<int>(Outcome::kCount); ++i) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "  %-40s %d\n", OutcomeLabel(static_cast<Outcome>(i)), s.outcomes[i]);
    out += buffer;
  }
  return out;
}

// Builds the JSON by hand. Free text goes through Json, while outcome keys are written as they
// stand because the table holds plain identifiers.
std::string FormatJson(const Report& report) {
  const Summary& s = report.summary;
  std::string out = "{\"images\":" + std::to_string(s.images) + ",\"exact\":" + std::to_string(s.exact) +
                    ",\"exact_o_zero\":" + std::to_string(s.exact_o_zero) +
                    ",\"char_accuracy\":" + Number(s.char_accuracy, 4) + ",\"found\":" + std::to_string(s.found) +
                    ",\"candidates\":" + std::to_string(s.candidates) +
                    ",\"no_reads\":" + std::to_string(s.no_reads) +
                    ",\"no_read_rate\":" + Number(s.images ? static_cast<double>(s.no_reads) / s.images : 0.0, 4) +
                    ",\"median_ms\":" + Number(s.median_ms, 1) + ",\"p90_ms\":" + Number(s.p90_ms, 1) +
                    ",\"bad_files\":" + std::to_string(s.bad_files) +
                    ",\"recognition_errors\":" + std::to_string(s.engine_errors) +
                    ",\"images_without_annotation\":" + std::to_string(s.images_without_annotation) + ",\"outcomes\":{";
  // The comma goes before each element except the first, here and in the lists below. Wrapping it
  // in std::string is needed because two character pointers cannot be added.
  for (int i = 0; i < static_cast<int>(Outcome::kCount); ++i)
    out += std::string(i ? "," : "") + "\"" + OutcomeKey(static_cast<Outcome>(i)) + "\":" + std::to_string(s.outcomes[i]);
  out += "},\"per_image\":[";
  for (size_t i = 0; i < report.images.size(); ++i) {
    const ImageResult& r = report.images[i];
    out += std::string(i ? "," : "") + "\n{\"file\":" + Json(r.file) + ",\"truth\":" + Json(r.truth) +
           ",\"truth_box\":" + JsonBox(r.truth_box) + ",\"reading\":" + Json(r.reading) +
           ",\"exact\":" + (r.exact ? "true" : "false") + ",\"exact_o_zero\":" + (r.exact_o_zero ? "true" : "false") +
           ",\"char_accuracy\":" + Number(r.char_accuracy, 4) + ",\"found\":" + (r.found ? "true" : "false") +
           ",\"candidate\":" + (r.candidate ? "true" : "false") + ",\"outcome\":\"" + OutcomeKey(r.outcome) + "\"" +
           ",\"ms\":" + Number(r.ms, 1);
    // The key is present only when recognition failed, so readers must treat it as optional.
    if (!r.error.empty()) out += ",\"error\":" + Json(r.error);
    out += ",\"plates\":[";
    for (size_t p = 0; p < r.plates.size(); ++p) {
      const PlateReading& x = r.plates[p];
      out += std::string(p ? "," : "") + "{\"text\":" + Json(x.text) + ",\"country\":" + Json(x.country) +
             ",\"confidence\":" + std::to_string(x.confidence) + ",\"box\":" + JsonBox(x.box) +
             ",\"iou\":" + Number(x.iou, 3) + "}";
    }
    out += "],\"areas\":[";
    for (size_t a = 0; a < r.areas.size(); ++a) {
      const Area& x = r.areas[a];
      out += std::string(a ? "," : "") + "{\"confidence\":" + std::to_string(x.confidence) +
             ",\"box\":" + JsonBox(x.box) + ",\"iou\":" + Number(x.iou, 3) +
             ",\"cover\":" + Number(x.cover, 3) + "}";
    }
    out += "]}";
  }
  out += "],\"bad\":[";
  for (size_t i = 0; i < report.bad.size(); ++i)
    out += std::string(i ? "," : "") + "\n{\"file\":" + Json(report.bad[i].file) +
           ",\"error\":" + Json(report.bad[i].error) + "}";
  out += "]}\n";
  return out;
}

}  // namespace korvane::eval
