// Renders synthetic plate scenes of the country modules' styles, with their truths.
//   korvane-synth --countries CC,CC --count N --seed S [--min-width W --max-width W]
//                 [--good-light] [--min-motion PX] [--modules DIR] OUT_FOLDER
// The same seed gives the same files, byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "synth_run.h"

namespace {

// Returns the exit code 2 so that main can end with it directly; a run that fails gives 1.
int Usage() {
  std::fprintf(stderr,
               "usage: korvane-synth --countries CC,CC --count N --seed S [--min-width W --max-width W] "
               "[--good-light] [--min-motion PX] [--modules DIR] OUT_FOLDER\n");
  return 2;
}

// Takes a decimal number only when the whole text is one: "" and "12x" are refused. Too large a
// value saturates in strtoll and then fails the range test, as the limits used here lie well
// inside. On refusal *out keeps its value.
bool Number(const char* text, long long low, long long high, long long* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  synth::RunOptions o;
  o.modules = KORVANE_SYNTH_MODULES;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long long v = 0;
    const bool has_value = i + 1 < argc;
    if (a == "--countries" && has_value) {
      const std::string list = argv[++i];
      // Empty entries are skipped, so "AA,,BB" gives two countries. Taking the end of the list as
      // a last comma moves start past the size and ends the loop.
      for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) o.countries.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
    } else if (a == "--count" && has_value && Number(argv[++i], 0, 10000000, &v)) {
      o.count = int(v);
    } else if (a == "--seed" && has_value && Number(argv[++i], 0, (1LL << 62), &v)) {
      o.seed = uint64_t(v);
    } else if (a == "--min-width" && has_value && Number(argv[++i], 20, 1000, &v)) {
      o.conditions.min_plate_width = int(v);
    } else if (a == "--max-width" && has_value && Number(argv[++i], 20, 1000, &v)) {
      o.conditions.max_plate_width = int(v);
    } else if (a == "--modules" && has_value) {
      o.modules = argv[++i];
    } else if (a == "--good-light") {
      o.conditions.good_light = true;
    } else if (a == "--min-motion" && has_value && Number(argv[++i], 1, 6, &v)) {
      o.conditions.min_motion_blur = double(v);
    } else if (a.empty() || a[0] == '-' || !o.out.empty()) {
      // Options with a missing or refused value land here as well: their own branch fails, and the
      // name still starts with '-'. So does a second output folder.
      return Usage();
    } else {
      o.out = a;
    }
  }
  // The folder and at least one country have no default.
  if (o.out.empty() || o.countries.empty()) return Usage();
  std::string error;
  if (!synth::Run(o, &error)) {
    std::fprintf(stderr, "korvane-synth: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
