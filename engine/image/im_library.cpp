// Image library start-up: version, libtiff's handlers and the image-file mutex.
#include "im_library.h"

#include "../api/version_info.h"

namespace {
constexpr KvVersion kImVersion = {"7", "3", "21", "image library", "7.3.21 (built on Apr  9 2009 10:50:19)"};
int g_initialized = 0;
}  // namespace

OsMutex g_im_file_mutex = nullptr;

const char* ImGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kImVersion, major, minor, build, name);
}

int ImInitialize(const char* version) {
  // A repeated call returns 0 before the version is looked at.
  if (g_initialized) return 0;
  if (!KvVersionAgrees(version, "7.3.21")) return 1;
  ImSilenceFileLibraries();
  // The mutex has to exist before the first load or save locks it; the flag is set last.
  OsMutexCreate(&g_im_file_mutex);
  g_initialized = 1;
  return 0;
}

int ImFinalize() {
  if (g_initialized) {
    // Clearing the flag afterwards lets a later ImInitialize make a new mutex.
    OsMutexClose(&g_im_file_mutex);
    g_initialized = 0;
  }
  return 0;
}

int ImIsInitialized() { return g_initialized; }
