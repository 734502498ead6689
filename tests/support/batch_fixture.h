// A batch set up on real files in a temporary folder, on the test host's
// services, with a display that records what the batch shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/conversion_job.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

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
  // the installation given; the work folder is dir_/work.
  ConversionJob MakeJob(const std::vector<std::string>& arguments,
                        const std::string& ghostscript_folder);
  // Runs the batch of the job made last on the display display_, with the
  // arguments' shell-quoted form as the log's command line.
  BatchResult Convert(const ConversionJob& job, CodePage code_page = CodePage::kUtf8);
  // The command line the log of the job made last begins with.
  const std::string& CommandLine() const { return command_line_; }

  std::string Log() { return ReadFile(dir_ / "run.log"); }

  TempDir dir_;
  std::string original_directory_;
  TestHost host_{dir_.path()};
  RecordingDisplay display_;
  // What the batch is told of the memory available; empty: nothing.
  std::function<std::uint64_t()> available_memory_;

 private:
  std::string command_line_;
};

}  // namespace pagelark::testing
