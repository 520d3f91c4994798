// The process-wide store of typed, named tuning variables.
//
// One lock guards the store: a recognition reads its tuning variables while the caller may
// set others from another thread. String texts the store hands out stay valid until the
// store is cleared: a text that is replaced is kept aside, not freed, because a reader may
// still hold it.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "du.h"

// Indexed by the unsigned value of a byte; a true entry means DuEnvCheckName accepts that byte in
// a name.
extern bool g_du_name_chars[256];

namespace {

// The entry owns name and value, both malloc blocks. kind says how value is to be read and how
// large it is, and key holds NameKey(name), so a renamed entry would need a new key.
struct DuEnvVariable {
  char* name;
  int32_t key;
  int32_t kind;
  void* value;
};

// Entries 0..g_count-1 are in use and g_capacity are allocated. Order is by insertion, except that
// a change of kind moves a variable to the end.
DuEnvVariable* g_table = nullptr;
int g_count = 0;
int g_capacity = 0;
// Not recursive: a function that takes this lock must not call another that does. DuEnvSave and
// DuEnvIntOr therefore leave the locking to the functions they call.
std::mutex g_lock;

// Replaced string texts, freed with the store.
struct Retired {
  Retired* next;
  void* text;
};
Retired* g_retired = nullptr;

// Frees a value, or keeps it aside when it is a text that may have been handed out. A text
// that cannot be kept aside (no memory) is left allocated rather than freed under a reader.
void Drop(int kind, void* value) {
  if (kind != kDuString) {
    std::free(value);
    return;
  }
  // The text goes to the head of the list, where it stays until DuEnvClear frees it.
  if (auto* r = static_cast<Retired*>(std::malloc(sizeof(Retired)))) {
    r->next = g_retired;
    r->text = value;
    g_retired = r;
  }
}

// A quick filter, not an identity: "ab" and "ba" both give 195, so FindLocked still compares the
// names. The cast to signed char keeps the key the same whether plain char is signed or not.
int32_t NameKey(const char* name) {
  int32_t key = 0;
  for (const char* c = name; *c; ++c) key += static_cast<signed char>(*c);
  return key;
}

// For a string the size includes the terminator. Zero marks an unknown kind, which CopyValue turns
// into null.
size_t ValueSize(int kind, const void* value) {
  switch (kind) {
    case kDuByte: return 1;
    case kDuInt:
    case kDuLong: return sizeof(int32_t);
    case kDuFloat: return sizeof(float);
    case kDuDouble: return sizeof(double);
    case kDuString: return std::strlen(static_cast<const char*>(value)) + 1;
    default: return 0;
  }
}

void* CopyValue(int kind, const void* value) {
  size_t size = ValueSize(kind, value);
  if (size == 0) return nullptr;
  void* copy = std::malloc(size);
  if (copy) std::memcpy(copy, value, size);
  return copy;
}

// Linear search that needs the lock held and a non-null name; returns -1 when nothing matches.
int FindLocked(const char* name) {
  int32_t key = NameKey(name);
  for (int i = 0; i < g_count; ++i)
    if (g_table[i].key == key && std::strcmp(g_table[i].name, name) == 0) return i;
  return -1;
}

void RemoveAt(int index) {
  std::free(g_table[index].name);
  Drop(g_table[index].kind, g_table[index].value);
  // Closes the gap while keeping the order: removing index 1 of 5 moves three entries down, so
  // indexes after the removed one shrink by one.
  std::memmove(g_table + index, g_table + index + 1, sizeof(DuEnvVariable) * (g_count - index - 1));
  --g_count;
}

// Called with the lock held.
int Get(const char* name, int kind, const void** value) {
  if (!name || !DuEnvCheckName(name)) return kDuBadName;
  int index = FindLocked(name);
  if (index < 0) return kDuUndefined;
  if (g_table[index].kind != kind) return kDuWrongKind;
  *value = g_table[index].value;
  return kDuOk;
}

}  // namespace

