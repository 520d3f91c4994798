// Plate database workers and the "key,value" text of files and serialized texts.
#include "db_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db_library.h"

namespace {

// Same self-pointer mark as on the hash table; DbFree clears it.
bool StoreValid(const DbStore* s) { return s && s->self == s && s->table; }

// Out of memory keeps its own code, while the other table failures merge into kDbTableFailed.
int FromHash(int rc) {
  return rc == kDbHashOk ? kDbOk : rc == kDbHashNoMemory ? kDbNoMemory : kDbTableFailed;
}

// Number of decimal digits: 1 for 0, 10 for 4294967295. DbTextSize relies on it matching the
// printed value.
int Digits(uint32_t v) {
  int n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

// Adds key bytes [key, key + length) that are followed by a writable byte, which becomes the
// terminator the table keys carry.
int AddBytes(DbStore* s, char* key, size_t length, uint32_t value) {
  // Checked before the write below, so the terminator is only placed after an acceptable key.
  if (!DbKeyValid(key, length)) return kDbBadKey;
  key[length] = '\0';
  return FromHash(DbHashSet(s->table, key, length + 1, value));
}

enum class ValueRead { kOk, kBad };

// The value of a line: optional blanks, one or more decimal digits up to 4294967295. A sign is
// refused (a scan with %lu would take "-1" as the largest value). `rest` points past the digits.
ValueRead ReadValue(const char* p, const char* end, uint32_t* value, const char** rest) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // At least one digit is required, so "AB," is refused.
  if (p == end || *p < '0' || *p > '9') return ValueRead::kBad;
  uint64_t v = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Tested after each digit, so v stays far below the 64-bit limit however long the number is:
    // 4294967295 passes, 4294967296 does not.
    if (v > 0xFFFFFFFFu) return ValueRead::kBad;
  }
  *value = static_cast<uint32_t>(v);
  *rest = p;
  return ValueRead::kOk;
}

bool OnlyBlanks(const char* p, const char* end) {
  for (; p < end; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

// One line of either form, without its line feed and its carriage return. Empty and blank
// lines are passed over. `strict`: text after the number is an error (files); else ignored.
int ReadLine(DbStore* s, char* line, size_t length, bool strict, int format_error) {
  // Accepts lines that end in a carriage return and a line feed.
  if (length && line[length - 1] == '\r') --length;
  char* end = line + length;
  // The first comma ends the key, as a comma is not among the allowed key characters. Blanks
  // before it belong to the key: a space is kept and a tab makes the key invalid.
  char* comma = static_cast<char*>(std::memchr(line, ',', length));
  if (!comma) return OnlyBlanks(line, end) ? kDbOk : format_error;
  uint32_t value = 0;
  const char* rest = nullptr;
  if (ReadValue(comma + 1, end, &value, &rest) != ValueRead::kOk) return format_error;
  // "AB,12 xyz" is refused in a file but read as 12 from a serialized text.
  if (strict && !OnlyBlanks(rest, end)) return format_error;
  // The comma is the writable byte after the key that AddBytes turns into the terminator.
  return AddBytes(s, line, static_cast<size_t>(comma - line), value);
}

// The file-creation mask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
  // Used when the status file cannot be opened or has no such line.
  mode_t mask = 022;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char text[128];
    while (std::fgets(text, sizeof text, f))
      if (std::strncmp(text, "Umask:", 6) == 0) {
        // The mask is printed in octal.
        mask = static_cast<mode_t>(std::strtoul(text + 6, nullptr, 8));
        break;
      }
    std::fclose(f);
  }
  return mask;
}

// Writes one line per entry in table order, in the form that ReadLine takes back.
int WriteLines(const DbStore* s, std::FILE* f) {
  const char* key = nullptr;
  size_t length = 0;
  uint32_t value = 0;
  // The old key goes in by value before the call overwrites it with the next one. A null key marks
  // the end.
  for (int rc = DbHashNext(s->table, nullptr, 0, &key, &length, &value); key;
       rc = DbHashNext(s->table, key, length, &key, &length, &value)) {
    if (rc) return FromHash(rc);
    if (std::fprintf(f, "%s,%lu\n", key, static_cast<unsigned long>(value)) < 0) return kDbWriteFailed;
  }
  return kDbOk;
}

}  // namespace

// A key of length 0 passes, and before DbInitialize any longer key fails. The length must leave
// out the terminator, which is not an allowed character.
bool DbKeyValid(const char* key, size_t length) {
  if (!key) return false;
  for (size_t i = 0; i < length; ++i)
    if (!DbKeyCharAllowed(static_cast<unsigned char>(key[i]))) return false;
  return true;
}

int DbCreate(DbStore** out) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!out) return kDbNullArgument;
  auto* s = static_cast<DbStore*>(std::malloc(sizeof(DbStore)));
  if (!s) return kDbNoMemory;
  // The store is not handed out until its table exists, so a failure leaves *out unchanged.
  if (int rc = DbHashCreate(&s->table)) {
    std::free(s);
    return FromHash(rc);
  }
  s->self = s;
  *out = s;
  return kDbOk;
}

