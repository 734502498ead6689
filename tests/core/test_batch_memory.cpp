// The batch on services held in memory: no process runs and no file is
// touched, so the cases a disk or a Ghostscript cannot give on demand can be
// given (a log that cannot be written, a child ended by a signal).
#include <gtest/gtest.h>

#include <string>

#include "core/conversion_job.h"
#include "core/report.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scripted_processes.h"

namespace pagelark {
namespace {

using testing::MemoryFileSystem;
using testing::RecordingDisplay;
using testing::RecordingMessageBoxes;
using testing::ScriptedProcesses;
using testing::ScriptedRun;

const std::string kJpeg = std::string("\xFF\xD8", 2) + "image" + std::string("\xFF\xD9", 2);
const std::string kWarning = " の変換中に警告メッセージが出力されました\n";
const std::string kError = " の変換中にエラーメッセージが出力されました\n";

// The header begins with a space and ends with a line feed, so path and header share one line. The
// body has to bring its own line feed before the equals line.
std::string Block(const std::string& path, const std::string& header, const std::string& body) {
  return path + header + std::string(kHyphenLine) + body + std::string(kEqualsLine);
}

class MemoryBatch : public ::testing::Test {
 protected:
  MemoryBatch() {
    files_.folders.insert("/in");
    // Each "run" writes the pages its input names: "pages N", or "cut" for
    // one whole page and a second cut off.
    processes_.script = [this](const SpawnRequest& request) {
      // The child's name for its input is the key here, so it has to equal the path the case gave
      // to Put.
      const std::string content = files_.files[request.input->child_name()];
      // Pages go where Ghostscript writes them: its current folder.
      const std::string staged = request.working_folder->path() + "/p_00";
      ScriptedRun run;
      if (content.rfind("pages ", 0) == 0) {
        // One digit follows the two zeros of the staged name: "pages 2" gives p_001.jpg and
        // p_002.jpg. A count of 10 would give p_0010.jpg, so keep N below 10.
        for (int page = 1; page <= std::stoi(content.substr(6)); ++page) {
          files_.Put(staged + std::to_string(page) + ".jpg", kJpeg);
        }
      } else if (content == "cut") {
        files_.Put(staged + "1.jpg", kJpeg);
        // Four of the nine bytes: the start marker FF D8 and "im", without the end marker FF D9
        // that closes a whole JPEG.
        files_.Put(staged + "2.jpg", kJpeg.substr(0, 4));
      } else if (content == "killed") {
        run.signal = 9;
      } else {
        // Other content is a run that fails with its input as the error text, so "broken\n" comes
        // back as the body of the error block.
        run.exit_code = 1;
        run.error_text = content;
      }
      return run;
    };
  }

  BatchResult Convert(const std::vector<std::string>& arguments) {
    ConversionJob job;
    ParseCommandLine(job.Options, arguments, {PathStyle::Posix, "/in"});
    // TMPDIR is the name of a variable each run is to get; the first case checks that its value is
    // "tmp".
    job.Folders = {"/gs/bin/gs", "/work", "/fonts", {"TMPDIR"}};
    return ConvertAll(job,
                      {files_,
                       processes_,
                       boxes_,
                       {PathStyle::Posix, "/in"},
                       CodePage::kUtf8,
                       "the command line"},
                      display_);
  }

