// One record per loaded shared module, shared by every load of the same module.
#include <cstdlib>
#include <cstring>

#include "os.h"

namespace {

// Modules loaded from files, newest first. The built-in record stays out of this list, so the name
// compared in a lookup is non-null.
ModuleRecord* g_list = nullptr;
ModuleRecord g_built_in;
bool g_built_in_made = false;

constexpr int kInvalid = 1, kReleased = 2, kNameMemory = 3, kRefused = 4, kNotFound = 6, kLoadFailed = 8,
              kNoMemory = 9, kEmptyName = 11;

// A live record points at itself, which turns away null and zeroed records. ModuleRelease clears
// self before it frees one.
bool Valid(const ModuleRecord* r) { return r && r->self == r; }

bool LoadableFile(const char* path) { return OsFileTest(path, kOsExists) && OsFileTest(path, kOsRegularFile); }

// The file a module path names: the path itself, the path with the module suffix,
// or, when neither exists, whatever the path's form suggests.
char* FileToLoad(const char* path) {
  // Sized for the longer result, so the buffer can also take back the plain path. The caller frees
  // it.
  char* with_suffix = static_cast<char*>(std::malloc(std::strlen(path) + std::strlen(kOsModuleSuffix) + 1));
  if (!with_suffix) return nullptr;
  std::strcpy(with_suffix, path);
  std::strcat(with_suffix, kOsModuleSuffix);
  if (LoadableFile(path)) {
    std::strcpy(with_suffix, path);
    return with_suffix;
  }
  if (LoadableFile(with_suffix)) return with_suffix;
  const char* last_separator = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') last_separator = p;
  const char* dot = std::strrchr(path, '.');
  // A dot counts only in the last part of the path: /no/such/module.ext is kept as given, while
  // dir.d/module becomes dir.d/module.so.
  if (dot && (!last_separator || dot > last_separator)) std::strcpy(with_suffix, path);
  return with_suffix;
}

}  // namespace

int ModuleLoad(const char* path, ModuleRecord** out) {
  if (!out) return kLoadFailed;
  *out = nullptr;
  if (!path || !*path) {
    if (!g_built_in_made) {
      // The null module handle makes symbol and path lookups address the running program, and
      // built_in = 1 keeps ModuleRelease from freeing this static record.
      g_built_in = {&g_built_in, nullptr, nullptr, 0, 1, nullptr, nullptr};
      g_built_in_made = true;
    }
    ++g_built_in.references;
    *out = &g_built_in;
    return 0;
  }
  // Names are compared as callers wrote them, before a suffix is tried, so a hit needs no library
  // load.
  for (ModuleRecord* r = g_list; r; r = r->next)
    if (std::strcmp(r->name, path) == 0) {
      ++r->references;
      *out = r;
      return 0;
    }
  char* file = FileToLoad(path);
  if (!file) return kNoMemory;
  OsLibrary handle = nullptr;
  int rc = OsLoadLibrary(file, &handle);
  std::free(file);
  if (rc != 0) return kLoadFailed;

  for (ModuleRecord* r = g_list; r; r = r->next)
    if (r->module == handle) {  // the same module under another name
      // The loader counted this second open, but a record owns one library reference, so the extra
      // one is given back. The record keeps its first name, and the other name takes this route on
      // each load.
      OsFreeLibrary(handle);
      ++r->references;
      *out = r;
      return 0;
    }
  auto* record = static_cast<ModuleRecord*>(std::calloc(1, sizeof(ModuleRecord)));
  if (!record) {
    OsFreeLibrary(handle);
    return kNoMemory;
  }
  record->name = static_cast<char*>(std::malloc(std::strlen(path) + 1));
  if (!record->name) {
    OsFreeLibrary(handle);
    std::free(record);
    return kNameMemory;
  }
  std::strcpy(record->name, path);
  record->self = record;
  record->module = handle;
  record->references = 1;
  record->next = g_list;
  g_list = record;

  OsFunction check = nullptr;
  // A module without ModuleCheckInit is accepted. ModuleUnload is looked up only afterwards, so a
  // refused module is dropped without that call.
  if (OsGetSymbol(handle, "ModuleCheckInit", &check) == 0 && reinterpret_cast<int (*)()>(check)() != 0) {
    g_list = record->next;
    OsFreeLibrary(handle);
    std::free(record->name);
    std::free(record);
    return kRefused;
  }
  OsFunction unload = nullptr;
  if (OsGetSymbol(handle, "ModuleUnload", &unload) == 0) record->unload = reinterpret_cast<ModuleUnloadFunction>(unload);
  *out = record;
  return 0;
}

int ModuleRelease(ModuleRecord* record) {
  if (!Valid(record)) return kInvalid;
  if (record->references <= 0) return kReleased;
  --record->references;
  if (record->references == 0 && !record->built_in && record->unload) {
    ModuleUnloadFunction unload = record->unload;
    // Cleared first so that the hook runs at most once per record. It must run before
    // OsFreeLibrary, which may unmap its code.
    record->unload = nullptr;
    unload();
  }
  if (record->references > 0 || record->built_in) return 0;
  for (ModuleRecord** link = &g_list; *link; link = &(*link)->next)
    if (*link == record) {
      *link = record->next;
      break;
    }
  record->self = nullptr;
  record->next = nullptr;
  int rc = OsFreeLibrary(record->module);
  std::free(record->name);
  std::free(record);
  return rc == 0 ? 0 : kNoMemory;
}

int ModuleGetSymbol(ModuleRecord* record, const char* name, OsFunction* out) {
  if (!out) return kLoadFailed;
  // Tested before the output is cleared: an empty name leaves *out untouched, an invalid record
  // leaves it null.
  if (!name || !*name) return kEmptyName;
  *out = nullptr;
  if (!Valid(record)) return kInvalid;
  return OsGetSymbol(record->module, name, out) == 0 ? 0 : kNotFound;
}

int ModuleGetPath(ModuleRecord* record, char* buffer, size_t size) {
  if (!buffer) return kLoadFailed;
  if (!Valid(record)) return kInvalid;
  if (size == 0) return 0;
  // If the system gives no path, the name used for loading stands in, or an empty string for a
  // record without one.
  if (OsGetModuleFileName(record->module, buffer, size) != 0) {
    const char* name = record->name ? record->name : "";
    std::strncpy(buffer, name, size - 1);
    buffer[size - 1] = '\0';
  }
  return 0;
}
