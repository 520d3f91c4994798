/*
 * Keeps the table of characters a plate key may contain and the flag that puts it in use.
 * Initialisation checks the caller's version and fills the table; until then, and after
 * finalisation, the character test refuses everything.
 */
#include "db_library.h"

#include <cstring>

#include "../api/version_info.h"

namespace {
int g_initialized = 0;
bool g_key_chars[256];
}  // namespace

int DbInitialize(const char* version) {
  // A repeated call succeeds before its version is looked at.
  if (g_initialized) return 0;
  if (!KvVersionAgrees(version, "1.0.1")) return 1;
  std::memset(g_key_chars, 0, sizeof g_key_chars);
  const char* allowed = "-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
  for (const char* c = allowed; *c; ++c) g_key_chars[static_cast<unsigned char>(*c)] = true;
  g_initialized = 1;
  return 0;
}

int DbFinalize() {
  g_initialized = 0;
  return 0;
}

int DbIsInitialized() { return g_initialized; }
int DbKeyCharAllowed(unsigned char c) { return g_initialized && g_key_chars[c]; }