// An empty name passes, since the loop finds no byte to refuse. Going through unsigned char keeps
// the table index within 0..255 for bytes above 127.
int DuEnvCheckName(const char* name) {
  if (!name) return 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
    if (!g_du_name_chars[*c]) return 0;
  return 1;
}

// The index describes the table at the moment of the call; a later change of kind or a clear can
// make it stale.
int DuEnvFind(const char* name) {
  std::lock_guard<std::mutex> hold(g_lock);
  return FindLocked(name);
}

int DuEnvCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_count;
}

// Three cases: a known name with the same kind gets a new value in place, a known name with
// another kind is removed and appended anew, and an unknown name is appended. The value is copied,
// so the caller keeps its own.
int DuEnvSet(const char* name, int kind, const void* value) {
  if (!name || !DuEnvCheckName(name)) return kDuBadName;
  // The range test relies on the kind constants running without gaps from kDuByte to kDuString.
  if (kind < kDuByte || kind > kDuString || !value) return kDuWrongKind;
  std::lock_guard<std::mutex> hold(g_lock);
  int index = FindLocked(name);
  if (index >= 0 && g_table[index].kind == kind) {
    // The same text again keeps the stored one, so that repeated sets do not pile up texts.
    if (kind == kDuString && std::strcmp(static_cast<const char*>(g_table[index].value),
                                         static_cast<const char*>(value)) == 0)
      return kDuOk;
    void* copy = CopyValue(kind, value);
    if (!copy) return kDuNoMemory;  // the old value stays
    Drop(kind, g_table[index].value);
    g_table[index].value = copy;
    return kDuOk;
  }
  // Make the new entry first so a memory failure changes nothing.
  void* copy = CopyValue(kind, value);
  char* name_copy = static_cast<char*>(std::malloc(std::strlen(name) + 1));
  if (!copy || !name_copy) {
    std::free(copy);
    std::free(name_copy);
    return kDuNoMemory;
  }
  std::strcpy(name_copy, name);
  if (index >= 0) RemoveAt(index);
  // After RemoveAt the count is below the capacity, so growth is needed only for a new name, and a
  // failed realloc cannot lose a variable that was just removed. Capacity goes 100, 200, 400; when
  // realloc fails, the old table remains valid.
  if (g_count == g_capacity) {
    int capacity = g_capacity ? g_capacity * 2 : 100;
    auto* table = static_cast<DuEnvVariable*>(std::realloc(g_table, sizeof(DuEnvVariable) * capacity));
    if (!table) {
      std::free(copy);
      std::free(name_copy);
      return kDuNoMemory;
    }
    g_table = table;
    g_capacity = capacity;
  }
  g_table[g_count++] = {name_copy, NameKey(name), kind, copy};
  return kDuOk;
}

int DuEnvSetByte(const char* name, uint8_t value) { return DuEnvSet(name, kDuByte, &value); }
int DuEnvSetInt(const char* name, int32_t value) { return DuEnvSet(name, kDuInt, &value); }
int DuEnvSetLong(const char* name, int32_t value) { return DuEnvSet(name, kDuLong, &value); }
int DuEnvSetFloat(const char* name, float value) { return DuEnvSet(name, kDuFloat, &value); }
int DuEnvSetDouble(const char* name, double value) { return DuEnvSet(name, kDuDouble, &value); }
// Null is refused before the name is looked at, so a null text with a bad name gives kDuWrongKind,
// not kDuBadName.
int DuEnvSetString(const char* name, const char* value) {
  if (!value) return kDuWrongKind;
  return DuEnvSet(name, kDuString, value);
}

// There is no conversion between kinds: a variable set as long gives kDuWrongKind here, although
// both are 32 bits wide. *value is written only on success.
int DuEnvGetInt(const char* name, int32_t* value) {
  const void* stored = nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  int rc = Get(name, kDuInt, &stored);
  if (rc == kDuOk) *value = *static_cast<const int32_t*>(stored);
  return rc;
}

