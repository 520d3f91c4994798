// Loads korvane_cm_<CC> for each code of the country list and registers the accepted ones.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../api/version_info.h"
#include "../env/du.h"
#include "../syntax/syntax_entry.h"
#include "cs_internal.h"

namespace {

constexpr KvVersion kCsVersion = {"3", "1", "7", "cs library", "3.1.7 (built on Apr 14 2009 14:52:10)"};
constexpr const char* kEngineInterface = KORVANE_CM_INTERFACE_VERSION;
constexpr int kVersionRefused = 2, kNoMemory = 4, kBadCode = 6, kNoCode = 17;
constexpr size_t kMaxCodeLength = 31;
constexpr size_t kNameBuffer = 256;

CmEngineCallbacks g_callbacks = {nullptr};

// "Cm%s_%s" (or "Jp%s_%s") of function and code, resolved in the module.
OsFunction EntryName(const char* prefix, const char* code, const char* function, ModuleRecord* record) {
  if (!code || !*code || !function || !*function) return nullptr;
  if (std::strlen(code) + std::strlen(function) > 252) return nullptr;
  char name[kNameBuffer];
  std::snprintf(name, sizeof name, "%s%s_%s", prefix, function, code);
  OsFunction f = nullptr;
  return ModuleGetSymbol(record, name, &f) == 0 ? f : nullptr;
}

bool ParseVersion(const char* text, int v[3]) {
  return text && std::sscanf(text, "%d.%d.%d", &v[0], &v[1], &v[2]) == 3;
}

// Equal majors; the module's minor.patch not above the engine's.
bool AcceptVersion(const char* module_version) {
  int e[3], m[3];
  if (!ParseVersion(kEngineInterface, e) || !ParseVersion(module_version, m)) return false;
  if (m[0] != e[0]) return false;
  return m[1] < e[1] || (m[1] == e[1] && m[2] <= e[2]);
}

int ParseList(const char* list, std::vector<std::string>* codes) {
  if (!list || !*list) return kNoCode;
  const char* p = list;
  for (;;) {
    const char* comma = std::strchr(p, ',');
    size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    if (n > 0) {
      std::string code(p, n);
      if (code.size() > kMaxCodeLength || !CsValidCode(code.c_str())) return kBadCode;
      bool seen = false;
      for (const std::string& c : *codes) seen = seen || c == code;
      if (!seen) codes->push_back(code);
    }
    if (!comma) break;
    p = comma + 1;
  }
  return codes->empty() ? kNoCode : 0;
}

JpModule* LoadCompanion(const char* code) {
  char name[kNameBuffer];
  std::snprintf(name, sizeof name, "%skorvane_jp_%s", CsModuleFolder(), code);
  ModuleRecord* record = nullptr;
  if (ModuleLoad(name, &record) != 0) return nullptr;
  JpModule jp = {record, reinterpret_cast<JpGetVersionFunction>(EntryName("Jp", code, "GetVersion", record)),
                 reinterpret_cast<JpInitializeFunction>(EntryName("Jp", code, "Initialize", record)),
                 reinterpret_cast<JpFinalizeFunction>(EntryName("Jp", code, "Finalize", record)),
                 reinterpret_cast<JpCharacterReconfirmFunction>(EntryName("Jp", code, "CharacterReconfirm", record))};
  const char* version = nullptr;
  bool ok = jp.get_version && jp.initialize && jp.reconfirm && jp.initialize("1.0.0", &version) == 0 && version &&
            std::strncmp(version, "1.", 2) == 0;
  JpModule* out = ok ? static_cast<JpModule*>(std::malloc(sizeof(JpModule))) : nullptr;
  if (!out) {
    ModuleRelease(record);
    return nullptr;
  }
  *out = jp;
  return out;
}

// Fills the style tables of an entry; false when memory runs out.
bool UnpackStyles(CountryEntry* e) {
  const CmCountryInfo* info = e->models ? e->models->country : nullptr;
  if (!info || info->style_count <= 0 || !info->styles) return true;
  const int32_t n = info->style_count;
  for (auto& table : e->pictures) {
    table = static_cast<ImageArray*>(std::malloc(sizeof(ImageArray) * n));
    if (!table) return false;
    for (int32_t i = 0; i < n; ++i) table[i] = kImInvalidArray;
  }
  e->style_count = n;
  e->descriptions = static_cast<const char**>(std::calloc(n, sizeof(char*)));
  e->syntaxes = static_cast<const char**>(std::calloc(n, sizeof(char*)));
  if (!e->descriptions || !e->syntaxes) return false;
  for (int32_t i = 0; i < n; ++i) {
    const CmPlateStyle& style = info->styles[i];
    e->descriptions[i] = style.description;
    e->syntaxes[i] = style.syntax;
    for (int k = 0; k < 3; ++k)
      if (style.images[k]) e->pictures[k][i] = CsUnpackPlateImage(style.images[k]);
  }
  return true;
}

// Loads one code; returns 0 (loaded or dropped) or a code that stops the whole load.
int LoadCountry(const std::string& code, CsProgress progress) {
  char name[kNameBuffer];
  std::snprintf(name, sizeof name, "%s%s", "korvane_cm_", code.c_str());
  if (progress) progress("loading country module \"%s\"", name);
  std::string path = std::string(CsModuleFolder()) + name;
  ModuleRecord* record = nullptr;
  if (ModuleLoad(path.c_str(), &record) != 0) return 0;  // no built-in modules in this system

  auto finalize = reinterpret_cast<CmFinalizeFunction>(EntryName("Cm", code.c_str(), "Finalize", record));
  auto get_version = reinterpret_cast<CmGetVersionFunction>(EntryName("Cm", code.c_str(), "GetVersion", record));
  auto initialize = reinterpret_cast<CmInitializeFunction>(EntryName("Cm", code.c_str(), "Initialize", record));
  auto localized =
      reinterpret_cast<CmGetLocalizedCharFunction>(EntryName("Cm", code.c_str(), "GetLocalizedChar", record));
  const char* module_version = nullptr;
  const CmModelSet* models = nullptr;
  if (!finalize || !get_version || !initialize ||
      initialize(kEngineInterface, &g_callbacks, &module_version, &models) != 0) {
    ModuleRelease(record);
    return 0;
  }
  if (!models) {
    // No model set: either a module of the older three-argument form, whose first call took the
    // callback table for its version slot, or a module some other user of this process had already
    // initialised, which leaves every output untouched. Only the first may be called with three
    // arguments; calling the second that way would let it write through a missing fourth one.
    const bool older_interface = g_callbacks.syntax_check != SyntaxCheckEntry;
    g_callbacks.syntax_check = SyntaxCheckEntry;
    module_version = nullptr;
    finalize("");
    if (older_interface) {
      reinterpret_cast<CmInitializeOldFunction>(reinterpret_cast<void (*)()>(initialize))(kEngineInterface,
                                                                            &module_version, &models);
    } else if (initialize(kEngineInterface, &g_callbacks, &module_version, &models) != 0) {
      ModuleRelease(record);
      return 0;
    }
  }
  if (!AcceptVersion(module_version)) {
    ModuleRelease(record);
    return 0;
  }

  auto* e = static_cast<CountryEntry*>(std::calloc(1, sizeof(CountryEntry)));
  char* code_copy = static_cast<char*>(std::malloc(code.size() + 1));
  if (!e || !code_copy) {
    std::free(e);
    std::free(code_copy);
    ModuleRelease(record);
    return kNoMemory;
  }
  std::memcpy(code_copy, code.c_str(), code.size() + 1);
  e->self = e;
  e->module = record;
  e->code = code_copy;
  e->initialize = initialize;
  e->get_version = get_version;
  e->get_localized_char = localized;
  e->models = models;
  bool ok = true;
  if (models && models->country && models->country->plate_country_code) {
    e->display_name = static_cast<char*>(std::malloc(std::strlen(models->country->plate_country_code) + 1));
    if (e->display_name) std::strcpy(e->display_name, models->country->plate_country_code);
    ok = e->display_name != nullptr;
  }
  ok = ok && UnpackStyles(e);
  if (!ok) {
    CsFreeEntry(e);
    ModuleRelease(record);
    return kNoMemory;
  }
  if (e->style_count > 0) e->companion = LoadCompanion(code.c_str());
  int rc = CsInsertEntry(e);
  if (rc != 0) {
    if (e->companion) ModuleRelease(e->companion->record);
    CsFreeEntry(e);
    ModuleRelease(record);
    return rc;
  }
  return 0;
}

}  // namespace

