/*
 * Answers version queries for two libraries and keeps the flag that tells whether DU is set up.
 * DuInitialize checks the requested version, rebuilds the table of characters allowed in variable
 * names, and only then raises the flag. DuFinalize lowers the flag but leaves the table filled, so
 * names stay accepted by it until the next initialisation builds it again.
 */
#include "../api/version_info.h"
#include "du.h"

#include <cstring>

namespace {
constexpr KvVersion kDuModuleVersion = {"5", "0", "6", "DU 5.0.6: Tolvaren utilities",
                                  "5.0.6 (built on Apr 14 2009 15:08:25)"};
constexpr KvVersion kEncVersion = {"1", "0", "7", "encryption library", "1.0.7 (built on Apr 14 2009 14:28:06)"};
int g_du_initialized = 0;
}  // namespace

// Built by DuInitialize; before it every non-empty variable name is refused.
bool g_du_name_chars[256];

const char* DuGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kDuModuleVersion, major, minor, build, name);
}

int DuInitialize(const char* major, const char* minor) {
  // Tested before the arguments, so once the module is set up a repeated call succeeds with a
  // different version or with null.
  if (g_du_initialized) return kDuOk;
  if (!major || !minor || std::strcmp(major, "5") != 0 || std::strcmp(minor, "0") != 0) return kDuVersion;
  const char* allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
  std::memset(g_du_name_chars, 0, sizeof g_du_name_chars);
  for (const char* c = allowed; *c; ++c) g_du_name_chars[static_cast<unsigned char>(*c)] = true;
  g_du_initialized = 1;
  return kDuOk;
}

int DuFinalize() {
  g_du_initialized = 0;
  return kDuOk;
}

int DuIsInitialized() { return g_du_initialized; }

const char* EncGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kEncVersion, major, minor, build, name);
}

int EncFinalize() { return 0; }
