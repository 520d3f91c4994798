// The registry: one entry per accepted country, sorted by code, read-only after start-up.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cs_internal.h"

namespace {

CountryEntry** g_entries = nullptr;
int g_count = 0;
// The codes of g_entries joined with commas, rebuilt on each insertion so that
// CsGetLoadedCountries can hand out a pointer without allocating.
char* g_joined = nullptr;
int g_initialized = 0;

constexpr int kNotInitialized = 1, kNullArgument = 3, kUnknown = 5, kEmptyCode = 6, kBadIndex = 7,
              kModuleFailure = 15, kNoMemory = 4, kPresent = 211;

// The table is kept in code order (CsInsertEntry), and the recognition asks for codes often.
int Find(const char* code) {
  // With D and USA_TX loaded, a search for USA_TX tries index 0, finds D smaller, moves lo to 1
  // and matches there. An empty table starts with hi at -1, so the loop is skipped.
  int lo = 0, hi = g_count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int order = std::strcmp(g_entries[mid]->code, code);
    if (order == 0) return mid;
    if (order < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

// Common prologue of the record queries.
int Lookup(const char* code, CountryEntry** entry) {
  // The flag is tested before the code, so a null code before start-up gives 1, not 3.
  if (!g_initialized) return kNotInitialized;
  if (!code) return kNullArgument;
  int i = Find(code);
  if (i < 0) return kUnknown;
  *entry = g_entries[i];
  return 0;
}

// On any failure *out keeps the caller's value; on success it may still be null, when the module
// has no model set or no such record.
template <class Record, class Getter>
int ModelQuery(const char* code, const Record** out, Getter get) {
  if (!out) return kNullArgument;
  CountryEntry* e = nullptr;
  int rc = Lookup(code, &e);
  if (rc) return rc;
  *out = e->models ? get(e->models) : nullptr;
  return 0;
}

}  // namespace

int CsIsInitialized() { return g_initialized; }
void CsSetInitialized(int value) { g_initialized = value; }
int CsEntryCount() { return g_count; }
// No range check: the caller keeps index within 0 and CsEntryCount() - 1.
CountryEntry* CsEntryAt(int index) { return g_entries[index]; }

// Frees the table and the joined text but not the entries, so CsFinalize has to free each entry
// first.
void CsResetRegistry() {
  std::free(g_entries);
  g_entries = nullptr;
  g_count = 0;
  std::free(g_joined);
  g_joined = nullptr;
}

// Builds the new table and the new joined text completely before touching the old ones, so a
// refused or failed insertion leaves the registry as it was and the entry still belongs to the
// caller. A successful one shifts the index of each later code and frees the previous joined text.
int CsInsertEntry(CountryEntry* entry) {
  if (Find(entry->code) >= 0) return kPresent;
  auto** table = static_cast<CountryEntry**>(std::malloc(sizeof(CountryEntry*) * (g_count + 1)));
  if (!table) return kNoMemory;
  // strcmp order is the order Find relies on; a different comparison here would make its binary
  // search miss entries.
  int at = 0;
  while (at < g_count && std::strcmp(g_entries[at]->code, entry->code) < 0) ++at;
  for (int i = 0; i < at; ++i) table[i] = g_entries[i];
  table[at] = entry;
  for (int i = at; i < g_count; ++i) table[i + 1] = g_entries[i];
  std::string joined;
  for (int i = 0; i <= g_count; ++i) {
    if (i) joined += ',';
    joined += table[i]->code;
  }
  char* text = static_cast<char*>(std::malloc(joined.size() + 1));
  if (!text) {
    std::free(table);
    return kNoMemory;
  }
  std::memcpy(text, joined.c_str(), joined.size() + 1);
  std::free(g_entries);
  std::free(g_joined);
  g_entries = table;
  g_joined = text;
  ++g_count;
  return 0;
}

// Frees what the entry owns but does not release its module; that is left to the caller. It also
// accepts a half-filled entry, because the loader allocates entries zeroed and free ignores null.
void CsFreeEntry(CountryEntry* e) {
  if (!e) return;
  e->self = nullptr;
  for (ImageArray* table : e->pictures) {
    if (!table) continue;
    // style_count stays 0 until all three picture tables exist, so after a failed allocation the
    // loop does nothing and just the tables are freed; their elements are still the invalid array
    // then.
    for (int i = 0; i < e->style_count; ++i) ImFreeArray(&table[i]);
    std::free(table);
  }
  std::free(e->descriptions);
  std::free(e->syntaxes);
  std::free(e->code);
  std::free(e->display_name);
  std::free(e->companion);
  std::free(e);
}

// Unlike the record queries, this one reports an empty code as 6, and a null code too, and it sets
// the index to -1 on each failure after the pointer check.
int CsCountryIndex(const char* code, int32_t* index) {
  if (!index) return kNullArgument;
  *index = -1;
  if (!g_initialized) return kNotInitialized;
  if (!code || !*code) return kEmptyCode;
  int i = Find(code);
  if (i < 0) return kUnknown;
  *index = i;
  return 0;
}

int CsCountryCode(int32_t index, const char** code) {
  if (!code) return kNullArgument;
  *code = nullptr;
  if (!g_initialized) return kNotInitialized;
  if (index < 0 || index >= g_count) return kBadIndex;
  *code = g_entries[index]->code;
  return 0;
}

// Starts from the country code and replaces it when the module supplied a display name; a bad
// index leaves the name null, as CsCountryCode set it.
int CsCountryName(int32_t index, const char** name) {
  int rc = CsCountryCode(index, name);
  if (rc == 0 && g_entries[index]->display_name) *name = g_entries[index]->display_name;
  return rc;
}

// The text belongs to the registry and is valid until the next insertion or reset. When no module
// was accepted the result is an empty string and a count of 0, not an error.
int CsGetLoadedCountries(const char** joined, int32_t* count) {
  if (!joined || !count) return kNullArgument;
  if (!g_initialized) return kNotInitialized;
  *joined = g_joined ? g_joined : "";
  *count = g_count;
  return 0;
}

int CsGetModuleVersion(const char* code, CmGetVersionFunction* entry) {
  if (!entry) return kNullArgument;
  *entry = nullptr;
  CountryEntry* e = nullptr;
  int rc = Lookup(code, &e);
  if (rc) return rc;
  *entry = e->get_version;
  return 0;
}

int CsGetCountryInfo(const char* code, const CmCountryInfo** record) {
  if (!record) return kNullArgument;
  *record = nullptr;
  CountryEntry* e = nullptr;
  int rc = Lookup(code, &e);
  if (rc) return rc;
  *record = e->models ? e->models->country : nullptr;
  return 0;
}

int CsGetSyntaxModel(const char* code, const CmSyntaxModel** record) {
  return ModelQuery(code, record, [](const CmModelSet* m) { return m->syntax; });
}
int CsGetFontModel(const char* code, const CmFontModel** record) {
  return ModelQuery(code, record, [](const CmModelSet* m) { return m->font; });
}
int CsGetNeuralModel(const char* code, const CmNeuralModel** record) {
  return ModelQuery(code, record, [](const CmModelSet* m) { return m->neural; });
}
int CsGetReadcharModel(const char* code, const CmReadcharModel** record) {
  return ModelQuery(code, record, [](const CmModelSet* m) { return m->readchar; });
}

// The tables stay owned by the entry, and all have count elements. For a country without styles
// they are null and the count is 0; on an error the outputs are left alone.
int CsGetPlateStyles(const char* code, const ImageArray** p1, const ImageArray** p2, const ImageArray** p3,
                     const char* const** descriptions, const char* const** syntaxes, int32_t* count) {
  if (!code || !p1 || !p2 || !p3 || !descriptions || !syntaxes || !count) return kNullArgument;
  CountryEntry* e = nullptr;
  int rc = Lookup(code, &e);
  if (rc) return rc;
  *p1 = e->pictures[0];
  *p2 = e->pictures[1];
  *p3 = e->pictures[2];
  *descriptions = e->descriptions;
  *syntaxes = e->syntaxes;
  *count = e->style_count;
  return 0;
}

int CsGetModulePath(const char* code, char* buffer, size_t size) {
  if (!buffer || size == 0) return kNullArgument;
  CountryEntry* e = nullptr;
  int rc = Lookup(code, &e);
  if (rc) return rc;
  if (!e->module) {
    // strncpy adds no terminator when the text fills the space, hence the explicit one: a buffer
    // of 8 bytes receives "Statica" and the zero.
    std::strncpy(buffer, "Statically linked", size - 1);
    buffer[size - 1] = '\0';
    return 0;
  }
  return ModuleGetPath(e->module, buffer, size) == 0 ? 0 : kModuleFailure;
}

// The character itself is stored first, so it is the answer both for a module without this entry
// point and for an unknown code, where 5 is returned as well.
int CsGetLocalizedChar(const char* code, uint8_t character, uint16_t* out) {
  if (!out) return kNullArgument;
  *out = character;
  CountryEntry* e = nullptr;
  int rc = Lookup(code, &e);
  if (rc) return rc;
  if (e->get_localized_char && e->get_localized_char(character, out) != 0) return kModuleFailure;
  return 0;
}
