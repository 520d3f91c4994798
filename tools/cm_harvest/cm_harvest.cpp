// Harvests character pieces for a module's neural training (run by hand; output committed):
//   korvane-cm-harvest --countries GB,NL --engine X_EU --count 2000 --seed 7
//                      [--min-width 60 --max-width 400] [--good-light] [--min-motion PX] [--no-non-characters]
//                      [--max-per-symbol N] [--max-non-characters N] [--threads N]
//                      [--modules DIR] OUT
// Draws the scenes korvane-synth draws with the same options, reads each with the engine
// set to the --engine countries, and writes every character piece of the segmentation
// graphs with the true character it covers (see pieces.h; OUT ending in ".gz" is
// compressed). Same options, same file.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "harvest.h"
#include "korvane.h"
#include "modload/cs.h"
#include "neural/neural_library.h"
#include "tool_files.h"

namespace {

// Discards what the engine reports through its error handler. Failures still reach the user,
// because main and harvest::Harvest check return codes and print their own messages.
void Quiet(int32_t, const char*, void*) {}

// Exit code 2 marks a wrong command line, while failures after parsing return 1.
int Usage() {
  std::cerr << "usage: korvane-cm-harvest --countries CC[,CC...] --engine CC[,CC...] --count N --seed N\n"
               "       [--min-width N] [--max-width N] [--good-light] [--min-motion PX] [--no-non-characters]\n"
               "       [--max-per-symbol N] [--max-non-characters N (0 all)] [--threads N]\n"
               "       [--modules DIR] [--font NAME] OUT\n";
  return 2;
}

// Accepts text only when strtoll consumes all of it and the value lies within min and max: "12x"
// stops at the x and fails, and empty text fails the first test. An overflowing number comes back
// as the extreme of long long, outside every range used below. On failure *out keeps its old
// value.
bool Number(const char* text, long long min, long long max, long long* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (!*text || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  harvest::Options o;
  o.modules = KORVANE_HARVEST_MODULES;
  // hardware_concurrency may return 0 when the count is unknown; the outer max turns that into one
  // thread.
  o.threads = std::max(1, std::min(4, static_cast<int>(std::thread::hardware_concurrency())));
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    long long v = 0;
    // Number runs inside the conditions and advances i even when it rejects the value. That is
    // harmless because a still holds the option name: no later branch accepts it, so the chain
    // ends in Usage.
    if (a == "--countries" && has_value) {
      std::stringstream list(argv[++i]);
      // Empty items are skipped, so "GB,,NL" gives two countries.
      for (std::string c; std::getline(list, c, ',');)
        if (!c.empty()) o.scene_countries.push_back(c);
    } else if (a == "--engine" && has_value) {
      o.engine_countries = argv[++i];
    } else if (a == "--count" && has_value && Number(argv[++i], 0, 1000000, &v)) {
      o.count = static_cast<int>(v);
    } else if (a == "--seed" && has_value && Number(argv[++i], 0, 1LL << 62, &v)) {
      o.seed = static_cast<uint64_t>(v);
    } else if (a == "--min-width" && has_value && Number(argv[++i], 20, 1000, &v)) {
      o.conditions.min_plate_width = static_cast<int>(v);
    } else if (a == "--max-width" && has_value && Number(argv[++i], 20, 1000, &v)) {
      o.conditions.max_plate_width = static_cast<int>(v);
    } else if (a == "--max-per-symbol" && has_value && Number(argv[++i], 0, 1000000, &v)) {
      o.max_per_symbol = static_cast<int>(v);
    } else if (a == "--max-non-characters" && has_value && Number(argv[++i], 0, 1000000, &v)) {
      o.max_non_characters = static_cast<int>(v);
    } else if (a == "--threads" && has_value && Number(argv[++i], 1, 64, &v)) {
      o.threads = static_cast<int>(v);
    } else if (a == "--font" && has_value) {
      o.font = argv[++i];
    } else if (a == "--modules" && has_value) {
      o.modules = argv[++i];
    } else if (a == "--good-light") {
      o.conditions.good_light = true;
    } else if (a == "--min-motion" && has_value && Number(argv[++i], 1, 6, &v)) {
      // Only whole values from 1 to 6 get in, so the int cast in FormatFile loses nothing.
      o.conditions.min_motion_blur = static_cast<double>(v);
    } else if (a == "--no-non-characters") {
      o.non_characters = false;
    } else if (!a.empty() && a[0] != '-' && out.empty()) {
      // Takes a single output name; a second one finds out filled and falls through to Usage.
      out = a;
    } else {
      return Usage();
    }
  }
  if (out.empty() || o.scene_countries.empty() || o.engine_countries.empty()) return Usage();
  // The engine's module folder is fixed at build time. The --modules option changes only
  // o.modules, from which Harvest loads the styles and layouts of the scenes.
  CsSetModuleFolder(KORVANE_HARVEST_ENGINE_FOLDER);
  KorvaneSetErrorHandler(Quiet, nullptr);
  const KorvaneReturnCode rc = KorvaneInitLibrary("korvane-cm-harvest", nullptr, nullptr);
  if (rc != KORVANE_RETURN_OK) {
    std::cerr << "korvane-cm-harvest: the engine does not start (code " << rc << ")\n";
    return 1;
  }
  std::vector<training::HarvestedPiece> pieces;
  harvest::Statistics statistics;
  std::string error;
  const bool done = harvest::Harvest(o, &pieces, &statistics, &error);
  // From here on each way out must shut the library down again, the failing one included.
  if (!done) {
    KorvaneFinitLibrary();
    std::cerr << "korvane-cm-harvest: " << error << "\n";
    return 1;
  }
  const std::string text = harvest::FormatFile(o, statistics, pieces);
  KorvaneFinitLibrary();
  // The output is written only after the whole harvest has succeeded, so a failed run leaves an
  // earlier file untouched.
  if (!training::WritePiecesFile(out, text)) {
    std::cerr << "korvane-cm-harvest: cannot write " << out << "\n";
    return 1;
  }
  std::cout << statistics.scenes << " scenes, " << statistics.pieces << " pieces, " << statistics.labelled
            << " labelled, " << statistics.non_characters << " non-characters\n";
  return 0;
}
