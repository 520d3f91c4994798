// The process-wide store of typed, named tuning variables.
#include <cstdlib>
#include <cstring>

#include "du.h"

extern bool g_du_name_chars[256];

namespace {

struct DuEnvVariable {
  char* name;
  int32_t key;
  int32_t kind;
  void* value;
};

DuEnvVariable* g_table = nullptr;
int g_count = 0;
int g_capacity = 0;

int32_t NameKey(const char* name) {
  int32_t key = 0;
  for (const char* c = name; *c; ++c) key += static_cast<signed char>(*c);
  return key;
}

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

void RemoveAt(int index) {
  std::free(g_table[index].name);
  std::free(g_table[index].value);
  std::memmove(g_table + index, g_table + index + 1, sizeof(DuEnvVariable) * (g_count - index - 1));
  --g_count;
}

int Get(const char* name, int kind, const void** value) {
  if (!name || !DuEnvCheckName(name)) return kDuBadName;
  int index = DuEnvFind(name);
  if (index < 0) return kDuUndefined;
  if (g_table[index].kind != kind) return kDuWrongKind;
  *value = g_table[index].value;
  return kDuOk;
}

}  // namespace

int DuEnvCheckName(const char* name) {
  if (!name) return 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
    if (!g_du_name_chars[*c]) return 0;
  return 1;
}

int DuEnvFind(const char* name) {
  int32_t key = NameKey(name);
  for (int i = 0; i < g_count; ++i)
    if (g_table[i].key == key && std::strcmp(g_table[i].name, name) == 0) return i;
  return -1;
}

int DuEnvCount() { return g_count; }

int DuEnvSet(const char* name, int kind, const void* value) {
  if (!name || !DuEnvCheckName(name)) return kDuBadName;
  if (kind < kDuByte || kind > kDuString || !value) return kDuWrongKind;
  int index = DuEnvFind(name);
  if (index >= 0 && g_table[index].kind == kind) {
    void* copy = CopyValue(kind, value);
    if (!copy) return kDuNoMemory;  // the old value stays
    std::free(g_table[index].value);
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
int DuEnvSetString(const char* name, const char* value) {
  if (!value) return kDuWrongKind;
  return DuEnvSet(name, kDuString, value);
}

int DuEnvGetInt(const char* name, int32_t* value) {
  const void* stored = nullptr;
  int rc = Get(name, kDuInt, &stored);
  if (rc == kDuOk) *value = *static_cast<const int32_t*>(stored);
  return rc;
}

int DuEnvGetLong(const char* name, int32_t* value) {
  const void* stored = nullptr;
  int rc = Get(name, kDuLong, &stored);
  if (rc == kDuOk) *value = *static_cast<const int32_t*>(stored);
  return rc;
}

int DuEnvGetString(const char* name, const char** value) {
  const void* stored = nullptr;
  int rc = Get(name, kDuString, &stored);
  if (rc == kDuOk) *value = static_cast<const char*>(stored);
  return rc;
}

int32_t DuEnvIntOr(const char* name, int32_t fallback) {
  int32_t value = 0;
  return DuEnvGetInt(name, &value) == kDuOk ? value : fallback;
}

int DuEnvPrint(FILE* stream) {
  if (!stream) return kDuNoStream;
  for (int i = 0; i < g_count; ++i) {
    const DuEnvVariable& v = g_table[i];
    switch (v.kind) {
      case kDuByte: std::fprintf(stream, "byte %s %d\n", v.name, *static_cast<uint8_t*>(v.value)); break;
      case kDuInt: std::fprintf(stream, "int %s %d\n", v.name, *static_cast<int32_t*>(v.value)); break;
      case kDuLong: std::fprintf(stream, "long %s %ld\n", v.name, static_cast<long>(*static_cast<int32_t*>(v.value))); break;
      case kDuFloat: std::fprintf(stream, "float %s %f\n", v.name, static_cast<double>(*static_cast<float*>(v.value))); break;
      case kDuDouble: std::fprintf(stream, "double %s %lf\n", v.name, *static_cast<double*>(v.value)); break;
      case kDuString: std::fprintf(stream, "string %s \"%s\"\n", v.name, static_cast<char*>(v.value)); break;
      default: std::fprintf(stream, "<UNDEFINED> %s\n", v.name); break;
    }
  }
  return kDuOk;
}

int DuEnvSave(const char* file_name) {
  if (!file_name || !*file_name) return kDuNoFileName;
  FILE* file = std::fopen(file_name, "a");
  if (!file) return kDuCannotOpen;
  DuEnvPrint(file);
  return std::fclose(file) == 0 ? kDuOk : kDuCannotOpen;
}

void DuEnvClear() {
  for (int i = 0; i < g_count; ++i) {
    std::free(g_table[i].name);
    std::free(g_table[i].value);
  }
  std::free(g_table);
  g_table = nullptr;
  g_count = 0;
  g_capacity = 0;
}
