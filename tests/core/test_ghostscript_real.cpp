// The built Ghostscript command run by the real Ghostscript on real files,
// as the batch runs it: the input opened by us and inherited, the pages
// written into a staging folder and put in place from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ghostscript_command.h"
#include "core/image_check.h"
#include "core/runner.h"
#include "core/staging.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_process.h"
#include "tests/support/recording_ui.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::TempDir;

class RealGhostscript : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string gs = testing::FindOnPath("gs");
    if (gs.empty()) GTEST_SKIP() << "Ghostscript is not installed";
    folders_.program = gs;
    folders_.work = dir_ / "work";
    folders_.fonts = "/usr/share/fonts";
    testing::MakeDirs(folders_.work);
    original_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    // GoogleTest calls TearDown after a skip in SetUp too; original_cwd_ is then still empty,
    // because it is set only once gs has been found.
    if (!original_cwd_.empty()) std::filesystem::current_path(original_cwd_);
  }

  // Runs the command built for input; whether Ghostscript ended with 0.
  bool Convert(const ConversionOptions& options, const std::string& input) {
    const PathContext paths{PathStyle::Posix, dir_.path()};
    Result<std::unique_ptr<InheritedFile>> opened = processes_.OpenForChild(input);
    EXPECT_TRUE(opened.ok()) << opened.reason();
    if (!opened.ok()) return false;
    const auto command =
        BuildGhostscriptCommand(options, folders_, input, (*opened)->child_name(), paths);
    EXPECT_TRUE(command.ok()) << command.reason();
    if (!command.ok()) return false;
    Result<std::unique_ptr<HeldFolder>> output = files_.HoldFolder(command->output_folder);
    EXPECT_TRUE(output.ok()) << output.reason();
    if (!output.ok()) return false;
    Result<StagingFolder> staging = StagingFolder::Make(files_, std::move(output).value());
    EXPECT_TRUE(staging.ok()) << staging.reason();
    if (!staging.ok()) return false;
    const CaptureResult capture =
        RunAndCapture({command->arguments, command->environment, command->unset_prefixes,
                       &staging->folder(), opened->get()},
                      {processes_, boxes_});
    last_error_ = capture.text.str();
    PublishPages(files_, *staging, *command, options.Format, PathStyle::Posix);
    return capture.succeeded();
  }

  // copy_file throws if the target exists already, so a caller that may repeat a name has to look
  // first.
  void CopySample(const std::string& sample, const std::string& to) {
    std::filesystem::copy_file(testing::SamplePath(sample), to);
  }

  TempDir dir_;
  PosixFileSystem files_;
  PosixProcessService processes_;
  testing::RecordingMessageBoxes boxes_;
  GhostscriptFolders folders_;
  std::filesystem::path original_cwd_;
  std::string last_error_;
};

TEST_F(RealGhostscript, EveryPageOfPdfAndPostScriptInEachFormat) {
  struct Format {
    int code;
    // Code 0 lies outside 1 to 4 and is expected to give JPEG files, as code 2 does.
    const char* extension;
  } formats[] = {{1, ".bmp"}, {2, ".jpg"}, {3, ".png"}, {4, ".tiff"}, {0, ".jpg"}};
  for (const char* sample : {"sample.pdf", "sample.ps"}) {
    for (const Format& format : formats) {
      // The index comes from the element's address, so the loop must take each format by
      // reference; a copy would not lie in the array.
      SCOPED_TRACE(::testing::Message() << "formats[" << (&format - &formats[0]) << "]");
      // Code and sample are both in the folder's name, as in "out-1sample.pdf", so each listing
      // shows the files of one run only.
      const std::string folder = dir_ / ("out-" + std::to_string(format.code) + sample);
      testing::MakeDirs(folder);
      ConversionOptions options;
      options.Format = format.code;
      options.Dpi = 30;
      options.Output = folder;
      ASSERT_TRUE(Convert(options, testing::SamplePath(sample))) << last_error_;
      // Six characters are the length of "sample"; a sample with a longer or shorter name needs
      // another way to its base name.
      const std::string base = std::string(sample).substr(0, 6);
      EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{base + "_001" + format.extension,
                                                              base + "_002" + format.extension}))
          << sample << " format " << format.code;
    }
  }
}

// Output is left unset, so the images land beside the input and the listing holds the PDF too.
// Only the last extension is dropped: "my.sample.v2.pdf" gives the base "my.sample.v2". The "%d"
// and "%s" in the folder's name must come through as they are, not be filled in as page numbers.
TEST_F(RealGhostscript, NamesWithDotsPercentAndBlanksLandWhereTheySay) {
  const std::string folder = dir_ / "100%d out %s dir";
  testing::MakeDirs(folder);
  CopySample("sample.pdf", folder + "/my.sample.v2.pdf");
  ConversionOptions options;
  options.Format = 3;
  options.Dpi = 20;
  ASSERT_TRUE(Convert(options, folder + "/my.sample.v2.pdf")) << last_error_;
  EXPECT_EQ(ListFolder(folder),
            (std::vector<std::string>{"my.sample.v2.pdf", "my.sample.v2_001.png",
                                      "my.sample.v2_002.png"}));
}