int DuEnvGetLong(const char* name, int32_t* value) {
  const void* stored = nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  int rc = Get(name, kDuLong, &stored);
  if (rc == kDuOk) *value = *static_cast<const int32_t*>(stored);
  return rc;
}

// Hands out the stored text without copying. After a replacement the pointer still shows the old
// text, so call again to see the new one.
int DuEnvGetString(const char* name, const char** value) {
  const void* stored = nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  int rc = Get(name, kDuString, &stored);
  if (rc == kDuOk) *value = static_cast<const char*>(stored);
  return rc;
}

// Call with a null buffer to learn the size, which counts the terminator ("abc" needs 4), then
// again with a buffer. Another thread may set a longer text in between; the second call then
// returns kDuTooSmall with the new size in *needed.
int DuEnvCopyString(const char* name, char* buffer, size_t capacity, size_t* needed) {
  const void* stored = nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  int rc = Get(name, kDuString, &stored);
  if (rc != kDuOk) return rc;
  const size_t size = std::strlen(static_cast<const char*>(stored)) + 1;
  *needed = size;
  if (!buffer) return kDuOk;
  if (capacity < size) return kDuTooSmall;
  std::memcpy(buffer, stored, size);
  return kDuOk;
}

// The fallback covers each failure of DuEnvGetInt, including a variable of another kind.
int32_t DuEnvIntOr(const char* name, int32_t fallback) {
  int32_t value = 0;
  return DuEnvGetInt(name, &value) == kDuOk ? value : fallback;
}

int DuEnvPrint(FILE* stream) {
  if (!stream) return kDuNoStream;
  // Held for the whole listing, so the lines show one consistent state while other threads' calls
  // on the store wait.
  std::lock_guard<std::mutex> hold(g_lock);
  for (int i = 0; i < g_count; ++i) {
    const DuEnvVariable& v = g_table[i];
    switch (v.kind) {
      case kDuByte: std::fprintf(stream, "byte %s %d\n", v.name, *static_cast<uint8_t*>(v.value)); break;
      case kDuInt: std::fprintf(stream, "int %s %d\n", v.name, *static_cast<int32_t*>(v.value)); break;
      case kDuLong: std::fprintf(stream, "long %s %ld\n", v.name, static_cast<long>(*static_cast<int32_t*>(v.value))); break;
      case kDuFloat: std::fprintf(stream, "float %s %f\n", v.name, static_cast<double>(*static_cast<float*>(v.value))); break;
      case kDuDouble: std::fprintf(stream, "double %s %lf\n", v.name, *static_cast<double*>(v.value)); break;
      // The quotes are part of the plain form: ParseTriple refuses a string value without them.
      case kDuString: std::fprintf(stream, "string %s \"%s\"\n", v.name, static_cast<char*>(v.value)); break;
      default: std::fprintf(stream, "<UNDEFINED> %s\n", v.name); break;
    }
  }
  return kDuOk;
}

int DuEnvSave(const char* file_name) {
  if (!file_name || !*file_name) return kDuNoFileName;
  // Append mode: repeated saves add further listings to the file, and on loading the last setting
  // of a name wins.
  FILE* file = std::fopen(file_name, "a");
  if (!file) return kDuCannotOpen;
  DuEnvPrint(file);
  // fclose flushes buffered output, so a write error may show up only here.
  return std::fclose(file) == 0 ? kDuOk : kDuCannotOpen;
}

// Ends the life of texts obtained from DuEnvGetString, so no reader may still hold one. The store
// can be used again afterwards, as the next set allocates a fresh table.
void DuEnvClear() {
  std::lock_guard<std::mutex> hold(g_lock);
  while (g_retired) {
    Retired* next = g_retired->next;
    std::free(g_retired->text);
    std::free(g_retired);
    g_retired = next;
  }
  for (int i = 0; i < g_count; ++i) {
    std::free(g_table[i].name);
    std::free(g_table[i].value);
  }
  std::free(g_table);
  g_table = nullptr;
  g_count = 0;
  g_capacity = 0;
}
