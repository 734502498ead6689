// A batch set up on real files in a temporary folder, with the terminal
// window system writing what the windows would show into a string.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/conversion_job.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_process.h"
#include "platform/terminal/terminal_window_system.h"
#include "tests/support/temp_dir.h"

namespace pagelark::testing {

// Runs in the temporary folder, as the program runs in the user's current one.
class BatchFixture : public ::testing::Test {
 protected:
  BatchFixture();
  ~BatchFixture() override;

  // An installation folder whose bin/gs is our stand-in.
  std::string InstallStandIn();
  // The prefix of the Ghostscript on PATH, or "" when there is none.
  static std::string RealGhostscriptFolder();

  // A job for these arguments (parsed as the command line would be) with
  // the installation given; code_page for the damaged-page search.
  std::unique_ptr<ConversionJob> MakeJob(const std::vector<std::string>& arguments,
                                         const std::string& ghostscript_folder,
                                         CodePage code_page = CodePage::kUtf8);

  std::string Log() { return ReadFile(dir_ / "run.log"); }

  TempDir dir_;
  std::string original_directory_;
  PosixFileSystem files_;
  PosixProcessService processes_;
  std::ostringstream shown_;
  TerminalWindowSystem windows_{"pagelark", shown_};
  PosixEnvironment environment_;
  FileRegistry registry_{files_, dir_ / "user.reg", dir_ / "machine.reg", {}};
};

}  // namespace pagelark::testing
