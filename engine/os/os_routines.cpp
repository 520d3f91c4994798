/*
 * Wraps Linux calls for file status, mutexes and shared objects, and splits or edits paths purely
 * as text. The library and lookup calls return 0 on success and a nonzero code otherwise, whereas
 * the file and suffix tests return 1 for yes. A null library handle stands for the running program
 * in symbol and file-name lookups. The path editors reuse the splitters, assemble the result in a
 * local buffer and copy it back over the input, so the caller's path buffer must hold kOsPathSize
 * bytes.
 */
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>

#include "../api/version_info.h"
#include "os.h"

namespace {
constexpr KvVersion kOsVersion = {"2", "2", "21", "OS/Hardware dependent routines",
                                  "2.2.21 (built on May 12 2009 11:28:32)"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
// The colon ends a drive prefix, so C:file.tif splits into C: and file.tif.
bool IsNameSeparator(char c) { return IsSeparator(c) || c == ':'; }

// The length excludes the terminator, so out needs room for one byte more, at most kOsPathSize in
// total. memmove permits out to overlap the text.
void CopyCut(char* out, const char* text, size_t length) {
  if (length > kOsPathSize - 1) length = kOsPathSize - 1;
  std::memmove(out, text, length);
  out[length] = '\0';
}

const char* AfterLastNameSeparator(const char* path) {
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (IsNameSeparator(*p)) start = p + 1;
  return start;
}
}  // namespace

const char* OsGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kOsVersion, major, minor, build, name);
}

// Flags are alternatives: the first one that holds gives 1, so a caller who needs two conditions
// at once makes two calls. stat follows symbolic links, so a link is judged by its target.
int OsFileTest(const char* path, int flags) {
  if (!path) return 0;
  struct stat st;
  bool have_status = ::stat(path, &st) == 0;
  if ((flags & kOsExists) && have_status) return 1;
  if ((flags & kOsAccess) && ::access(path, X_OK) == 0) return 1;
  if ((flags & kOsRegularFile) && have_status && S_ISREG(st.st_mode)) return 1;
  if ((flags & kOsDirectory) && have_status && S_ISDIR(st.st_mode)) return 1;
  return 0;
}

int OsHasSuffix(const char* text, const char* suffix) {
  if (!text || !suffix || !*text || !*suffix) return 0;
  size_t t = std::strlen(text), s = std::strlen(suffix);
  // The length test comes first so the comparison cannot start before the text. For name.so and
  // .so, 7 - 3 gives offset 4.
  return s <= t && std::memcmp(text + t - s, suffix, s) == 0;
}

int OsGetProcessId(int32_t* id) {
  *id = static_cast<int32_t>(::getpid());
  return 0;
}

void OsMutexCreate(OsMutex* slot) {
  if (!slot) return;
  auto* m = new (std::nothrow) pthread_mutex_t;
  // If the allocation failed, the slot becomes null and later lock and unlock calls on it do
  // nothing. A default mutex must not be locked twice by one thread.
  if (m) pthread_mutex_init(m, nullptr);
  *slot = m;
}

// The mutex must be unlocked by now. Clearing the slot turns a second close into a no-op.
void OsMutexClose(OsMutex* slot) {
  if (!slot || !*slot) return;
  auto* m = static_cast<pthread_mutex_t*>(*slot);
  pthread_mutex_destroy(m);
  delete m;
  *slot = nullptr;
}

void OsMutexLock(OsMutex* slot) {
  if (slot && *slot) pthread_mutex_lock(static_cast<pthread_mutex_t*>(*slot));
}

void OsMutexUnlock(OsMutex* slot) {
  if (slot && *slot) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(*slot));
}

int OsLoadLibrary(const char* file_name, OsLibrary* out) {
  *out = nullptr;
  if (!file_name) return 8;
  // A bare name would make dlopen search the system paths; modules are always given by path.
  void* handle = ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return 8;
  *out = handle;
  return 0;
}

int OsFreeLibrary(OsLibrary handle) {
  if (!handle) return 0;
  // Drops one reference; the object stays loaded while other opens of it remain.
  return ::dlclose(handle) == 0 ? 0 : 9;
}