const char* CsGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kCsVersion, major, minor, build, name);
}

int CsValidCode(const char* code) {
  if (!code || !*code) return 0;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(code[0])) return 0;
  for (const char* c = code + 1; *c; ++c)
    if (!letter(*c) && !(*c >= '0' && *c <= '9')) return 0;
  return 1;
}

namespace {

// Base64 values of the bytes, -1 for those outside the alphabet.
struct Base64Values {
  constexpr Base64Values() : v() {
    for (int c = 0; c < 256; ++c) v[c] = -1;
    for (int k = 0; k < 26; ++k) v['A' + k] = static_cast<int8_t>(k), v['a' + k] = static_cast<int8_t>(26 + k);
    for (int k = 0; k < 10; ++k) v['0' + k] = static_cast<int8_t>(52 + k);
    v[static_cast<unsigned char>('+')] = 62;
    v[static_cast<unsigned char>('/')] = 63;
  }
  int8_t v[256];
};
constexpr Base64Values kBase64Values;

// Exactly `expected` bytes of a base64 text (RFC 4648, up to two '=' of padding, nothing
// else), written to out; false when the text is not that. One pass with a table: the
// modules' pictures are many and large, and every start-up reads them all.
bool DecodeExactly(const char* text, size_t expected, unsigned char* out) {
  const size_t n = std::strlen(text);
  if (n % 4 != 0) return false;
  size_t padding = 0;
  while (padding < n && text[n - 1 - padding] == '=') ++padding;
  if (padding > 2) return false;
  const size_t data = n - padding;
  if (data * 3 / 4 != expected) return false;
  const auto value = [text](size_t i) { return int32_t{kBase64Values.v[static_cast<unsigned char>(text[i])]}; };
  size_t i = 0, o = 0;
  for (; i + 4 <= data; i += 4) {
    const int32_t a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
    if ((a | b | c | d) < 0) return false;
    const uint32_t group = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                           static_cast<uint32_t>(c) << 6 | static_cast<uint32_t>(d);
    out[o] = static_cast<unsigned char>(group >> 16);
    out[o + 1] = static_cast<unsigned char>(group >> 8);
    out[o + 2] = static_cast<unsigned char>(group);
    o += 3;
  }
  // A last group of two or three characters gives one or two bytes.
  uint32_t group = 0;
  for (size_t k = 0; k < 4; ++k) {
    group <<= 6;
    if (i + k < data) {
      const int32_t v = value(i + k);
      if (v < 0) return false;
      group |= static_cast<uint32_t>(v);
    }
  }
  for (size_t k = 0; k + 1 < data - i; ++k) out[o++] = static_cast<unsigned char>(group >> (16 - 8 * k));
  return true;
}

}  // namespace

