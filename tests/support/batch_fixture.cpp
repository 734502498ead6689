#include "tests/support/batch_fixture.h"

#include <filesystem>

#include "base/shell_quote.h"
#include "tests/support/spawn.h"
#include "tests/support/standin.h"

namespace pagelark::testing {

BatchFixture::BatchFixture() : original_directory_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir_.path());
}

BatchFixture::~BatchFixture() { std::filesystem::current_path(original_directory_); }

std::string BatchFixture::InstallStandIn() { return testing::InstallStandIn(dir_ / "fake-gs"); }

std::string BatchFixture::RealGhostscriptFolder() {
  const std::string gs = FindOnPath("gs");
  if (gs.empty()) return "";
  return std::filesystem::path(gs).parent_path().parent_path().string();
}

ConversionJob BatchFixture::MakeJob(const std::vector<std::string>& arguments,
                                    const std::string& ghostscript_folder) {
  ConversionJob job;
  ParseCommandLine(job.Options, arguments, {PathStyle::Posix, dir_.path()});
  EXPECT_FALSE(job.Options.ParseError);
  job.Folders = {host_.places.GhostscriptProgram(ghostscript_folder),
                 dir_ / "work",
                 "/usr/share/fonts",
                 {"TMPDIR"}};
  MakeDirs(dir_ / "work");
  command_line_ = ShellJoin(arguments);
  return job;
}

BatchResult BatchFixture::Convert(const ConversionJob& job, CodePage code_page) {
  BatchServices services = host_.Batch(dir_.path(), code_page, command_line_);
  services.available_memory = available_memory_;
  return ConvertAll(job, services, display_);
}

}  // namespace pagelark::testing