  MemoryFileSystem files_;
  ScriptedProcesses processes_;
  RecordingMessageBoxes boxes_;
  RecordingDisplay display_;
};

// Five inputs with five outcomes: a.pdf is clean and has no block, the other four have one each in
// argument order.
TEST_F(MemoryBatch, EachOutcomeGivesItsBlockAndTheLogGetsTheShownReport) {
  files_.Put("/in/a.pdf", "pages 2");
  files_.Put("/in/b.pdf", "Error: /undefined\n");
  files_.Put("/in/c.pdf", "cut");
  files_.Put("/in/d.pdf", "killed");
  const BatchResult batch = Convert({"-LOG", "/in/run.log", "/in/a.pdf", "/in/b.pdf",
                                     "/in/missing.pdf", "/in/c.pdf", "/in/d.pdf"});
  EXPECT_FALSE(batch.succeeded);
  // The second page of c.pdf was staged as p_002.jpg, but its message names the final path,
  // /in/c_002.jpg.
  const std::string report =
      WithCrLf(Block("/in/b.pdf", kError, "Error: /undefined\n") +
               Block("/in/missing.pdf", kError, "変換対象のファイルが存在しません\n") +
               Block("/in/c.pdf", kError,
                     "画像ファイルを最後まで書き込めませんでした (ディスクの空きを確かめてく"
                     "ださい): /in/c_002.jpg\n") +
               // Ended by a signal without a word: still told.
               Block("/in/d.pdf", kError, "Ghostscript がシグナルで終了しました: シグナル 9\n"));
  EXPECT_EQ(batch.report, report);
  EXPECT_EQ(display_.reports, std::vector<std::string>{report});
  EXPECT_EQ(files_.files["/in/run.log"], "the command line\r\n" + report);
  // One run per input that exists, in order, each with its own arguments.
  ASSERT_EQ(processes_.started.size(), 4u);
  EXPECT_EQ(processes_.started[0].arguments.back(), "-f/in/a.pdf");
  // missing.pdf starts no run, so d.pdf, the fifth input, is the fourth run, at index 3.
  EXPECT_EQ(processes_.started[3].arguments.back(), "-f/in/d.pdf");
  EXPECT_EQ(processes_.started[0].environment,
            (std::vector<std::pair<std::string, std::string>>{{"TMPDIR", "tmp"}}));
  // Whole pages under their final names, nothing of the cut one, and no
  // staging folder left.
  EXPECT_EQ(files_.files.count("/in/a_001.jpg") + files_.files.count("/in/a_002.jpg"), 2u);
  EXPECT_EQ(files_.files.count("/in/c_001.jpg"), 1u);
  EXPECT_EQ(files_.files.count("/in/c_002.jpg"), 0u);
  EXPECT_EQ(files_.ListFolder("/in"),
            (std::vector<std::string>{"a.pdf", "a_001.jpg", "a_002.jpg", "b.pdf", "c.pdf",
                                      "c_001.jpg", "d.pdf", "run.log"}));
  EXPECT_TRUE(boxes_.shown.empty());
}

// The batch fails because of b.pdf, and the log adds no block of its own. Under -QUIET the report
// keeps plain line feeds, so the expected block does not go through WithCrLf.
TEST_F(MemoryBatch, ALogThatCannotBeWrittenChangesNothingElse) {
  files_.Put("/in/a.pdf", "pages 1");
  files_.Put("/in/b.pdf", "broken\n");
  files_.failing.insert("/in/run.log");
  const BatchResult batch = Convert({"-QUIET", "-LOG", "/in/run.log", "/in/a.pdf", "/in/b.pdf"});
  EXPECT_FALSE(batch.succeeded);
  EXPECT_EQ(batch.report, Block("/in/b.pdf", kError, "broken\n"));
  EXPECT_EQ(files_.files.count("/in/run.log"), 0u);
  EXPECT_TRUE(boxes_.shown.empty()) << "a log that fails is skipped without a word";
}

// First an output folder that fails, then an input that exists but cannot be opened. In the second
// batch c.pdf shows that the inputs after a failed one still run.
TEST_F(MemoryBatch, WhatCannotBeOpenedOrWrittenFailsThatInputWithTheReasonAndRunsNothing) {
  files_.Put("/in/a.pdf", "pages 1");
  files_.Put("/in/b.pdf", "pages 1");
  files_.Put("/in/c.pdf", "pages 1");
  files_.failing.insert("/out/new");
  processes_.unopenable = {"/in/b.pdf"};
  BatchResult batch = Convert({"-QUIET", "-OUTPUT", "/out/new", "/in/a.pdf"});
  EXPECT_FALSE(batch.succeeded);
  EXPECT_EQ(batch.report, Block("/in/a.pdf", kError,
                                "出力先のフォルダに書き込めません: open: /out/new: No such "
                                "folder\n"));
  batch = Convert({"-QUIET", "/in/b.pdf", "/in/c.pdf"});
  EXPECT_FALSE(batch.succeeded);
  EXPECT_EQ(batch.report, Block("/in/b.pdf", kError,
                                "変換対象のファイルを開けません: /in/b.pdf: Permission denied\n"));
  // The list holds the runs of both batches, so a count of one also proves that a.pdf started
  // none.
  ASSERT_EQ(processes_.started.size(), 1u) << "only c.pdf ran";
  EXPECT_EQ(processes_.inputs[0], "/in/c.pdf");
}

// The request is there before the batch begins, so missing.pdf gets the interruption message too,
// not the one for a missing file. Without -QUIET a report would normally be shown, so the empty
// display comes from the request.
TEST_F(MemoryBatch, ARequestToEndStartsNothingAndTheLogSaysWhatWasNotDone) {
  files_.Put("/in/a.pdf", "pages 1");
  processes_.termination_requested = true;
  const BatchResult batch = Convert({"-LOG", "/in/run.log", "/in/a.pdf", "/in/missing.pdf"});
  EXPECT_TRUE(batch.interrupted);
  EXPECT_FALSE(batch.succeeded);
  EXPECT_TRUE(processes_.started.empty());
  EXPECT_TRUE(display_.reports.empty()) << "no window waits on a program asked to end";
  const std::string report = WithCrLf(Block("/in/a.pdf", kError, "変換を中断しました\n") +
                                      Block("/in/missing.pdf", kError, "変換を中断しました\n"));
  EXPECT_EQ(batch.report, report);
  EXPECT_EQ(files_.files["/in/run.log"], "the command line\r\n" + report);
}

}  // namespace
}  // namespace pagelark
