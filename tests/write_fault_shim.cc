// Preloaded into the real kx50 by a test: the pwrite calls of the process are
// counted from the first one to the file and byte offset KX_FAIL_MARK names
// ("galmap.fil@108"; every call when unset), that one being 1, and the one
// whose number KX_FAIL_WRITE names fails with the errno KX_FAIL_ERRNO names
// (EIO when unset), writing nothing. The count so far is kept in the file
// KX_WRITE_COUNT names, rewritten at every counted pwrite.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long writes = 0;
bool marked = false;  // the mark's write has come

// Whether fd is the file KX_FAIL_MARK names and offset its offset.
bool IsMark(int fd, off_t offset) {
  const char* mark = std::getenv("KX_FAIL_MARK");
  if (mark == nullptr || *mark == 0) return true;
  const char* at = std::strchr(mark, '@');
  if (at == nullptr || std::strtol(at + 1, nullptr, 10) != offset) return false;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = 0;
  const char* base = std::strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  return std::strlen(base) == static_cast<std::size_t>(at - mark) && std::strncmp(base, mark, static_cast<std::size_t>(at - mark)) == 0;
}

long EnvNumber(const char* name, long otherwise) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::strtol(v, nullptr, 10) : otherwise;
}

void NoteCount() {
  const char* path = std::getenv("KX_WRITE_COUNT");
  if (path == nullptr) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%ld\n", writes);
  if (::write(fd, text, static_cast<std::size_t>(n)) != n) {
    // a lost count shows in the test as a wrong one
  }
  ::close(fd);
}

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);

ssize_t CountedPwrite(const char* name, int fd, const void* buf, size_t count, off_t offset) {
  static const PwriteFn real = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, name));
  marked = marked || IsMark(fd, offset);
  if (!marked) return real(fd, buf, count, offset);
  ++writes;
  NoteCount();
  if (writes == EnvNumber("KX_FAIL_WRITE", 0)) {
    errno = static_cast<int>(EnvNumber("KX_FAIL_ERRNO", EIO));
    return -1;
  }
  return real(fd, buf, count, offset);
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  return CountedPwrite("pwrite", fd, buf, count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  return CountedPwrite("pwrite64", fd, buf, count, offset);
}
