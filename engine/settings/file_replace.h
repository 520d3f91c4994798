// Saving a file without ever leaving a half-written one in place of the old.
#pragma once

#include <cstddef>

enum KvReplaceResult { kKvReplaced = 0, kKvCannotCreate = 1, kKvWriteFailed = 2 };

// Writes `length` bytes to a new file beside `path` and renames it over `path` only when
// every byte reached the disk. On failure the old file (if any) is untouched and the
// temporary file is removed.
int KvReplaceFile(const char* path, const char* bytes, size_t length);
