// pagelark.exe under Wine, on what the runs see and leave: pages reach their
// names whole through the run's staging folder, whatever is planted there
// is replaced, Ghostscript's option variables, standard input and output
// stay out, a request to end the program ends the batch and leaves
// nothing, and a killed program takes its Ghostscript with it and leaves a
// staging folder the next run takes away; same-named inputs and runs at
// once.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/program/win32/program_wine_fixture.h"

namespace pagelark::testing::win32 {
namespace {

constexpr const wchar_t* kStagingPrefix = L".pagelark-";
// The hidden window through which the batch hears that it should end.
constexpr const wchar_t* kWatchWindowClass = L"PagelarkTerminationWatch";

std::wstring WorkFolder() {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp) + L"Pagelark";
}

bool IsWholeJpeg(const std::string& bytes) {
  return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
         bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

// The records the stand-in appended, one per run, in the order written.
std::vector<std::string> Records(const std::string& text) {
  std::vector<std::string> records(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line == "--") {
      records.emplace_back();
    } else {
      records.back() += line + "\n";
    }
  }
  records.pop_back();
  return records;
}

std::string LineStarting(const std::string& record, const std::string& prefix) {
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "";
}

class StagingUnderWine : public ProgramUnderWine {
 protected:
  HANDLE StartWith(const std::vector<std::wstring>& arguments,
                   const std::vector<std::pair<std::wstring, std::wstring>>& environment = {},
                   const std::wstring& input_file = L"") {
    std::vector<std::wstring> line = {ProgramPath()};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return StartProgram(line, environment, dir_ / L"output.txt", dir_ / L"in", input_file);
  }
};

TEST_F(StagingUnderWine, PagesReachTheirNamesWholeAndTheStagingFolderGoes) {
  const std::wstring record = dir_ / L"record.txt";
  Input(L"a.pdf", "record " + Utf8(record) + "\npages 3");
  const Ran ran = Run({L"-quiet", L"-format", L"png", L"a.pdf"});
  EXPECT_EQ(ran.exit_code, 0u) << ran.output;
  for (const wchar_t* page : {L"a_001.png", L"a_002.png", L"a_003.png"}) {
    EXPECT_EQ(ReadFile(In(page)).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << Utf8(page);
  }
  // Ghostscript wrote them in a folder of the run's own inside the output
  // folder, under plain names, and that folder is gone.
  const std::string folder = LineStarting(ReadFile(record), "cwd=");
  EXPECT_EQ(folder.rfind(Utf8(In(kStagingPrefix)), 0), 0u) << folder;
  EXPECT_EQ(LineStarting(ReadFile(record), "-sOutputFile="), "p_%03d.png");
  EXPECT_TRUE(NamesStartingWith(dir_ / L"in", kStagingPrefix).empty());
}

TEST_F(StagingUnderWine, WhatIsPlantedAtAnImageNameIsReplacedNeverWrittenThrough) {
  Input(L"a.pdf", "pages 2");
  WriteFile(In(L"a_001.jpg"), "an earlier image");
  WriteFile(dir_ / L"victim.txt", "the victim's own file");
  ASSERT_TRUE(PlantLink(In(L"a_002.jpg"), dir_ / L"victim.txt", false));
  EXPECT_EQ(Run({L"-quiet", L"a.pdf"}).exit_code, 0u);
  EXPECT_TRUE(IsWholeJpeg(ReadFile(In(L"a_001.jpg"))));
  EXPECT_TRUE(IsWholeJpeg(ReadFile(In(L"a_002.jpg"))));
  EXPECT_EQ(ReadFile(dir_ / L"victim.txt"), "the victim's own file");
}

TEST_F(StagingUnderWine, APageCutOffKeepsTheEarlierImageAndFails) {
  Input(L"a.pdf", "pages 1\ncut-page 2");
  WriteFile(In(L"a_002.jpg"), "the earlier second page");
  const Ran ran = Run({L"-quiet", L"-log", L"run.log", L"a.pdf"});
  EXPECT_EQ(ran.exit_code, 3u);
  EXPECT_TRUE(IsWholeJpeg(ReadFile(In(L"a_001.jpg"))));
  EXPECT_EQ(ReadFile(In(L"a_002.jpg")), "the earlier second page");
  EXPECT_NE(ReadFile(In(L"run.log")).find(Utf8(In(L"a_002.jpg"))), std::string::npos);
  EXPECT_TRUE(NamesStartingWith(dir_ / L"in", kStagingPrefix).empty());
}

// GS_OPTIONS=-dNOSAFER would switch Ghostscript's safe mode off; Windows
// compares variable names without regard to case, and so does Ghostscript's
// getenv there. Its standard input and output are NUL, not the program's:
// what a document prints reaches neither the log nor the caller.
TEST_F(StagingUnderWine, GhostscriptGetsNoOptionVariablesAndNoStandardInputOrOutput) {
  const std::wstring record = dir_ / L"record.txt";
  Input(L"a.pdf",
        "record " + Utf8(record) + "\nstdin-to-stderr\nstdout a document's own text\\n\npages 1");
  WriteFile(dir_ / L"stdin.txt", "the caller's own input\n");
  HANDLE process =
      StartWith({L"-quiet", L"-log", L"run.log", L"a.pdf"},
                {{L"GS_OPTIONS", L"-dNOSAFER"}, {L"gs_lib", L"C:\\mine"}, {L"GSVIEW", L"kept"}},
                dir_ / L"stdin.txt");
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(Finish(process), 0u);
  const std::string seen = ReadFile(record);
  EXPECT_EQ(seen.find("GS_OPTIONS"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("gs_lib"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nGSVIEW=kept\n"), std::string::npos) << seen;
  // Nothing read, nothing reported: the log holds the command line alone.
  EXPECT_EQ(ReadFile(In(L"run.log")), "-quiet -log run.log a.pdf\r\n");
  EXPECT_EQ(ReadFile(dir_ / L"output.txt"), "");
}

// What taskkill without /F sends, and what the session's end sends: the
// runs are ended, nothing of them is published, no log record is written,
// and the staging and work folders go before the program ends.
TEST_F(StagingUnderWine, ARequestToEndEndsTheBatchAndLeavesNothing) {
  struct Case {
    const char* name;
    void (*request)(HWND watch);
  } cases[] = {
      {"taskkill",
       [](HWND watch) {
         DWORD process_id = 0;
         GetWindowThreadProcessId(watch, &process_id);
         RunProgram({L"C:\\windows\\system32\\taskkill.exe", L"/pid", std::to_wstring(process_id)});
       }},
      {"the session's end",
       [](HWND watch) {
         DWORD_PTR answer = 0;
         SendMessageTimeoutW(watch, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000, &answer);
         EXPECT_EQ(answer, 1u) << "the session's end was refused";
         // Returns once the program has cleaned up: it may be ended after that.
         SendMessageTimeoutW(watch, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 20000, &answer);
         EXPECT_FALSE(Exists(WorkFolder())) << "the session ended before the cleanup";
       }},
  };
  for (const Case& c : cases) {
    const std::wstring started = dir_ / L"started.txt";
    DeleteFileW(started.c_str());
    for (const wchar_t* name : {L"a.pdf", L"b.pdf"}) {
      Input(name, "record " + Utf8(started) + "\nsleep 20000\npages 1");
    }
    HANDLE process =
        StartWith({L"-quiet", L"-jobs", L"2", L"-log", L"run.log", L"a.pdf", L"b.pdf"});
    ASSERT_NE(process, nullptr) << c.name;
    ASSERT_TRUE(WaitForFile(started)) << c.name;
    Sleep(200);  // both runs under way
    std::vector<HANDLE> ghostscripts = ChildProcesses(GetProcessId(process), L"gswin32c.exe");
    EXPECT_FALSE(ghostscripts.empty()) << c.name;
    HWND watch = WaitForWindowOfClass(GetProcessId(process), kWatchWindowClass);
    ASSERT_NE(watch, nullptr) << c.name;
    c.request(watch);
    EXPECT_EQ(Finish(process, 10000), 3u) << c.name;
    for (HANDLE ghostscript : ghostscripts) {
      EXPECT_EQ(WaitForSingleObject(ghostscript, 0), WAIT_OBJECT_0) << c.name << ": still running";
      CloseHandle(ghostscript);
    }
    EXPECT_TRUE(NamesStartingWith(dir_ / L"in", kStagingPrefix).empty()) << c.name;
    EXPECT_FALSE(Exists(In(L"a_001.jpg"))) << c.name;
    // The log says what was not done: both inputs were ended.
    const std::string log = FromSystem(ReadFile(In(L"run.log")));
    std::size_t ended = 0;
    for (std::size_t at = 0; (at = log.find("変換を中断しました", at)) != std::string::npos; ++at) {
      ++ended;
    }
    EXPECT_EQ(ended, 2u) << c.name << "\n" << log;
    DeleteFileW(In(L"run.log").c_str());
    EXPECT_FALSE(Exists(WorkFolder())) << c.name;
  }
}

// Ended from outside with nothing it could answer (TerminateProcess, as
// taskkill /F does), the program cannot end its Ghostscript itself: the job
// it put it in does. The staging folder it leaves goes with the next run
// into that folder.
TEST_F(StagingUnderWine, AKilledProgramTakesItsGhostscriptWithIt) {
  const std::wstring started = dir_ / L"started.txt";
  Input(L"a.pdf", "record " + Utf8(started) + "\nsleep 20000\npages 1");
  HANDLE process = StartWith({L"-quiet", L"a.pdf"});
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(WaitForFile(started));
  std::vector<HANDLE> ghostscripts = ChildProcesses(GetProcessId(process), L"gswin32c.exe");
  ASSERT_EQ(ghostscripts.size(), 1u);
  TerminateProcess(process, 9);
  Finish(process);
  EXPECT_EQ(WaitForSingleObject(ghostscripts[0], 5000), WAIT_OBJECT_0) << "left running";
  CloseHandle(ghostscripts[0]);
  ASSERT_EQ(NamesStartingWith(dir_ / L"in", kStagingPrefix).size(), 1u);

  Input(L"b.pdf", "pages 1");
  EXPECT_EQ(Run({L"-quiet", L"b.pdf"}).exit_code, 0u);
  EXPECT_TRUE(NamesStartingWith(dir_ / L"in", kStagingPrefix).empty());
}

// Two inputs whose images would have the same names: the second is not
// converted, its block names the first, and the batch fails. On Windows a
// name differing only in case is the same name.
TEST_F(StagingUnderWine, SameNamedInputsAreNotConvertedTwice) {
  MakeDirs(In(L"one"));
  MakeDirs(In(L"two"));
  WriteFile(In(L"one\\r.pdf"), "#!fake-gs\nstderr first\\n\npages 1\n");
  WriteFile(In(L"two\\R.ps"), "#!fake-gs\nstderr second\\n\npages 1\n");
  const Ran ran =
      Run({L"-quiet", L"-output", dir_ / L"out", L"-log", L"run.log", L"one\\r.pdf", L"two\\R.ps"});
  EXPECT_EQ(ran.exit_code, 3u);
  const std::string log = FromSystem(ReadFile(In(L"run.log")));
  EXPECT_NE(log.find("first"), std::string::npos) << log;
  EXPECT_EQ(log.find("second"), std::string::npos) << "the second input ran: " << log;
  EXPECT_NE(log.find("one\\r.pdf"), std::string::npos) << log;
  EXPECT_EQ(ListFolder(dir_ / L"out"), std::vector<std::wstring>{L"r_001.jpg"});
}

// Up to one run per processor at once: runs overlap, and the report and
// the log are what one run after another gives.
TEST_F(StagingUnderWine, RunsAtOnceGiveTheSerialLog) {
  const std::wstring record = dir_ / L"record.txt";
  for (const wchar_t* name : {L"a.pdf", L"b.pdf", L"c.pdf"}) {
    Input(name, "record " + Utf8(record) + "\nsleep 600\nrecord " + Utf8(record) +
                    "\nstderr Warning: " + Utf8(name) + "\\n\npages 1");
  }
  Input(L"bad.pdf", "stderr Error: broken\\n\nexit 1");
  const std::vector<std::wstring> inputs = {L"a.pdf", L"bad.pdf", L"none.pdf", L"b.pdf", L"c.pdf"};
  std::string logs[2];
  for (int serial = 0; serial < 2; ++serial) {
    std::vector<std::wstring> arguments = {L"-quiet", L"-log", L"run.log"};
    if (serial) arguments.insert(arguments.end(), {L"-jobs", L"1"});
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    DeleteFileW(record.c_str());
    DeleteFileW(In(L"run.log").c_str());
    EXPECT_EQ(Run(arguments).exit_code, 3u);
    logs[serial] = ReadFile(In(L"run.log"));
    // Each run's staging folder names it: with runs at once, another run
    // starts before the first one's second record.
    const std::vector<std::string> records = Records(ReadFile(record));
    ASSERT_EQ(records.size(), 6u);
    const bool overlapped = LineStarting(records[0], "cwd=") != LineStarting(records[1], "cwd=");
    EXPECT_EQ(overlapped, !serial) << ReadFile(record);
  }
  const std::string head = "-quiet -log run.log ";
  ASSERT_EQ(logs[1].rfind(head + "-jobs 1 ", 0), 0u);
  EXPECT_EQ(logs[0].substr(head.size()), logs[1].substr(head.size() + 8));
  EXPECT_NE(logs[0].find("Error: broken"), std::string::npos) << logs[0];
}

}  // namespace
}  // namespace pagelark::testing::win32
