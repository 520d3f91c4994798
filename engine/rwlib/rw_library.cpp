/*
 * Holds the token library's set-up state: RwInitialize checks the wanted version, then creates the
 * mutex that file reads lock, and repeat calls do nothing until RwFinalize has closed the mutex
 * and cleared the flag.
 */
#include "rw_library.h"

#include "../api/version_info.h"

namespace {
constexpr KvVersion kRwVersion = {"1", "0", "6", "read/write library", "1.0.6 (built on Apr  9 2009 12:11:20)"};
int g_initialized = 0;
}  // namespace

OsMutex g_rw_file_mutex = nullptr;

const char* RwGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kRwVersion, major, minor, build, name);
}

int RwInitialize(const char* version) {
  if (g_initialized) return 0;
  if (!KvVersionAgrees(version, "1.0.6")) return 1;
  OsMutexCreate(&g_rw_file_mutex);
  g_initialized = 1;
  return 0;
}

int RwFinalize() {
  OsMutexClose(&g_rw_file_mutex);
  g_initialized = 0;
  return 0;
}

int RwIsInitialized() { return g_initialized; }
