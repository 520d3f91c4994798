/*
 * Formats printf-style pieces onto the end of one heap buffer, hands that buffer to the caller,
 * and escapes text for use between quotes. A failed append sets a flag that turns every later
 * append into a no-op, so a writer can make a whole run of calls and test only the final release.
 * Releasing or freeing resets the object, which can then be filled again.
 */
#include "text_builder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void KvAppend(KvText* t, const char* format, ...) {
  if (t->failed) return;
  char local[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (n < 0) {
    t->failed = true;
    return;
  }
  const char* piece = local;
  char* heap = nullptr;
  if (static_cast<size_t>(n) >= sizeof local) {
    heap = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (!heap) {
      t->failed = true;
      return;
    }
    // The first pass used up args, so it has to be started again. That pass also measured n, so
    // this buffer fits exactly.
    va_start(args, format);
    std::vsnprintf(heap, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    piece = heap;
  }
  // needed includes the terminator but length does not, so the next piece overwrites it. From
  // capacity 0, a piece of 1500 characters needs 1501 bytes, and the capacity goes to 1000, then
  // 3000.
  size_t needed = t->length + static_cast<size_t>(n) + 1;
  if (needed > t->capacity) {
    size_t capacity = t->capacity;
    while (capacity < needed) capacity = 2 * capacity + 1000;
    char* grown = static_cast<char*>(std::realloc(t->data, capacity));
    if (!grown) {
      std::free(heap);
      t->failed = true;
      return;
    }
    t->data = grown;
    t->capacity = capacity;
  }
  std::memcpy(t->data + t->length, piece, static_cast<size_t>(n) + 1);
  t->length += static_cast<size_t>(n);
  std::free(heap);
}

void KvFreeText(KvText* t) {
  std::free(t->data);
  *t = KvText();
}

char* KvReleaseText(KvText* t) {
  if (t->failed || !t->data) {
    KvFreeText(t);
    return nullptr;
  }
  char* data = t->data;
  *t = KvText();
  return data;
}

std::string KvEscapeQuoted(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    switch (*p) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += *p; break;
    }
  }
  return out;
}
