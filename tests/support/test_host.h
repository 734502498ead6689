// The services the logic runs on in a test, built in one place: the real
// POSIX file system and processes, places read from an environment the
// test writes, hive files in the test's folder, and the terminal window
// system writing what the windows would show into a string.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/conversion_job.h"
#include "ghostscript/installation.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_places.h"
#include "platform/posix/posix_process.h"
#include "platform/terminal/terminal_window_system.h"
#include "tests/support/map_environment.h"

namespace pagelark::testing {

class TestHost {
 public:
  // The hives are folder/user.reg and folder/machine.reg.
  explicit TestHost(std::string folder);

  // A fresh registry (a new snapshot of the hives) with these installations
  // found on the system.
  FileRegistry& NewRegistry(std::vector<FoundInstallation> found = {});

  LookupServices Lookup() { return {files, *registry_, places}; }
  // The runner's boxes are the terminal's unless the test gives its own.
  BatchServices Batch(const std::string& current_directory, CodePage code_page,
                      std::string command_line_text, MessageBoxes* message_boxes = nullptr) {
    return {files,
            processes,
            message_boxes != nullptr ? *message_boxes : windows.message_boxes(),
            {PathStyle::Posix, current_directory},
            code_page,
            std::move(command_line_text)};
  }

  std::string folder;
  PosixFileSystem files;
  PosixProcessService processes;
  MapEnvironment environment;
  PosixPlaces places{environment, files, folder + "/etc"};
  std::ostringstream shown;
  TerminalWindowSystem windows{"pagelark", shown};

 private:
  std::unique_ptr<FileRegistry> registry_;
};

}  // namespace pagelark::testing
