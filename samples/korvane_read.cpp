// Reads the licence plates of image files and prints, per image, every plate found:
// its text, country, confidence, quadrangle and bounding box, and the time the
// recognition took; on request also the intermediate results as XML and a copy of each
// image with its areas and plates painted in.
//   korvane-read [--countries CC,CC] [--settings FILE] [--json] [--xml] [--draw OUT.jpg] IMAGE...
// With several images --draw writes OUT-1.jpg, OUT-2.jpg, ... (the number before the extension).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korvane.h"

namespace {

// Swallows the engine's own error reports; main and Draw print a message from the return code
// instead, so stderr carries just one style of text.
void Quiet(int32_t, const char*, void*) {}

// Keeps the code visible even when no text is found: a null text with code 7 gives "unknown error
// (7)".
std::string ErrorText(KorvaneReturnCode code) {
  const char* text = nullptr;
  KorvaneGetErrorText(code, &text);
  return (text ? text : "unknown error") + std::string(" (") + std::to_string(code) + ")";
}

// A JSON string literal of a text.
std::string Json(const char* text) {
  // A null text becomes an empty JSON string, so callers need no check.
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    // With a signed char a byte above 127 would be negative and count as a control character
    // below. As unsigned it passes through unchanged, which keeps UTF-8 text intact.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The results of one plate, gathered before printing so that both output forms use the same
// values. The text is copied into the struct while country only points at a string held elsewhere.
// The members of each pair in quad are swapped on output.
struct Plate {
  char text[64] = "";
  const char* country = "";
  int32_t confidence = 0;
  int32_t quad[8] = {};
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};

// Exit status 2 marks a wrong command line, while 1 stands for a failure of the engine or of an
// image.
int Usage() {
  std::fprintf(stderr,
               "usage: korvane-read [--countries CC,CC] [--settings FILE] [--json] [--xml] [--draw OUT.jpg] "
               "IMAGE...\n");
  return 2;
}

// The file --draw writes for image n (1-based) of `count`.
std::string DrawFile(const std::string& name, size_t n, size_t count) {
  // A single image keeps the name as given. Otherwise "out.jpg" becomes "out-2.jpg" for the second
  // image.
  if (count < 2) return name;
  const size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "a.b/out" becomes "a.b/out-2" and not
  // "a-2.b/out". Without an extension the number goes at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
  return name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
}

// The image with its areas (blue) and plates (green) painted in, saved as the file.
bool Draw(KorvaneData data, const std::string& file) {
  KorvaneImage* drawn = nullptr;
  KorvaneReturnCode rc = KorvaneCreateAreasAndPlatesImage(data, 0, 0, 0x00FF0000, 60, 0x0000FF00, 40, &drawn);
  // Saving is tried only after the painting succeeded, so rc keeps the first failure for the
  // message. The image is released either way.
  if (rc == KORVANE_RETURN_OK) rc = KorvaneSaveImage(file.c_str(), drawn);
  KorvaneDestroyImage(drawn);
  if (rc != KORVANE_RETURN_OK)
    std::fprintf(stderr, "korvane-read: %s: cannot draw the areas and plates: %s\n", file.c_str(), ErrorText(rc).c_str());
  return rc == KORVANE_RETURN_OK;
}

}  // namespace

int main(int argc, char** argv) {
  const char* countries = nullptr;
  const char* settings_file = nullptr;
  bool json = false;
  bool xml = false;
  const char* draw = nullptr;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    // An option that takes a value matches only if another argument follows. A trailing "--draw"
    // therefore falls through to the test for unknown options and shows the usage. A name with a
    // single dash counts as a file.
    if (!std::strcmp(argv[i], "--countries") && i + 1 < argc) countries = argv[++i];
    else if (!std::strcmp(argv[i], "--settings") && i + 1 < argc) settings_file = argv[++i];
    else if (!std::strcmp(argv[i], "--json")) json = true;
    else if (!std::strcmp(argv[i], "--xml")) xml = true;
    else if (!std::strcmp(argv[i], "--draw") && i + 1 < argc) draw = argv[++i];
    else if (argv[i][0] == '-' && argv[i][1] == '-') return Usage();
    else files.push_back(argv[i]);
  }
  if (files.empty()) return Usage();

  // Installed before the engine starts, so that a failing start is reported only by the message
  // below.
  KorvaneSetErrorHandler(Quiet, nullptr);
  KorvaneReturnCode rc = KorvaneInitLibrary("korvane-read", nullptr, nullptr);
  if (rc != KORVANE_RETURN_OK) {
    std::fprintf(stderr, "korvane-read: the engine does not start: %s\n", ErrorText(rc).c_str());
    return 1;
  }
  KorvaneSettings settings = nullptr;
  rc = settings_file ? KorvaneLoadSettings(settings_file, &settings) : KorvaneCreateSettings("korvane-read", &settings);
  if (rc != KORVANE_RETURN_OK) {
    std::fprintf(stderr, "korvane-read: %s: %s\n", settings_file ? settings_file : "settings", ErrorText(rc).c_str());
    KorvaneFinitLibrary();
    return 1;
  }
  // Applied after the settings are loaded, so the command line replaces the countries from the
  // file.
  if (countries && (rc = KorvaneSetCountries(settings, countries)) != KORVANE_RETURN_OK) {
    std::fprintf(stderr, "korvane-read: countries %s: %s\n", countries, ErrorText(rc).c_str());
    KorvaneDestroySettings(settings);
    KorvaneFinitLibrary();
    return 1;
  }
  // One data object serves all images; each pass of the loop gives it the next one.
  KorvaneData data = nullptr;
  KorvaneCreateData(&data);

