/*
 * Owns the state of the syntax module from start-up to shut-down: a private copy of the country
 * list, the model table and the catalogue. SyntaxInitialize creates them and fills both tables
 * from that copied list, and SyntaxFinalize frees them together. Outside that span the accessors
 * hand out empty constants, so code that loops over rows or catalogue entries finds none instead
 * of meeting a null pointer.
 */
#include "syntax_library.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "../api/version_info.h"
#include "syntax_entry.h"
#include "syntax_internal.h"

namespace {
constexpr KvVersion kSyntaxVersion = {"7", "1", "12", "Syntax 7.1.12: approximate matching/color check",
                                      "7.1.12 (built on Apr  9 2009 12:31:46)"};
int g_initialized = 0;
char* g_countries = nullptr;
std::vector<SyntaxModelRow>* g_rows = nullptr;
SyntaxCatalogue* g_catalogue = nullptr;

const std::vector<SyntaxModelRow> kNoRows;
const SyntaxCatalogue kNoCatalogue;

// Also serves a start-up that failed half way, so each pointer may be null. Resetting them sends
// the accessors back to the empty constants.
void FreeState() {
  delete g_rows;
  g_rows = nullptr;
  if (g_catalogue) SyntaxFreeCatalogue(g_catalogue);
  delete g_catalogue;
  g_catalogue = nullptr;
  std::free(g_countries);
  g_countries = nullptr;
}
}  // namespace

const char* SyntaxGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kSyntaxVersion, major, minor, build, name);
}

// A repeated call succeeds at once without looking at its arguments, so a new country list takes
// effect only after SyntaxFinalize.
int SyntaxInitialize(const char* version, const char* usable_countries) {
  if (g_initialized) return kSyntaxOk;
  if (!KvVersionAgrees(version, "7.1.12")) return kSyntaxBadVersion;
  const char* list = usable_countries ? usable_countries : "";
  g_countries = static_cast<char*>(std::malloc(std::strlen(list) + 1));
  if (!g_countries) return kSyntaxNoMemory;
  std::strcpy(g_countries, list);
  g_rows = new (std::nothrow) std::vector<SyntaxModelRow>();
  g_catalogue = new (std::nothrow) SyntaxCatalogue();
  if (!g_rows || !g_catalogue) {
    FreeState();
    return kSyntaxNoMemory;
  }
  // A failure while building leaves the tables as far as they got; start-up goes on.
  try {
    SyntaxBuildModelTable(g_countries, g_rows);
  } catch (const std::bad_alloc&) {
  }
  // A separate try, so that running out of memory in the model table does not skip the catalogue.
  try {
    SyntaxBuildCatalogue(g_countries, g_catalogue);
  } catch (const std::bad_alloc&) {
  }
  g_initialized = 1;
  return kSyntaxOk;
}

void SyntaxFinalize() {
  if (!g_initialized) return;
  FreeState();
  g_initialized = 0;
}

int SyntaxIsInitialized() { return g_initialized; }

const std::vector<SyntaxModelRow>& SyntaxRows() { return g_rows ? *g_rows : kNoRows; }
const SyntaxCatalogue& SyntaxGetCatalogue() { return g_catalogue ? *g_catalogue : kNoCatalogue; }
const char* SyntaxUsableCountries() { return g_countries ? g_countries : ""; }

int SyntaxRowForCode(const std::string& code) {
  const std::vector<SyntaxModelRow>& rows = SyntaxRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].code == code) return static_cast<int>(i);
  return -1;
}

int SyntaxCheckEntry(void* options, void* input, void* result) {
  if (!input) return kSyntaxNoRecords;
  return SyntaxCheck(static_cast<const SyntaxOptions*>(options), static_cast<const SyntaxInput*>(input),
                     static_cast<SyntaxResult*>(result));
}