namespace {
struct SymbolSearch {
  const char* name;
  void* found;
};

// Callback of dl_iterate_phdr, where a nonzero return ends the walk. RTLD_NOLOAD yields a handle
// only for an object already loaded, and an empty name means the main program; an object that
// cannot be reopened is passed over.
int SearchObject(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<SymbolSearch*>(data);
  void* handle = ::dlopen(info->dlpi_name && *info->dlpi_name ? info->dlpi_name : nullptr, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return 0;
  search->found = ::dlsym(handle, search->name);
  ::dlclose(handle);
  return search->found ? 1 : 0;
}
}  // namespace

int OsGetSymbol(OsLibrary handle, const char* name, OsFunction* out) {
  *out = nullptr;
  if (!name) return 10;
  void* symbol = nullptr;
  if (handle) {
    // dlsym on a handle also searches the dependencies loaded with that object, so the result may
    // come from one of them.
    symbol = ::dlsym(handle, name);
  } else {
    // The program first, then every loaded object in the order the loader lists them.
    void* self = ::dlopen(nullptr, RTLD_NOW);
    symbol = self ? ::dlsym(self, name) : nullptr;
    if (self) ::dlclose(self);  // each dlopen takes a reference
    if (!symbol) {
      SymbolSearch search{name, nullptr};
      ::dl_iterate_phdr(SearchObject, &search);
      symbol = search.found;
    }
  }
  if (!symbol) return 10;
  *out = reinterpret_cast<OsFunction>(symbol);
  return 0;
}

int OsGetModuleFileName(OsLibrary handle, char* buffer, size_t size) {
  if (!buffer) return 1;
  if (size == 0) return 16;
  if (!handle) {
    // readlink writes no terminator, hence the byte held back and the explicit zero below. A
    // longer path is cut without an error.
    ssize_t n = ::readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0) return 16;
    buffer[n] = '\0';
    return 0;
  }
  struct link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name) return 16;
  char resolved[PATH_MAX];
  // Symbolic links are resolved where possible; otherwise the loader's own spelling of the path is
  // used.
  const char* path = ::realpath(map->l_name, resolved) ? resolved : map->l_name;
  std::strncpy(buffer, path, size - 1);
  buffer[size - 1] = '\0';
  return 0;
}

int OsGetCodeFolder(const void* address, char* buffer, size_t size) {
  if (!buffer || size == 0) return 1;
  Dl_info info;
  if (!::dladdr(address, &info) || !info.dli_fname) return 16;
  char resolved[PATH_MAX];
  const char* path = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  const char* slash = std::strrchr(path, '/');
  // The slash itself is kept: /opt/app/lib.so gives 9 characters, /opt/app/, and so needs a size
  // of at least 10. A path that does not fit is refused, not cut.
  size_t length = slash ? static_cast<size_t>(slash - path + 1) : 0;
  if (length >= size) return 16;
  std::memcpy(buffer, path, length);
  buffer[length] = '\0';
  return 0;
}

void OsFileNamePart(const char* path, char* out) {
  if (!path || !*path) {
    out[0] = '\0';
    return;
  }
  const char* start = AfterLastNameSeparator(path);
  CopyCut(out, start, std::strlen(start));
}

void OsBaseName(const char* path, char* out) {
  OsFileNamePart(path, out);
  char* dot = std::strrchr(out, '.');
  // Only the last dot splits: libk.so.6 becomes libk.so, and a name such as .profile becomes
  // empty.
  if (dot) *dot = '\0';
}

void OsDirectoryPart(const char* path, char* out) {
  if (!path || !*path) {
    out[0] = '\0';
    return;
  }
  // Trailing separators are skipped first, so the last named part is removed even when separators
  // follow it: /usr/lib/ gives /usr/.
  size_t end = std::strlen(path);
  while (end > 0 && IsNameSeparator(path[end - 1])) --end;
  size_t cut = 0;
  for (size_t i = 0; i < end; ++i)
    if (IsNameSeparator(path[i])) cut = i + 1;
  CopyCut(out, path, cut);
}

void OsExtension(const char* path, char* out) {
  // Written before path is read, so out must not be the same buffer as path.
  out[0] = '\0';
  if (!path || !*path) return;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return;
  // A separator after the last dot means the dot belongs to a folder, as in dir.d/file, which has
  // no extension.
  for (const char* p = dot; *p; ++p)
    if (IsSeparator(*p)) return;
  CopyCut(out, dot + 1, std::strlen(dot + 1));
}

void OsSetExtension(char* path, const char* extension) {
  if (!path || !extension) return;
  char* start = const_cast<char*>(AfterLastNameSeparator(path));
  char* dot = std::strrchr(start, '.');
  char result[kOsPathSize];
  // Searching for the dot from the name onward protects dotted folders. In dir/name.tif it stands
  // at index 8, so dir/name is kept.
  size_t keep = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
  std::snprintf(result, sizeof result, "%.*s.%s", static_cast<int>(keep), path, extension);
  std::strcpy(path, result);
}

void OsSetBaseName(char* path, const char* name) {
  if (!path || !name) return;
  char directory[kOsPathSize], extension[kOsPathSize], result[kOsPathSize];
  OsDirectoryPart(path, directory);
  OsExtension(path, extension);
  // The dot is written even when the old path had no extension: dir/old renamed to new gives
  // dir/new. with the dot at its end.
  std::snprintf(result, sizeof result, "%s%s.%s", directory, name, extension);
  std::strcpy(path, result);
}

void OsJoinPath(char* path, const char* directory) {
  if (!path) return;
  char name[kOsPathSize], result[kOsPathSize];
  OsFileNamePart(path, name);
  if (!directory || !*directory) {
    std::strcpy(path, name);
    return;
  }
  size_t n = std::strlen(directory);
  // A directory that already ends in either kind of slash gets no second one.
  const char* separator = IsSeparator(directory[n - 1]) ? "" : "/";
  std::snprintf(result, sizeof result, "%s%s%s", directory, separator, name);
  std::strcpy(path, result);
}
