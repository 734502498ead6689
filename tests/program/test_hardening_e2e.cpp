// Attacks and bad luck from outside the document, against the program as a
// process: Ghostscript's own option variables, its standard input, a gs
// planted on a relative PATH entry, a work folder another user took, inputs
// whose images would collide, files that are not regular files, settings
// behind links or out of reach, control characters for a terminal, and a
// current folder that was deleted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/program_fixture.h"
#include "tests/support/spawn.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::WriteFile;

const std::string kError = " の変換中にエラーメッセージが出力されました\n";
const std::string kInstallBox = "GPL Ghostscript(32bit/64bit) がインストールされていません";

class Hardening : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  }
  // The program with these changes to its environment, ended after 30 s.
  testing::Finished RunWith(std::vector<std::string> arguments, const Variables& changes,
                            const std::string& standard_input = "") {
    arguments.insert(arguments.begin(), {"timeout", "30", PAGELARK_PROGRAM_PATH});
    Variables environment = Environment();
    environment.insert(environment.end(), changes.begin(), changes.end());
    return testing::RunProgram(arguments, environment, standard_input);
  }
};

TEST_F(Hardening, GhostscriptsOptionVariablesCannotSwitchTheSafeModeOff) {
  testing::MakeDirs(dir_ / "gslib");
  WriteFile(dir_ / "in/escape.ps", "%!PS\n(" + dir_ / "escaped" +
                                       ") (w) file closefile\n(%pipe%touch " + dir_ / "piped" +
                                       ") (w) file closefile\nshowpage\n");
  const testing::Finished finished =
      RunWith({"-QUIET", "-DPI", "20", dir_ / "in/escape.ps"},
              {{"GS_OPTIONS", "-dNOSAFER"}, {"GS_LIB", dir_ / "gslib"}, {"GS_DEVICE", "txtwrite"}});
  EXPECT_FALSE(Exists(dir_ / "escaped"));
  EXPECT_FALSE(Exists(dir_ / "piped"));
  EXPECT_EQ(finished.exit_code, 3) << "the document's writes were refused";
}

TEST_F(Hardening, TheDocumentReadsNothingOfTheProgramsStandardInput) {
  WriteFile(dir_ / "in/reader.ps",
            "%!PS\n(%stdin) (r) file 100 string readline pop (%stderr) (w) file exch writestring\n"
            "showpage\n");
  const testing::Finished finished =
      RunWith({"-QUIET", "-DPI", "20", "-LOG", dir_ / "run.log", dir_ / "in/reader.ps"}, {},
              "the rest of a script's loop\n");
  EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::Not(::testing::HasSubstr("the rest of")))
      << ReadFile(dir_ / "run.log");
}

TEST_F(Hardening, ADocumentAimingItsPagesAtStandardOutputWritesNothingThere) {
  // "-" and "%stdout" are Ghostscript's names for its standard output, which
  // a document may choose with setpagedevice under -dSAFER too.
  for (const char* fixture : {"pages-to-stdout-dash.ps", "pages-to-stdout-device.ps"}) {
    SCOPED_TRACE(fixture);
    std::filesystem::copy_file(testing::FixturePath(fixture), dir_ / ("in/" + std::string(fixture)),
                               std::filesystem::copy_options::overwrite_existing);
    const testing::Finished finished = RunWith(
        {"-QUIET", "-DPI", "20", "-FORMAT", "bmp", dir_ / ("in/" + std::string(fixture))}, {});
    EXPECT_EQ(finished.standard_output, "");
    EXPECT_EQ(finished.exit_code, 3) << "no image was written: " << finished.standard_error;
  }
}

