/*
 * Puts new contents in place of a file through a temporary file with a name of its own in the
 * target's directory, because rename works only within one file system. Replace resolves the
 * target, creates the temporary, writes and syncs it, and renames it last. KvReplaceFile turns a
 * failed string allocation into a result code.
 */
#include "file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<unsigned> g_counter{0};

// write may take only part of the bytes or be interrupted by a signal, so the loop goes on from
// what was taken. A return of 0 counts as failure.
bool WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

int Replace(const char* path, const char* bytes, size_t length) {
  std::string target = path;
  struct stat info;
  const bool existed = ::stat(path, &info) == 0;
  if (existed) {
    // An existing file must be one we could have opened for writing; a link is followed.
    if (!S_ISREG(info.st_mode) || ::access(path, W_OK) != 0) return kKvCannotCreate;
    // Renaming over a link would replace the link itself, so the target becomes the file it leads
    // to.
    char resolved[PATH_MAX];
    if (::realpath(path, resolved)) target = resolved;
  }
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return kKvCannotCreate;
  // The new file keeps the permissions of the one it replaces.
  if (existed) (void)::fchmod(fd, info.st_mode & 07777);
  bool ok = WriteAll(fd, bytes, length) && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return kKvWriteFailed;
  }
  return kKvReplaced;
}

}  // namespace

int KvReplaceFile(const char* path, const char* bytes, size_t length) {
  try {
    return Replace(path, bytes, length);
  } catch (const std::bad_alloc&) {
    return kKvCannotCreate;
  }
}