// Needs the library still initialised, so stores have to be freed before DbFinalize.
int DbFree(DbStore* s) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  s->self = nullptr;
  DbHashFree(s->table);
  std::free(s);
  return kDbOk;
}

int DbAdd(DbStore* s, const char* key, uint32_t value) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  if (!key) return kDbBadKey;
  const size_t length = std::strlen(key);
  if (!DbKeyValid(key, length)) return kDbBadKey;
  // Table keys include their terminator, so "AB" is stored with length 3. Each lookup must count
  // it the same way, and in return stored keys can be handed out as C strings.
  return FromHash(DbHashSet(s->table, key, length + 1, value));
}

int DbRemove(DbStore* s, const char* key) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  if (!key) return kDbBadKey;
  const size_t length = std::strlen(key);
  if (!DbKeyValid(key, length)) return kDbBadKey;
  // An absent key also gives kDbOk.
  return FromHash(DbHashRemove(s->table, key, length + 1));
}

int DbCheck(const DbStore* s, const char* key, int32_t* found, uint32_t* value) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  if (!key) return kDbBadKey;
  const size_t length = std::strlen(key);
  if (!DbKeyValid(key, length)) return kDbBadKey;
  if (!found || !value) return kDbNullArgument;
  return FromHash(DbHashGet(s->table, key, length + 1, found, value));
}

int DbCount(const DbStore* s, int32_t* count) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  if (!count) return kDbNullArgument;
  return FromHash(DbHashCount(s->table, count));
}

int DbNext(const DbStore* s, const char* key, const char** next_key, uint32_t* value) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  const size_t length = key ? std::strlen(key) : 0;
  if (key && !DbKeyValid(key, length)) return kDbBadKey;
  if (!next_key || !value) return kDbNullArgument;
  size_t next_length = 0;
  // A null key keeps length 0 and asks for the first entry; an empty key has length 1 and is
  // looked up like any other.
  return FromHash(DbHashNext(s->table, key, key ? length + 1 : 0, next_key, &next_length, value));
}

int DbExport(const DbStore* s, const char** keys, uint32_t* values) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  return FromHash(DbHashExport(s->table, keys, values));
}

int DbImport(const char* const* keys, const uint32_t* values, int32_t count, DbStore** out) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!out) return kDbNullArgument;
  if (count > 0 && !keys) return kDbNullArgument;
  // A negative count is treated as 0 and gives an empty store.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // At least one element is requested, because malloc(0) may return null and would look like a
  // lack of memory.
  auto* lengths = static_cast<size_t*>(std::malloc(sizeof(size_t) * (n ? n : 1)));
  if (!lengths) return kDbNoMemory;
  for (size_t i = 0; i < n; ++i) {
    lengths[i] = keys[i] ? std::strlen(keys[i]) : 0;
    // The keys are all checked before the table is built, so a bad one costs no partial import.
    if (!keys[i] || !DbKeyValid(keys[i], lengths[i])) {
      std::free(lengths);
      return kDbBadKey;
    }
    // From here on the length covers the terminator, as the table expects.
    lengths[i] += 1;
  }
  auto* s = static_cast<DbStore*>(std::malloc(sizeof(DbStore)));
  if (!s) {
    std::free(lengths);
    return kDbNoMemory;
  }
  const int rc = DbHashImport(keys, lengths, values, static_cast<int32_t>(n), &s->table);
  std::free(lengths);
  if (rc) {
    std::free(s);
    return rc == kDbHashNoMemory ? kDbNoMemory : kDbTableFailed;
  }
  s->self = s;
  *out = s;
  return kDbOk;
}

// Computes the text length without the terminator by walking the table once.
int DbTextSize(const DbStore* s, size_t* size) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  if (!size) return kDbNullArgument;
  // Per line the key's text, the digits and two characters (the comma and the line feed).
  size_t total = 0;
  const char* key = nullptr;
  size_t length = 0;
  uint32_t value = 0;
  for (int rc = DbHashNext(s->table, nullptr, 0, &key, &length, &value); key;
       rc = DbHashNext(s->table, key, length, &key, &length, &value)) {
    if (rc) return FromHash(rc);
    // The stored length counts the terminator, hence the minus 1. "AB" with 12 gives 2 + 2 + 2 =
    // 6.
    total += (length - 1) + static_cast<size_t>(Digits(value)) + 2;
  }
  *size = total;
  return kDbOk;
}

// Measures first and writes only if the whole text fits, so a buffer that is too small is left
// untouched.
int DbSerialize(const DbStore* s, char* buffer, size_t capacity, size_t* length) {
  size_t size = 0;
  if (int rc = DbTextSize(s, &size)) return rc;
  if (!buffer || !length) return kDbNullArgument;
  // The extra byte is for the terminator: a text of 6 characters needs a capacity of 7.
  if (capacity < size + 1) {
    *length = size;
    return kDbBufferTooSmall;
  }
  size_t at = 0;
  const char* key = nullptr;
  size_t key_length = 0;
  uint32_t value = 0;
  for (int rc = DbHashNext(s->table, nullptr, 0, &key, &key_length, &value); key;
       rc = DbHashNext(s->table, key, key_length, &key, &key_length, &value)) {
    if (rc) return FromHash(rc);
    // Each snprintf ends with a terminator that the next line overwrites.
    const int n = std::snprintf(buffer + at, capacity - at, "%s,%lu\n", key, static_cast<unsigned long>(value));
    if (n < 0) return kDbTableFailed;
    at += static_cast<size_t>(n);
  }
  buffer[at] = '\0';
  *length = at;
  return kDbOk;
}

