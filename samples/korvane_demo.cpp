// Starts the engine, lists the country modules it loaded and prints its version report.
#include <cstdio>
#include <string>

#include "korvane.h"

namespace {
int ShowProgress(const char* message) {
  std::printf("  %s\n", message);
  return 0;
}

// Returns 1 so that main can print the error and leave with a failing exit status in one
// statement.
int Fail(const char* what, KorvaneReturnCode code) {
  const char* text = nullptr;
  KorvaneGetErrorText(code, &text);
  std::fprintf(stderr, "%s failed: %s (%d)\n", what, text, code);
  return 1;
}
}  // namespace

int main() {
  // Registered before the engine starts, so that messages sent during the start are printed.
  KorvaneSetStartupProgressMonitor(ShowProgress);
  std::printf("starting korvane\n");
  KorvaneReturnCode rc = KorvaneInitLibrary("korvane-demo", nullptr, nullptr);
  if (rc != KORVANE_RETURN_OK) return Fail("KorvaneInitLibrary", rc);

  const char* countries = nullptr;
  int32_t count = 0;
  rc = KorvaneGetLibraryCountries(&countries, &count);
  if (rc != KORVANE_RETURN_OK) return Fail("KorvaneGetLibraryCountries", rc);
  std::printf("loaded %d country module(s): %s\n", count, countries);

  // The plate styles each module describes, and a syntax check of a few texts against them.
  std::string list = countries;
  // With "AA,BB" the first pass takes "AA" and sets start to 3. The second finds no comma, takes
  // "BB" and sets start to 6, past the end, which stops the loop. An empty list gives no pass.
  for (size_t start = 0; start < list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string code = list.substr(start, comma - start);
    start = comma + 1;
    const char* description = nullptr;
    int32_t styles = 0;
    KorvaneGetModuleDescription(code.c_str(), &description);
    KorvaneGetNofSupportedPlateStyles(code.c_str(), &styles);
    std::printf("%s: %s, %d plate style(s)\n", code.c_str(), description ? description : "", styles);
  }
  // Each text is checked against the whole country list at once. A check that returns an error
  // prints nothing and the next text follows.
  for (const char* text : {"CA 1234 AB", "C 1234 AB", "CA-12-AB", "12345"}) {
    int32_t fits = 0;
    if (KorvaneCheckPlateRegistrationNumber(text, countries, &fits) == KORVANE_RETURN_OK)
      std::printf("\"%s\" %s a plate of %s\n", text, fits ? "fits" : "does not fit", countries);
  }

  const char *version = nullptr, *date = nullptr, *report = nullptr;
  KorvaneGetLibraryInfo(&version, &date, &report);
  std::printf("korvane %s (%s)\n%s", version, date, report);
  // Comes last, after the final use of the strings the engine returned.
  KorvaneFinitLibrary();
  return 0;
}
