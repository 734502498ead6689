#include "tests/support/batch_fixture.h"

#include <filesystem>

#include "base/shell_quote.h"
#include "tests/support/spawn.h"

namespace pagelark::testing {

BatchFixture::BatchFixture() : original_directory_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir_.path());
}

BatchFixture::~BatchFixture() { std::filesystem::current_path(original_directory_); }

std::string BatchFixture::InstallStandIn() {
  const std::string folder = dir_ / "fake-gs";
  MakeDirs(folder + "/bin");
  std::filesystem::copy_file(FAKE_GHOSTSCRIPT_PATH, folder + "/bin/gs");
  std::filesystem::permissions(folder + "/bin/gs", std::filesystem::perms::owner_all);
  return folder;
}

std::string BatchFixture::RealGhostscriptFolder() {
  const std::string gs = FindOnPath("gs");
  if (gs.empty()) return "";
  return std::filesystem::path(gs).parent_path().parent_path().string();
}

std::unique_ptr<ConversionJob> BatchFixture::MakeJob(const std::vector<std::string>& arguments,
                                                     const std::string& ghostscript_folder,
                                                     CodePage code_page) {
  const PathContext paths{PathStyle::Posix, dir_.path()};
  auto job = std::make_unique<ConversionJob>(JobServices{files_, processes_, windows_, registry_,
                                                         environment_, paths, code_page,
                                                         ShellJoin(arguments)});
  ParseCommandLine(job->Options, arguments, paths);
  EXPECT_FALSE(job->Options.ParseError);
  job->GhostscriptFolder = ghostscript_folder;
  job->WorkFolder = dir_ / "work";
  job->FontsFolder = "/usr/share/fonts";
  MakeDirs(*job->WorkFolder);
  return job;
}

}  // namespace pagelark::testing