ImageArray CsUnpackPlateImage(const CmPlateImage* picture) {
  if (!picture || !picture->base64) return kImInvalidArray;
  ImageArray a = ImCreateArray(picture->rows, picture->columns, picture->colour ? 2 : 1);
  if (!ImArrayValid(a)) return a;
  // The text must decode to exactly the pixels of the planes; anything else is refused.
  const size_t plane = static_cast<size_t>(a.width) * a.height;
  bool ok = false;
  if (picture->colour) {
    std::vector<unsigned char> bytes(3 * plane);
    ok = DecodeExactly(picture->base64, bytes.size(), bytes.data());
    if (ok) {
      std::memcpy(a.red8[0], bytes.data(), plane);
      std::memcpy(a.green8[0], bytes.data() + plane, plane);
      std::memcpy(a.blue8[0], bytes.data() + 2 * plane, plane);
    }
  } else {
    ok = DecodeExactly(picture->base64, plane, a.grey8[0]);
  }
  if (!ok) ImFreeArray(&a);
  return a;
}

int CsInitialize(const char* version, const char* country_list, CsProgress progress) {
  if (CsIsInitialized()) return 0;
  if (!KvVersionAgrees(version, "3.1.7"))
    return kVersionRefused;
  CsResetRegistry();
  std::vector<std::string> codes;
  int rc = ParseList(country_list, &codes);
  if (rc) return rc;
  g_callbacks.syntax_check = SyntaxCheckEntry;
  for (const std::string& code : codes) {
    rc = LoadCountry(code, progress);
    if (rc) {
      CsSetInitialized(1);  // so the finaliser releases what was registered
      CsFinalize();
      return rc;
    }
  }
  CsSetInitialized(1);
  return 0;
}

int CsFinalize() {
  if (!CsIsInitialized()) return 0;
  for (int i = 0; i < CsEntryCount(); ++i) {
    CountryEntry* e = CsEntryAt(i);
    ModuleRelease(e->module);
    CsFreeEntry(e);
  }
  CsResetRegistry();
  CsSetInitialized(0);
  return 0;
}
