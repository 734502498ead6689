// Writes the settings over and over, for the tests that kill writers or run
// several at once: settings_writer HIVE ID COUNT writes, COUNT times, the
// set DPI = ID * 1000 + n, FORMAT = the same, OUTPUT = "/out/" the same.
#include <cstdlib>
#include <string>

#include "app/settings_store.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  pagelark::PosixFileSystem files;
  pagelark::FileRegistry registry(files, argv[1], "/nonexistent/machine.reg", {});
  pagelark::SettingsStore store(registry, pagelark::PathStyle::Posix);
  const int id = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  for (int n = 0; count < 0 || n < count; ++n) {
    const int value = id * 1000 + n % 1000;
    store.WriteSettings(value, value, "/out/" + std::to_string(value));
  }
  return 0;
}
