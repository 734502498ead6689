// Appends one record to a file through the POSIX file form's AppendLocked
// and says what came back: "ok", or the kind's number and the reason. For
// the tests that preload refuse_flock into it.
#include <cstdio>

#include "platform/posix/posix_file_system.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  pagelark::PosixFileSystem files;
  const pagelark::Status appended = files.AppendLocked(argv[1], {argv[2], "\n"});
  if (appended.ok()) {
    std::puts("ok");
    return 0;
  }
  std::printf("%d %s\n", static_cast<int>(appended.kind()), appended.reason().c_str());
  return 1;
}
