// The thin layer between the engine and the operating system.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kOsPathSize = 500;

const char* OsGetVersion(const char** major, const char** minor, const char** build, const char** name);

enum OsFileFlags { kOsRegularFile = 1, kOsDirectory = 4, kOsAccess = 8, kOsExists = 0x10 };
int OsFileTest(const char* path, int flags);
int OsHasSuffix(const char* text, const char* suffix);
int OsGetProcessId(int32_t* id);

// Unnamed mutexes; a null slot pointer is a no-op.
typedef void* OsMutex;
void OsMutexCreate(OsMutex* slot);
void OsMutexClose(OsMutex* slot);
void OsMutexLock(OsMutex* slot);
void OsMutexUnlock(OsMutex* slot);

// Holds an OsMutex for a scope.
class OsMutexGuard {
 public:
  explicit OsMutexGuard(OsMutex* slot) : slot_(slot) { OsMutexLock(slot_); }
  ~OsMutexGuard() { OsMutexUnlock(slot_); }
  OsMutexGuard(const OsMutexGuard&) = delete;
  OsMutexGuard& operator=(const OsMutexGuard&) = delete;

 private:
  OsMutex* slot_;
};

typedef void* OsLibrary;
typedef void (*OsFunction)();
int OsLoadLibrary(const char* file_name, OsLibrary* out);
int OsFreeLibrary(OsLibrary handle);
int OsGetSymbol(OsLibrary handle, const char* name, OsFunction* out);
int OsGetModuleFileName(OsLibrary handle, char* buffer, size_t size);
// The folder (with its final separator) of the shared object that holds `address`.
int OsGetCodeFolder(const void* address, char* buffer, size_t size);

// Path texts. Both '\' and '/' separate directories on input; joins write '/'.
// Outputs are cut to kOsPathSize - 1 characters.
void OsFileNamePart(const char* path, char* out);
void OsBaseName(const char* path, char* out);
void OsDirectoryPart(const char* path, char* out);
void OsExtension(const char* path, char* out);
void OsSetExtension(char* path, const char* extension);
void OsSetBaseName(char* path, const char* name);
void OsJoinPath(char* path, const char* directory);

// ---- Dynamic module list ----
typedef void (*ModuleUnloadFunction)();
struct ModuleRecord {
  ModuleRecord* self;
  char* name;
  OsLibrary module;
  int32_t references;
  int32_t built_in;
  ModuleUnloadFunction unload;
  ModuleRecord* next;
};

// The suffix tried after a bare module name that names no file.
constexpr const char* kOsModuleSuffix = ".so";

int ModuleLoad(const char* path, ModuleRecord** out);
int ModuleRelease(ModuleRecord* record);
int ModuleGetSymbol(ModuleRecord* record, const char* name, OsFunction* out);
int ModuleGetPath(ModuleRecord* record, char* buffer, size_t size);