// Builds a new store line by line. A repeated key keeps its last value, and the first bad line
// drops the store and leaves *out as it was.
int DbDeserialize(const char* text, DbStore** out) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!text || !out) return kDbNullArgument;
  DbStore* s = nullptr;
  if (int rc = DbCreate(&s)) return rc;
  // Each line is copied out, so that its key can be given its terminator.
  char* line = nullptr;
  size_t room = 0;
  int rc = kDbOk;
  for (const char* p = text; *p && rc == kDbOk;) {
    const char* end = std::strchr(p, '\n');
    const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // The buffer only grows, and the extra byte means it is allocated even for an empty first
    // line.
    if (length + 1 > room) {
      char* bigger = static_cast<char*>(std::realloc(line, length + 1));
      if (!bigger) {
        rc = kDbNoMemory;
        break;
      }
      line = bigger;
      room = length + 1;
    }
    std::memcpy(line, p, length);
    rc = ReadLine(s, line, length, false, kDbTextFormat);
    // The last line may lack its line feed; p then lands on the terminator and the loop ends.
    p = end ? end + 1 : p + length;
  }
  std::free(line);
  if (rc != kDbOk) {
    DbFree(s);
    return rc;
  }
  *out = s;
  return kDbOk;
}

// Writes a temporary file beside the target and renames it over the target at the end, so a failed
// save leaves the existing file as it was.
int DbSave(const DbStore* s, const char* file_name) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!StoreValid(s)) return kDbBadStore;
  if (!file_name || !*file_name) return kDbNoFileName;
  const size_t n = std::strlen(file_name);
  // Room for the seven characters of the suffix and the terminator.
  char* temp = static_cast<char*>(std::malloc(n + 8));
  if (!temp) return kDbNoMemory;
  std::memcpy(temp, file_name, n);
  std::memcpy(temp + n, ".XXXXXX", 8);
  // mkstemp replaces the X characters with a unique name and opens the file for its owner alone.
  // The mode is therefore widened afterwards to what a plain open would give: 0644 under a mask of
  // 022.
  const int fd = ::mkstemp(temp);
  if (fd < 0) {
    std::free(temp);
    return kDbCannotOpen;
  }
  ::fchmod(fd, 0666 & ~CurrentUmask());
  std::FILE* f = ::fdopen(fd, "w");
  if (!f) {
    ::close(fd);
    ::unlink(temp);
    std::free(temp);
    return kDbCannotOpen;
  }
  int rc = WriteLines(s, f);
  // Buffered output can fail as late as the flush or the close, so both are checked before the
  // rename. The first error is the one kept.
  if (std::fflush(f) != 0 || std::ferror(f)) rc = rc ? rc : kDbWriteFailed;
  if (std::fclose(f) != 0) rc = rc ? rc : kDbWriteFailed;
  // Source and target share a directory, so the rename stays within one file system and swaps the
  // file in one step.
  if (rc == kDbOk && std::rename(temp, file_name) != 0) rc = kDbWriteFailed;
  if (rc != kDbOk) ::unlink(temp);
  std::free(temp);
  return rc;
}

// Reads like DbDeserialize but strictly: text after a number is an error, reported with the file's
// own format code.
int DbLoad(const char* file_name, DbStore** out) {
  if (!DbIsInitialized()) return kDbNotInitialized;
  if (!out) return kDbNullArgument;
  if (!file_name || !*file_name) return kDbNoFileName;
  std::FILE* f = std::fopen(file_name, "r");
  if (!f) return kDbCannotOpen;
  DbStore* s = nullptr;
  int rc = DbCreate(&s);
  char* line = nullptr;
  size_t room = 0;
  while (rc == kDbOk) {
    errno = 0;
    const ssize_t got = ::getline(&line, &room, f);
    // getline returns a negative value at the end of the file as well as on failure, and ferror
    // tells a read error apart.
    if (got < 0) {
      if (std::ferror(f)) rc = errno == ENOMEM ? kDbNoMemory : kDbCannotOpen;
      break;
    }
    size_t length = static_cast<size_t>(got);
    if (length && line[length - 1] == '\n') --length;
    rc = ReadLine(s, line, length, true, kDbFileFormat);
  }
  // getline allocates and enlarges this buffer itself, so it is freed once, after the loop.
  std::free(line);
  std::fclose(f);
  if (rc != kDbOk) {
    // The store is still null if DbCreate was the step that failed.
    if (s) DbFree(s);
    return rc;
  }
  *out = s;
  return kDbOk;
}
