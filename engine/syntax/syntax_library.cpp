#include "syntax_library.h"

#include <cstdlib>
#include <cstring>

#include "../api/version_info.h"
#include "syntax_entry.h"

namespace {
constexpr KvVersion kSyntaxVersion = {"7", "1", "12", "Syntax 7.1.12: approximate matching/color check",
                                      "7.1.12 (built on Apr  9 2009 12:31:46)"};
int g_initialized = 0;
char* g_countries = nullptr;
}  // namespace

const char* SyntaxGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kSyntaxVersion, major, minor, build, name);
}

int SyntaxInitialize(const char* version, const char* usable_countries) {
  if (g_initialized) return 0;
  if (!KvVersionAgrees(version, "7.1.12")) return -16;
  const char* list = usable_countries ? usable_countries : "";
  g_countries = static_cast<char*>(std::malloc(std::strlen(list) + 1));
  if (!g_countries) return -7;
  std::strcpy(g_countries, list);
  g_initialized = 1;
  return 0;
}

void SyntaxFinalize() {
  if (!g_initialized) return;
  std::free(g_countries);
  g_countries = nullptr;
  g_initialized = 0;
}

int SyntaxIsInitialized() { return g_initialized; }

// The check itself arrives with the syntax catalogue; until then modules that call back get a refusal.
int SyntaxCheckEntry(void*, void*, void*) { return -1; }
