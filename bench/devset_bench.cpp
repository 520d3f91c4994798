// KorvaneRecognize over a folder of photographs on the calling thread: the thread's CPU time
// per image (median and 90th percentile, steady under other load on the machine) and one
// digest of every result (plates, alternatives, characters, areas), so that a faster build
// can be checked to read exactly what the slower one read.
//   devset_bench [--countries CC,CC] [--repeat N] [--per-image] FOLDER
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "korvane.h"
#include "modload/cs.h"

namespace {

// Runs the recognizer over the images of a folder, one after another, and reports how long they
// took and a hash of what was read. One settings object and one data object serve all images, so
// each recognition replaces the result before it and the result must be hashed before the next
// image is set. Each image gets its own digest, and these are folded in file order into the total.
// An image that does not load counts in neither the times nor the digest.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Byte-wise FNV-1a hashing: xor the byte in, then multiply. The outcome depends on the order of
// the calls, so a change to the start value or to the order of the fields makes digests from
// earlier builds useless for comparison.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Int(int32_t v) { Add(&v, sizeof v); }
  // The terminating zero is hashed too, so that "AB" then "C" differs from "A" then "BC".
  void Text(const char* s) { Add(s, std::strlen(s) + 1); }
};

void DigestResult(KorvaneData data, Digest* d) {
  int32_t plates = 0;
  KorvaneGetNumberOfPlates(data, &plates);
  d->Int(plates);
  for (int32_t p = 0; p < plates; ++p) {
    int32_t alternatives = 0;
    KorvaneGetNumberOfAlternativePlates(data, p, &alternatives);
    // Counts go in ahead of their items, so a result that moves from one plate to the next changes
    // the digest.
    d->Int(alternatives);
    for (int32_t a = 0; a < alternatives; ++a) {
      char text[256] = "", symbols[256] = "";
      int32_t q[8] = {}, confidence = 0, height = 0;
      const char* country = "";
      KorvaneGetAlternativePlateRegistrationNumber(data, p, a, text, sizeof text);
      KorvaneGetAlternativePlateSymbols(data, p, a, symbols, sizeof symbols);
      KorvaneGetAlternativePlateConfidence(data, p, a, &confidence);
      KorvaneGetAlternativePlateCharacterHeight(data, p, a, &height);
      KorvaneGetAlternativePlateQuadrangle(data, p, a, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]);
      KorvaneGetAlternativePlateCountry(data, p, a, &country);
      d->Text(text);
      d->Text(symbols);
      d->Text(country ? country : "");
      d->Int(confidence);
      d->Int(height);
      for (int32_t v : q) d->Int(v);
      // The index runs over the registration text, not over the symbols string, whose length may
      // differ.
      for (int32_t c = 0; c < static_cast<int32_t>(std::strlen(text)); ++c) {
        char best = 0, second = 0;
        int32_t bc = 0, sc = 0;
        KorvaneGetAlternativeCharacterConfidence(data, p, a, c, &best, &bc, &second, &sc);
        d->Add(&best, 1);
        d->Add(&second, 1);
        d->Int(bc);
        d->Int(sc);
      }
    }
  }
  int32_t areas = 0;
  KorvaneGetNumberOfAreas(data, &areas);
  d->Int(areas);
  for (int32_t a = 0; a < areas; ++a) {
    int32_t q[8] = {}, confidence = 0;
    KorvaneGetAreaQuadrangle(data, a, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]);
    KorvaneGetAreaConfidence(data, a, &confidence);
    for (int32_t v : q) d->Int(v);
    d->Int(confidence);
  }
}

// Interpolates linearly between the two nearest ranks; v is a copy because it gets sorted. For 10,
// 20, 30, 40 and p = 90 the rank is 2.7, which gives 30 + 0.7 * 10 = 37. An empty list gives 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  double rank = p / 100.0 * (v.size() - 1);
  size_t i = static_cast<size_t>(rank);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (rank - i) * (v[i + 1] - v[i]);
}

}  // namespace

int main(int argc, char** argv) {
  std::string countries = "X_XX", folder;
  int repeat = 1;
  bool per_image = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--countries" && i + 1 < argc) countries = argv[++i];
    else if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--per-image") per_image = true;
    else folder = a;
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: devset_bench [--countries CC,CC] [--repeat N] [--per-image] FOLDER\n");
    return 2;
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp" || ext == ".tif") files.push_back(e.path());
  }
  if (ec || files.empty()) {
    std::fprintf(stderr, "devset_bench: no images in %s\n", folder.c_str());
    return 1;
  }
  // Directory order is unspecified, and the total digest depends on the order of the images.
  std::sort(files.begin(), files.end());
  CsSetModuleFolder(KORVANE_MODULE_DIR "/");
  if (KorvaneInitLibrary("devset-bench", nullptr, nullptr) != KORVANE_RETURN_OK) {
    std::fprintf(stderr, "devset_bench: the engine does not start\n");
    return 1;
  }
  KorvaneSettings settings = nullptr;
  KorvaneData data = nullptr;
  if (KorvaneCreateSettings("devset-bench", &settings) != KORVANE_RETURN_OK ||
      KorvaneSetCountries(settings, countries.c_str()) != KORVANE_RETURN_OK ||
      KorvaneCreateData(&data) != KORVANE_RETURN_OK) {
    std::fprintf(stderr, "devset_bench: settings for %s\n", countries.c_str());
    return 1;
  }
  // The start value is larger than any real time, so the first run replaces it; -1 later marks an
  // image that did not load.
  std::vector<double> best(files.size(), 1e300);
  Digest all;
  int read = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    KorvaneImage* image = nullptr;
    if (KorvaneLoadImage(files[f].c_str(), 0, &image) != KORVANE_RETURN_OK) {
      best[f] = -1;
      continue;
    }
    ++read;
    Digest one;
    for (int r = 0; r < repeat; ++r) {
      // The image is set again for every repeat, before the clock is read, so that this step is
      // not timed.
      KorvaneDataSetImage(data, image);
      double t0 = ThreadMs();
      KorvaneReturnCode rc = KorvaneRecognize(settings, data);
      // The fastest run is kept, as the one least disturbed by caches and other load.
      best[f] = std::min(best[f], ThreadMs() - t0);
      // Only the first run is hashed, after its time is taken, so the digest does not depend on
      // --repeat.
      if (r == 0) {
        // The return code is part of the digest, so a recognition that starts or stops failing
        // shows up even when the plates are the same.
        one.Int(rc);
        DigestResult(data, &one);
      }
    }
    all.Add(&one.h, sizeof one.h);
    if (per_image)
      std::printf("%-24s %8.1f ms  %016llx\n", files[f].filename().c_str(), best[f],
                  static_cast<unsigned long long>(one.h));
    KorvaneDestroyImage(image);
  }
  std::vector<double> times;
  for (double t : best)
    if (t >= 0) times.push_back(t);
  std::printf("images %d  median %.1f ms  p90 %.1f ms  (thread CPU time, best of %d)  digest %016llx\n", read,
              Percentile(times, 50), Percentile(times, 90), repeat, static_cast<unsigned long long>(all.h));
  // The objects are released while the library is still running; it is shut down last.
  KorvaneDestroyData(data);
  KorvaneDestroySettings(settings);
  KorvaneFinitLibrary();
  return 0;
}