  int status = 0;
  size_t number = 0;
  for (const char* file : files) {
    // Counted before loading, so an unreadable image still uses up its number and OUT-3.jpg
    // belongs to the third file named.
    ++number;
    KorvaneImage* image = nullptr;
    rc = KorvaneLoadImage(file, 0, &image);
    if (rc != KORVANE_RETURN_OK) {
      std::fprintf(stderr, "korvane-read: %s: cannot read the image: %s\n", file, ErrorText(rc).c_str());
      // A failed image is remembered in the exit status, but the remaining files are still read.
      status = 1;
      continue;
    }
    KorvaneDataSetImage(data, image);
    // Only the recognition is timed, not loading or drawing. The steady clock is not disturbed by
    // changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    rc = KorvaneRecognize(settings, data);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (rc != KORVANE_RETURN_OK) {
      std::fprintf(stderr, "korvane-read: %s: recognition failed: %s\n", file, ErrorText(rc).c_str());
      status = 1;
      KorvaneDestroyImage(image);
      continue;
    }
    int32_t count = 0;
    KorvaneGetNumberOfPlates(data, &count);
    std::vector<Plate> plates(count);
    for (int32_t p = 0; p < count; ++p) {
      Plate& x = plates[p];
      KorvaneGetPlateRegistrationNumber(data, p, x.text, sizeof x.text);
      // A missing country becomes an empty string, since the text output passes it straight to %s.
      if (KorvaneGetPlateCountry(data, p, &x.country) != KORVANE_RETURN_OK || !x.country) x.country = "";
      KorvaneGetPlateConfidence(data, p, &x.confidence);
      int32_t* q = x.quad;
      KorvaneGetPlateQuadrangle(data, p, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]);
      KorvaneGetPlateLocation(data, p, &x.top, &x.left, &x.bottom, &x.right);
    }
    const char* intermediate = nullptr;
    // Failing to get the XML sets the exit status, yet the plates are still printed, without the
    // XML.
    if (xml && (rc = KorvaneGetIntermediateRecognitionResults(data, &intermediate)) != KORVANE_RETURN_OK) {
      std::fprintf(stderr, "korvane-read: %s: no intermediate results: %s\n", file, ErrorText(rc).c_str());
      status = 1;
      intermediate = nullptr;
    }
    if (draw && !Draw(data, DrawFile(draw, number, files.size()))) status = 1;
    if (json) {
      // Each image gives one complete JSON object on its own line, so a reader can take the output
      // line by line.
      std::printf("{\"file\":%s,\"ms\":%.1f,\"plates\":[", Json(file).c_str(), ms);
      for (int32_t p = 0; p < count; ++p) {
        const Plate& x = plates[p];
        // The box is x, y, width and height. The bounds are inclusive: left 10 and right 109 give
        // a width of 100.
        std::printf("%s{\"text\":%s,\"country\":%s,\"confidence\":%d,\"box\":[%d,%d,%d,%d],"
                    "\"quad\":[[%d,%d],[%d,%d],[%d,%d],[%d,%d]]}",
                    p ? "," : "", Json(x.text).c_str(), Json(x.country).c_str(), x.confidence, x.left, x.top,
                    x.right - x.left + 1, x.bottom - x.top + 1, x.quad[1], x.quad[0], x.quad[3], x.quad[2],
                    x.quad[5], x.quad[4], x.quad[7], x.quad[6]);
      }
      std::printf("]");
      if (intermediate) std::printf(",\"xml\":%s", Json(intermediate).c_str());
      std::printf("}\n");
    } else {
      std::printf("%s: %d plate(s) in %.1f ms\n", file, count, ms);
      for (int32_t p = 0; p < count; ++p) {
        const Plate& x = plates[p];
        std::printf("  %s  country %s  confidence %d  box x %d y %d width %d height %d  "
                    "quad (%d,%d) (%d,%d) (%d,%d) (%d,%d)\n",
                    x.text, x.country, x.confidence, x.left, x.top, x.right - x.left + 1, x.bottom - x.top + 1,
                    x.quad[1], x.quad[0], x.quad[3], x.quad[2], x.quad[5], x.quad[4], x.quad[7], x.quad[6]);
      }
      if (intermediate) std::fputs(intermediate, stdout);
    }
    // Hands over the result of each image at once, even when stdout is a pipe and would otherwise
    // be buffered.
    std::fflush(stdout);
    // Released only after the results were read, drawn and printed, because data was given this
    // image.
    KorvaneDestroyImage(image);
  }
  KorvaneDestroyData(data);
  KorvaneDestroySettings(settings);
  KorvaneFinitLibrary();
  return status;
}
