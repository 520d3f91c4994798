// A growing text for the settings writers: each piece is formatted and appended;
// the capacity C grows to 2C + 1000 until the text fits.
#pragma once

#include <cstddef>
#include <string>

struct KvText {
  char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool failed = false;  // memory ran out; the text is incomplete
};

void KvAppend(KvText* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void KvFreeText(KvText* text);
// Hands the text out (caller frees with free()); null when it failed.
char* KvReleaseText(KvText* text);

// `text` with '\' and '"' (and line ends) escaped the way the token reader takes them back.
std::string KvEscapeQuoted(const char* text);
