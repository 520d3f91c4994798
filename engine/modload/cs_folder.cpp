#include <cstdio>
#include <cstring>

#include "cs.h"

namespace {
char g_folder[kOsPathSize];
bool g_known = false;
}  // namespace

// The folder of the engine library itself, with its final separator.
void CsSetModuleFolder(const char* folder) {
  std::snprintf(g_folder, sizeof g_folder, "%s", folder ? folder : "");
  g_known = true;
}

const char* CsModuleFolder() {
  if (!g_known) {
    if (OsGetCodeFolder(reinterpret_cast<const void*>(&CsModuleFolder), g_folder, sizeof g_folder) != 0)
      g_folder[0] = '\0';
    g_known = true;
  }
  return g_folder;
}