// A shell that holds descriptors without close-on-exec (a script's own
// "exec 9>lock") hands them to the program: none of them reaches Ghostscript.
TEST_F(Hardening, GhostscriptGetsOnlyItsOwnDescriptorsWhateverTheCallerLeftOpen) {
  const std::string gs = InstallStandIn("fake");
  const std::string input = dir_ / "in/doc.pdf";
  WriteFile(input, "#!fake-gs\ndescriptors " + std::string(dir_ / "seen") + "\npages 1\n");
  for (const std::string jobs : {"1", "4"}) {
    SCOPED_TRACE("-JOBS " + jobs);
    std::filesystem::remove(dir_ / "seen");
    const testing::Finished finished = testing::RunProgram(
        {"bash", "-c", "exec 7</dev/null 9>\"$1\" 10<&0 251</dev/null; shift; exec \"$0\" \"$@\"",
         PAGELARK_PROGRAM_PATH, dir_ / "held", "-QUIET", "-LOG", dir_ / "log", "-JOBS", jobs,
         input},
        Environment(gs + "/bin"));
    EXPECT_EQ(finished.exit_code, 0) << ReadFile(dir_ / "log");
    EXPECT_EQ(ReadFile(dir_ / "seen"), "0 1 2 3\n")
        << "standard input, output and error, and the input at 3";
  }
}

