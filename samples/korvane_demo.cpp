// Starts the engine, lists the country modules it loaded and prints its version report.
#include <cstdio>

#include "korvane.h"

namespace {
int ShowProgress(const char* message) {
  std::printf("  %s\n", message);
  return 0;
}

int Fail(const char* what, KorvaneReturnCode code) {
  const char* text = nullptr;
  KorvaneGetErrorText(code, &text);
  std::fprintf(stderr, "%s failed: %s (%d)\n", what, text, code);
  return 1;
}
}  // namespace

int main() {
  KorvaneSetStartupProgressMonitor(ShowProgress);
  std::printf("starting korvane\n");
  KorvaneReturnCode rc = KorvaneInitLibrary("korvane-demo", nullptr, nullptr);
  if (rc != KORVANE_RETURN_OK) return Fail("KorvaneInitLibrary", rc);

  const char* countries = nullptr;
  int32_t count = 0;
  rc = KorvaneGetLibraryCountries(&countries, &count);
  if (rc != KORVANE_RETURN_OK) return Fail("KorvaneGetLibraryCountries", rc);
  std::printf("loaded %d country module(s): %s\n", count, countries);

  const char *version = nullptr, *date = nullptr, *report = nullptr;
  KorvaneGetLibraryInfo(&version, &date, &report);
  std::printf("korvane %s (%s)\n%s", version, date, report);
  KorvaneFinitLibrary();
  return 0;
}