// Names that Ghostscript would read as switches, argument files, pipes or
// other devices, or drop as not UTF-8. Ghostscript never sees them: each
// run writes its images where the names say, and nothing is ever run or
// written anywhere else.
TEST_F(RealGhostscript, HostileNamesNeverRunAnythingOrWriteElsewhere) {
  // The two "touch hit" forms would leave a file "hit" in the current folder if a shell ran them.
  // "@x.pdf" would make Ghostscript read its arguments from x.pdf. A lone \xe9 before a dot and
  // the byte \xff are not valid UTF-8.
  struct Case {
    const char* input;   // in the test folder
    const char* output;  // "-", or a folder under "o/"
  } cases[] = {
      {"-x.pdf", "-"},
      {"@x.pdf", "-"},
      {"-dNOSAFER.pdf", "-"},
      {"%stdout", "-"},
      {"%pipe%touch hit", "-"},
      {"|touch hit", "-"},
      {"caf\xe9.pdf", "-"},
      {"plain.pdf", "|touch hit"},
      {"plain.pdf", "%pipe%touch hit"},
      {"plain.pdf", "%d x"},
      {"plain.pdf", "\xff"},
      {"plain.pdf", "-"},
  };
  CopySample("sample.pdf", dir_ / "plain.pdf");
  // An argument file that would switch the safe mode off if it were read.
  testing::WriteFile(dir_ / "x.pdf", "-dNOSAFER\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    // plain.pdf serves several cases and is there already; copying it again would throw.
    if (!Exists(dir_ / c.input)) CopySample("sample.pdf", dir_ / c.input);
    ConversionOptions options;
    options.Format = 3;
    options.Dpi = 20;
    // With "-" no output folder is set, and the images are expected beside the input, in the test
    // folder itself.
    std::string folder = dir_.path();
    if (std::string(c.output) != "-") {
      folder = options.Output = dir_ / (std::string("o/") + c.output);
      testing::MakeDirs(folder);
    }
    // The test folder fills up from case to case with inputs, images and "o", so the check is for
    // the earlier listing plus exactly two names. It has to be taken after the input is copied and
    // the output folder made, or those would count as new.
    const std::vector<std::string> before = ListFolder(folder);
    EXPECT_TRUE(Convert(options, c.input)) << c.input << " into " << c.output << last_error_;
    // stem() drops only a last extension: "-x.pdf" gives "-x", while "|touch hit" has none and
    // stays whole.
    const std::string base = std::filesystem::path(c.input).stem().string();
    std::vector<std::string> with_images = before;
    with_images.push_back(base + "_001.png");
    with_images.push_back(base + "_002.png");
    // The new names may belong between older ones, and the comparison goes by order.
    std::sort(with_images.begin(), with_images.end());
    EXPECT_EQ(ListFolder(folder), with_images) << c.input << " into " << c.output;
    EXPECT_FALSE(Exists(dir_ / "hit")) << c.input << " into " << c.output;
  }
  EXPECT_EQ(testing::ReadFile(dir_ / "x.pdf"), "-dNOSAFER\n");
}

// Every format's real images read as whole; cut anywhere, they do not.
TEST_F(RealGhostscript, ImagesCutOffAreToldFromWholeOnes) {
  for (int format : {1, 2, 3, 4}) {
    const std::string folder = dir_ / ("check-" + std::to_string(format));
    testing::MakeDirs(folder);
    ConversionOptions options;
    options.Format = format;
    options.Dpi = 40;
    options.Output = folder;
    ASSERT_TRUE(Convert(options, testing::SamplePath("sample.pdf"))) << last_error_;
    const std::string image = testing::ReadFile(folder + "/" + ListFolder(folder).front());
    auto complete = [&](const std::string& bytes) {
      return ImageLooksComplete(
          format, bytes.size(), [&](std::uint64_t offset, std::size_t length) {
            // substr throws when the offset is past the end, so such a read gives an empty string,
            // like a read beyond the end of a file. A length that reaches too far is cut to what
            // is there.
            return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
          });
    };
    EXPECT_TRUE(complete(image)) << format;
    // For an image of 9000 bytes the cuts keep 0, 7, 3000 and 8999 bytes; the last shows that one
    // missing byte is enough.
    for (std::size_t keep : {std::size_t{0}, std::size_t{7}, image.size() / 3, image.size() - 1}) {
      EXPECT_FALSE(complete(image.substr(0, keep))) << "format " << format << " cut at " << keep;
    }
  }
}

}  // namespace
}  // namespace pagelark
