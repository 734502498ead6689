// Preloaded (LD_PRELOAD) into a program under test: flock on a file or
// folder under $REFUSE_FLOCK_UNDER fails with errno $REFUSE_FLOCK_ERRNO
// (ENOLCK by default), as on a file system that has no locks; every other
// flock is the real one.
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int fd, int operation) {
  using Flock = int (*)(int, int);
  static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  const char* under = std::getenv("REFUSE_FLOCK_UNDER");
  if (under != nullptr && *under != '\0') {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
      target[length] = '\0';
      if (std::strncmp(target, under, std::strlen(under)) == 0) {
        const char* number = std::getenv("REFUSE_FLOCK_ERRNO");
        errno = number != nullptr ? std::atoi(number) : ENOLCK;
        return -1;
      }
    }
  }
  return real(fd, operation);
}