TEST_F(Hardening, AGhostscriptOnARelativePathEntryIsNeverRun) {
  // A project folder with a gs of a made-up higher version, as "bin" on PATH.
  const std::string project = InstallStandIn("project");
  testing::MakeDirs(project + "/share/ghostscript/99.0");
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  testing::StartSetup setup({PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "20", input},
                            Environment("bin::./bin:/usr/bin:/bin"));
  setup.working_directory = project;
  const int pid = testing::StartProcess(setup);
  ASSERT_GT(pid, 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Debian's Ghostscript converted both pages; the stand-in writes one.
  EXPECT_TRUE(Exists(dir_ / "in/doc_002.jpg"));
}

TEST_F(Hardening, AWorkFolderThatIsNotOursIsLeftAloneAndTheRunGoesOn) {
  testing::MakeDirs(dir_ / "tmp");
  const std::string taken = dir_ / ("tmp/pagelark-" + std::to_string(geteuid()));
  testing::MakeDirs(taken);
  chmod(taken.c_str(), 0777);  // not private: somebody else could have made it
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  const testing::Finished finished = RunWith({"-QUIET", "-DPI", "20", input},
                                             {{"XDG_RUNTIME_DIR!", ""}, {"TMPDIR", dir_ / "tmp"}});
  EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
  EXPECT_TRUE(Exists(dir_ / "in/doc_001.jpg"));
  EXPECT_THAT(finished.standard_error, ::testing::HasSubstr(taken + "/Pagelark"))
      << finished.standard_error;
  struct stat info;
  ASSERT_EQ(stat(taken.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0777u) << "never changed";
  EXPECT_EQ(ListFolder(dir_ / "tmp"), std::vector<std::string>{taken.substr(taken.rfind('/') + 1)})
      << "the run's own folder went with it";

  // No folder at all: a message naming the folders and why, not the
  // install box, and no download page.
  const testing::Finished none =
      RunWith({input}, {{"XDG_RUNTIME_DIR!", ""}, {"TMPDIR", dir_ / "no such folder"}});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_THAT(none.standard_error, ::testing::HasSubstr("作業フォルダを作成できません"))
      << none.standard_error;
  EXPECT_THAT(none.standard_error, ::testing::HasSubstr(dir_ / "no such folder"));
  EXPECT_THAT(none.standard_error, ::testing::Not(::testing::HasSubstr(kInstallBox)));
  EXPECT_THAT(none.standard_error, ::testing::Not(::testing::HasSubstr("gsdnld")));
}

TEST_F(Hardening, AFontMapThatCannotBeWrittenIsSaidSo) {
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  // Room for small files, not for the font map.
  const testing::Finished finished = testing::RunProgram(
      {"prlimit", "--fsize=100", PAGELARK_PROGRAM_PATH, "-QUIET", input}, Environment());
  EXPECT_EQ(finished.exit_code, 1);
  EXPECT_THAT(finished.standard_error, ::testing::HasSubstr("フォントマップを作業フォルダ"))
      << finished.standard_error;
  EXPECT_THAT(finished.standard_error, ::testing::Not(::testing::HasSubstr(kInstallBox)));
}

TEST_F(Hardening, AnInputWhoseImagesWouldReplaceTheBatchsOwnIsNotConverted) {
  struct Case {
    std::vector<std::string> inputs;  // under in/
    std::string output;               // "" for next to each input
    std::string refused;              // the input refused, and the earlier one
    std::string earlier;
  } cases[] = {
      {{"sample.pdf", "sample.ps"}, "", "sample.ps", "sample.pdf"},
      {{"a.pdf", "a.PDF"}, "", "a.PDF", "a.pdf"},
      {{"one/report.pdf", "two/report.pdf"}, "out", "two/report.pdf", "one/report.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    std::vector<std::string> arguments = {"-QUIET", "-DPI", "20", "-LOG", dir_ / "run.log"};
    if (!c.output.empty()) arguments.insert(arguments.end(), {"-OUTPUT", dir_ / c.output});
    for (const std::string& input : c.inputs) {
      testing::MakeDirs(std::filesystem::path(dir_ / ("in/" + input)).parent_path());
      CopySample(input.find(".ps") != std::string::npos ? "sample.ps" : "sample.pdf", input);
      arguments.push_back(dir_ / ("in/" + input));
    }
    std::remove((dir_ / "run.log").c_str());
    const testing::Finished finished = RunWith(arguments, {});
    EXPECT_EQ(finished.exit_code, 3) << c.refused;
    EXPECT_THAT(ReadFile(dir_ / "run.log"),
                ::testing::HasSubstr(
                    dir_ / ("in/" + c.refused) + kError + std::string(80, '-') + "\n" +
                    "同じ名前の画像をこのバッチで先に書いた入力があるため、変換しません: " +
                    dir_ / ("in/" + c.earlier)))
        << ReadFile(dir_ / "run.log");
  }
  // Images left by an earlier batch are replaced as always.
  EXPECT_EQ(RunWith({"-QUIET", "-DPI", "20", dir_ / "in/sample.ps"}, {}).exit_code, 0);
}

TEST_F(Hardening, FilesThatAreNotRegularFilesNeverHangTheProgram) {
  ASSERT_EQ(mkfifo((dir_ / "in/fifo.pdf").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_ / "log-fifo").c_str(), 0600), 0);
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  // A FIFO input: a block with the reason.
  testing::Finished finished =
      RunWith({"-QUIET", "-LOG", dir_ / "run.log", dir_ / "in/fifo.pdf"}, {});
  EXPECT_EQ(finished.exit_code, 3);
  EXPECT_THAT(ReadFile(dir_ / "run.log"),
              ::testing::HasSubstr("変換対象が通常のファイルではありません"));
  // A FIFO nobody reads as the log: skipped.
  finished = RunWith({"-QUIET", "-DPI", "20", "-LOG", dir_ / "log-fifo", input}, {});
  EXPECT_EQ(finished.exit_code, 0);
  // The settings file as a FIFO, as a link to a FIFO and as a link to an
  // endless device (one of the test's own, never the system's): damaged,
  // kept aside, and a fresh one made; what a link leads to is untouched.
  ASSERT_EQ(mkfifo((dir_ / "odd-fifo").c_str(), 0600), 0);
  const bool device =
      geteuid() == 0 && mknod((dir_ / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
  enum Kind { kFifo, kLinkToFifo, kLinkToDevice };
  for (Kind kind : {kFifo, kLinkToFifo, kLinkToDevice}) {
    if (kind == kLinkToDevice && !device) continue;
    std::filesystem::remove_all(dir_ / "home/.config/pagelark");
    testing::MakeDirs(dir_ / "home/.config/pagelark");
    if (kind == kFifo) {
      ASSERT_EQ(mkfifo(Hive().c_str(), 0600), 0);
    } else {
      ASSERT_EQ(
          symlink((dir_ / (kind == kLinkToFifo ? "odd-fifo" : "zero")).c_str(), Hive().c_str()), 0);
    }
    finished = RunWith({"-QUIET", "-DPI", "20", input}, {});
    EXPECT_EQ(finished.exit_code, 0) << kind;
    EXPECT_THAT(ReadFile(Hive()), ::testing::HasSubstr("\"DPI\"=dword:000000c8")) << kind;
    std::vector<std::string> kept;
    for (const std::string& name : ListFolder(dir_ / "home/.config/pagelark")) {
      if (name.rfind("settings.reg.damaged-", 0) == 0) kept.push_back(name);
    }
    EXPECT_EQ(kept.size(), 1u) << kind;
    struct stat info;
    EXPECT_EQ(lstat((dir_ / "odd-fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    if (device) {
      EXPECT_EQ(lstat((dir_ / "zero").c_str(), &info), 0);
      EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
  }
}

TEST_F(Hardening, ASettingsFileThatIsALinkIsWrittenWhereItLeads) {
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  testing::MakeDirs(dir_ / "dotfiles");
  ASSERT_EQ(symlink("../../../dotfiles/settings.reg", Hive().c_str()), 0);
  const testing::Finished finished = RunWith({}, {});
  EXPECT_EQ(finished.exit_code, 0);
  struct stat info;
  ASSERT_EQ(lstat(Hive().c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "still a link";
  EXPECT_THAT(ReadFile(dir_ / "dotfiles/settings.reg"), ::testing::HasSubstr("\"OUTPUT\"=\"-\""));
}

TEST_F(Hardening, ASettingsFileNobodyMayReadIsLeftAlone) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  WriteFile(Hive(), "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n");
  chmod(Hive().c_str(), 0);
  const testing::Finished finished = RunWith({"-QUIET", CopySample("sample.pdf", "doc.pdf")}, {});
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_THAT(finished.standard_error, ::testing::HasSubstr("設定を読めないため"));
  EXPECT_EQ(ListFolder(dir_ / "home/.config/pagelark").size(), 2u) << "not kept aside";
  chmod(Hive().c_str(), 0600);
}

TEST_F(Hardening, WhatADocumentWritesIsShownNotObeyedOnATerminal) {
  WriteFile(dir_ / "in/loud.ps",
            "%!PS\n(%stderr) (w) file dup (\\033]0;owned\\007\\033[31mred\\233x\\n) writestring "
            "closefile\nshowpage\n");
  // On a terminal (script gives the program one).
  const std::string command = "'" + std::string(PAGELARK_PROGRAM_PATH) + "' -DPI 20 -LOG '" +
                              dir_ / "run.log" + "' '" + dir_ / "in/loud.ps" + "'";
  const testing::Finished finished =
      testing::RunProgram({"script", "-qec", command, "/dev/null"}, Environment());
  EXPECT_THAT(finished.standard_output, ::testing::HasSubstr("\\x1b]0;owned\\x07\\x1b[31mred"))
      << finished.standard_output;
  EXPECT_THAT(finished.standard_output, ::testing::Not(::testing::HasSubstr("\033]0;")));
  // The log keeps Ghostscript's exact bytes.
  EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::HasSubstr("\033]0;owned\007\033[31mred"));
}

TEST_F(Hardening, WithoutACurrentFolderRelativeNamesAreRefused) {
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  auto run_in_deleted = [&](const std::string& arguments) {
    return testing::RunProgram(
        {"sh", "-c",
         "mkdir \"$1/gone\" && cd \"$1/gone\" && rmdir \"$1/gone\" && exec \"$0\" " + arguments,
         PAGELARK_PROGRAM_PATH, dir_.path(), input},
        Environment());
  };
  testing::Finished finished = run_in_deleted("-QUIET -OUTPUT out \"$2\"");
  EXPECT_EQ(finished.exit_code, 2);
  EXPECT_THAT(finished.standard_error, ::testing::HasSubstr("現在のフォルダがありません"))
      << finished.standard_error;
  EXPECT_FALSE(Exists("/out"));
  finished = run_in_deleted("-QUIET -LOG \"$1/run.log\" doc.pdf");
  EXPECT_EQ(finished.exit_code, 3);
  EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::HasSubstr("現在のフォルダがありません"));
  // Absolute names need no current folder.
  finished = run_in_deleted("-QUIET -DPI 20 \"$2\"");
  EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
}

}  // namespace
}  // namespace pagelark
