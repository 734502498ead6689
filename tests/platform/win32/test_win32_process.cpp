// The runner on the Win32 process form, with the stand-in gswin32c.exe told
// what to write and how to end.
#include "platform/win32/win32_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/runner.h"
#include "platform/win32/win32_file_system.h"
#include "tests/support/recording_ui.h"
#include "tests/support/win32/wine_support.h"

namespace pagelark::win32 {
namespace {

using testing::RecordingMessageBoxes;
using testing::win32::DosPath;
using testing::win32::Utf8;

std::string StandInPath() { return Utf8(DosPath(STANDIN_GHOSTSCRIPT_PATH)); }

SpawnRequest StandIn(const std::string& script) {
  SpawnRequest request;
  request.arguments = {StandInPath()};
  request.environment = {{"FAKE_GS_SCRIPT", script}};
  return request;
}

// The current folder, as the stand-in records it.
std::string CurrentFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, folder);
  return Utf8(folder);
}

// A variable of this process for as long as it exists.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

bool Inheritable(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) && (flags & HANDLE_FLAG_INHERIT);
}

// The handle a %handle%NNNNNNNN name stands for.
HANDLE NamedHandle(const std::string& name) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(
      std::strtoul(name.substr(std::string("%handle%").size()).c_str(), nullptr, 16)));
}

class ProcessForm : public ::testing::Test {
 protected:
  CaptureResult Run(const SpawnRequest& request) {
    return RunAndCapture(request, {processes_, boxes_, [this] { ++pumps_; }});
  }
  Win32ProcessService processes_;
  RecordingMessageBoxes boxes_;
  int pumps_ = 0;
};

TEST_F(ProcessForm, ChildThatEndsAtOnceIsNotPumpedFor) {
  EXPECT_TRUE(Run(StandIn("exit 0")).succeeded());
  EXPECT_EQ(pumps_, 0);
}

TEST_F(ProcessForm, QueueIsPumpedEverySliceWhileTheChildRuns) {
  EXPECT_TRUE(Run(StandIn("sleep 1300")).succeeded());
  EXPECT_GE(pumps_, 2);
}

// A wait slice ends when the child writes, not when the slice is over: a
// child writing every 20 ms is read many times within one 500 ms slice's
// time.
TEST_F(ProcessForm, WaitEndsAsSoonAsTheChildWrites) {
  EXPECT_TRUE(Run(StandIn("stderr-fill 100 10 20")).succeeded());
  EXPECT_GE(pumps_, 5);
}

TEST_F(ProcessForm, EnvironmentAndArgumentsReachTheChild) {
  testing::win32::WinTempDir dir;
  const std::string record = Utf8(dir / L"args.txt");
  SpawnRequest request = StandIn("record " + record);
  request.arguments.push_back("-dSAFER");
  request.arguments.push_back("two words");
  request.environment.push_back({"TEMP", "C:\\work\\tmp"});
  EXPECT_TRUE(Run(request).succeeded());
  EXPECT_EQ(testing::win32::ReadFile(dir / L"args.txt"),
            StandInPath() + "\n-dSAFER\ntwo words\nTMPDIR=\nTEMP=C:\\work\\tmp\nTMP=" +
                testing::win32::Utf8(_wgetenv(L"TMP") ? _wgetenv(L"TMP") : L"") +
                "\ncwd=" + CurrentFolder() + "\n--\n");
}

// The staging folder as the child's current folder; Ghostscript's option
// variables left out by their names' beginning, without regard to case.
TEST_F(ProcessForm, FolderAndLeftOutVariablesReachTheChild) {
  testing::win32::WinTempDir dir;
  const std::string record = Utf8(dir / L"args.txt");
  const ScopedVariable options(L"GS_OPTIONS", L"-dNOSAFER");
  const ScopedVariable library(L"gs_lib", L"C:\\mine");
  const ScopedVariable viewer(L"GSVIEW", L"kept");
  Win32FileSystem files;
  Result<std::unique_ptr<HeldFolder>> held =
      files.HoldFolder(testing::win32::ToSystem(Utf8(dir.path())));
  ASSERT_TRUE(held.ok()) << held.reason();
  SpawnRequest request = StandIn("record " + record);
  request.working_folder = held->get();
  request.unset_prefixes = {"GS_"};
  EXPECT_TRUE(Run(request).succeeded());
  const std::string seen = testing::win32::ReadFile(dir / L"args.txt");
  EXPECT_NE(seen.find("\ncwd=" + Utf8(dir.path()) + "\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("GS_OPTIONS"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("gs_lib"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nGSVIEW=kept\n"), std::string::npos) << seen;
}

// The child is given its folder as held: moved away with another folder
// put at its old name, it is still the folder the child starts in, or
// where the system cannot say where it is now (Wine keeps the path a
// handle was opened by), the child is not started; never in the other.
TEST_F(ProcessForm, ChildStartsInTheHeldFolderWhereverItIsNow) {
  testing::win32::WinTempDir dir;
  testing::win32::MakeDirs(dir / L"out");
  Win32FileSystem files;
  Result<std::unique_ptr<HeldFolder>> held =
      files.HoldFolder(testing::win32::ToSystem(Utf8(dir / L"out")));
  ASSERT_TRUE(held.ok()) << held.reason();
  if (!MoveFileW((dir / L"out").c_str(), (dir / L"moved").c_str())) {
    GTEST_SKIP() << "the held folder cannot be moved here";
  }
  testing::win32::MakeDirs(dir / L"out");
  const std::string record = Utf8(dir / L"args.txt");
  SpawnRequest request = StandIn("record " + record);
  request.working_folder = held->get();
  const CaptureResult capture = Run(request);
  const std::string seen = testing::win32::ReadFile(dir / L"args.txt");
  if (capture.succeeded()) {
    EXPECT_NE(seen.find("\ncwd=" + Utf8(dir / L"moved") + "\n"), std::string::npos) << seen;
  } else {
    EXPECT_EQ(seen, "");
    EXPECT_NE(capture.start_failure.find(testing::win32::ToSystem("別のフォルダを指しています")),
              std::string::npos)
        << capture.start_failure;
  }

  // A folder of another file form is no folder to start in.
  class Foreign : public HeldFolder {
   public:
    const std::string& path() const override { return path_; }
    std::string identity() const override { return path_; }

   private:
    std::string path_ = "C:\\";
  } foreign;
  request.working_folder = &foreign;
  EXPECT_FALSE(processes_.Start(request, std::move(processes_.CreateErrorPipe()).value()).ok());
}

// The child's standard input and output are NUL, whatever the program's
// own are: it reads nothing of the program's input, and what a document
// prints never reaches the program's output.
TEST_F(ProcessForm, ChildReadsAndWritesOnlyTheNullDevice) {
  testing::win32::WinTempDir dir;
  testing::win32::WriteFile(dir / L"input.txt", "the program's own input\n");
  // Inheritable, as a program's standard handles usually are.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE input = CreateFileW((dir / L"input.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                             &inherited, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  HANDLE output = CreateFileW((dir / L"output.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              &inherited, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  const HANDLE own_input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE own_output = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, input);
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  const CaptureResult capture = Run(StandIn("stdin-to-stderr\nstdout a document's own text\\n"));
  SetStdHandle(STD_INPUT_HANDLE, own_input);
  SetStdHandle(STD_OUTPUT_HANDLE, own_output);
  CloseHandle(input);
  CloseHandle(output);
  EXPECT_TRUE(capture.succeeded());
  EXPECT_EQ(capture.text.str(), "");
  EXPECT_EQ(testing::win32::ReadFile(dir / L"output.txt"), "");
}

// A handle the program holds inheritable (one its own parent handed it,
// one a library made so) never reaches the child: only the handles the
// start lists do. The pipe's one writer is the test's: once it closes it,
// the pipe is broken, unless the child holds a copy.
TEST_F(ProcessForm, AnInheritableHandleOfTheProgramsStaysOutOfTheChild) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherited, 0));
  Result<std::unique_ptr<ChildProcess>> child =
      processes_.Start(StandIn("sleep 20000"), std::move(processes_.CreateErrorPipe()).value());
  ASSERT_TRUE(child.ok()) << child.reason();
  CloseHandle(write_end);
  DWORD waiting = 0;
  const BOOL peeked = PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr);
  const DWORD error = GetLastError();
  (*child)->Terminate();
  (*child)->Finish();
  CloseHandle(read_end);
  EXPECT_FALSE(peeked) << "the child holds the program's pipe";
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

// The child reads the file that was opened, under the name the handle
// device gives it, even after another file has taken the name (or, where
// the system opens the name again to give the child a handle of its own, as
// Wine does, it is not started); only the child it is handed to inherits it.
TEST_F(ProcessForm, OpenedInputIsWhatTheChildReads) {
  testing::win32::WinTempDir dir;
  testing::win32::WriteFile(dir / L"in.pdf", "#!fake-gs\nstderr the opened file\\n\n");
  Result<std::unique_ptr<InheritedFile>> opened =
      processes_.OpenForChild(testing::win32::ToSystem(Utf8(dir / L"in.pdf")));
  ASSERT_TRUE(opened.ok()) << opened.reason();
  const std::string name = (*opened)->child_name();
  ASSERT_EQ(name.rfind("%handle%", 0), 0u) << name;
  EXPECT_EQ(name.size(), 16u) << name;
  ASSERT_TRUE(MoveFileW((dir / L"in.pdf").c_str(), (dir / L"moved.pdf").c_str()));
  testing::win32::WriteFile(dir / L"in.pdf", "#!fake-gs\nstderr another file\\n\n");
  EXPECT_FALSE(Inheritable(NamedHandle(name)));

  SpawnRequest request;
  request.arguments = {StandInPath(), "-f" + name};
  request.input = opened->get();
  const CaptureResult capture = Run(request);
  if (capture.succeeded()) {
    EXPECT_EQ(capture.text.str(), "the opened file\n");
  } else {
    EXPECT_EQ(capture.text.str(), "");
    EXPECT_NE(capture.start_failure.find(testing::win32::ToSystem("別のファイルを指しています")),
              std::string::npos)
        << capture.start_failure;
  }
  EXPECT_FALSE(Inheritable(NamedHandle(name))) << "left inheritable for the next child";

  // Not handed over, the name means nothing in the child.
  request.input = nullptr;
  EXPECT_EQ(Run(request).text.str(), "");
}

// Ghostscripts read one input at once (its whole run and its page
// ranges): each child reads it whole from its start, at a position of
// its own, however the other child's reading goes.
TEST_F(ProcessForm, ChildrenReadingOneOpenedInputAtOnceEachReadItWhole) {
  testing::win32::WinTempDir dir;
  std::string content;
  for (int line = 0; content.size() < 256 * 1024; ++line) {
    content += "line " + std::to_string(line) + "\n";
  }
  testing::win32::WriteFile(dir / L"in.pdf", content);
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : content) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char expected[64];
  std::snprintf(expected, sizeof expected, "%zu %016llx ", content.size(),
                static_cast<unsigned long long>(hash));

  Result<std::unique_ptr<InheritedFile>> opened =
      processes_.OpenForChild(testing::win32::ToSystem(Utf8(dir / L"in.pdf")));
  ASSERT_TRUE(opened.ok()) << opened.reason();
  SpawnRequest request;
  request.arguments = {Utf8(DosPath(HANDLE_READER_PATH)), "-f" + (*opened)->child_name(), "10"};
  request.input = opened->get();
  CaptureResult captures[2];
  std::vector<std::thread> readers;
  for (CaptureResult& capture : captures) {
    readers.emplace_back([&] {
      RecordingMessageBoxes boxes;
      capture = RunAndCapture(request, {processes_, boxes, [] {}});
    });
  }
  for (std::thread& reader : readers) reader.join();
  unsigned long long spans[2][2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string text = captures[i].text.str();
    ASSERT_TRUE(captures[i].succeeded()) << i << ": " << captures[i].start_failure << text;
    EXPECT_EQ(text.substr(0, std::strlen(expected)), expected) << i;
    std::sscanf(text.c_str() + std::min(text.size(), std::strlen(expected)), "%llu %llu",
                &spans[i][0], &spans[i][1]);
  }
  // Each read while the other did.
  EXPECT_LT(spans[0][0], spans[1][1]);
  EXPECT_LT(spans[1][0], spans[0][1]);
}

// Children of one input, one after another or side by side (a PDF's page
// count, then its whole run and its page ranges), each read it from its start.
TEST_F(ProcessForm, EachChildReadsTheOpenedInputFromItsStart) {
  testing::win32::WinTempDir dir;
  testing::win32::WriteFile(dir / L"in.pdf", "#!fake-gs\nstderr whole\\n\n");
  Result<std::unique_ptr<InheritedFile>> opened =
      processes_.OpenForChild(testing::win32::ToSystem(Utf8(dir / L"in.pdf")));
  ASSERT_TRUE(opened.ok()) << opened.reason();
  SpawnRequest request;
  request.arguments = {StandInPath(), "-f" + (*opened)->child_name()};
  request.input = opened->get();
  for (int run = 0; run < 3; ++run) EXPECT_EQ(Run(request).text.str(), "whole\n") << run;
}

TEST_F(ProcessForm, OnlyFilesOnDiskAreOpenedForTheChild) {
  testing::win32::WinTempDir dir;
  testing::win32::MakeDirs(dir / L"folder");
  struct Case {
    const char* name;
    std::string path;
    bool not_a_file;  // refused as no regular file rather than as unopenable
  } cases[] = {
      {"missing", testing::win32::ToSystem(Utf8(dir / L"none.pdf")), false},
      {"a folder", testing::win32::ToSystem(Utf8(dir / L"folder")), false},
      {"the null device", "NUL", true},
      {"not a name of the code page", std::string("C:\\\x82.pdf", 7), false},
  };
  for (const Case& c : cases) {
    Result<std::unique_ptr<InheritedFile>> opened = processes_.OpenForChild(c.path);
    ASSERT_FALSE(opened.ok()) << c.name;
    EXPECT_EQ(opened.status().Is(ErrorKind::kNotRegularFile), c.not_a_file) << c.name;
    EXPECT_FALSE(opened.reason().empty()) << c.name;
  }
}

TEST_F(ProcessForm, TerminateEndsAChildThatWouldRunOn) {
  Result<std::unique_ptr<ChildProcess>> child =
      processes_.Start(StandIn("sleep 30000"), std::move(processes_.CreateErrorPipe()).value());
  ASSERT_TRUE(child.ok()) << child.reason();
  EXPECT_EQ((*child)->Wait(std::chrono::milliseconds(100)), WaitOutcome::kTimedOut);
  const ULONGLONG before = GetTickCount64();
  (*child)->Terminate();
  EXPECT_EQ((*child)->Wait(std::chrono::milliseconds(0)), WaitOutcome::kEnded);
  EXPECT_FALSE((*child)->Finish().Succeeded());
  EXPECT_LT(GetTickCount64() - before, 5000u);
}

// The batch runs several children at once, each started on a thread of its
// own: each capture holds its own child's output, all of it.
TEST_F(ProcessForm, ChildrenStartedFromSeveralThreadsKeepTheirOwnOutput) {
  constexpr int kChildren = 8;
  std::vector<CaptureResult> captures(kChildren);
  std::vector<std::thread> threads;
  for (int i = 0; i < kChildren; ++i) {
    threads.emplace_back([&, i] {
      RecordingMessageBoxes boxes;
      const std::string script = "stderr child " + std::to_string(i) + "\\n\nsleep " +
                                 std::to_string(50 * (kChildren - i)) + "\nstderr-fill 20000 1000";
      captures[i] = RunAndCapture(StandIn(script), {processes_, boxes, [] {}});
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kChildren; ++i) {
    EXPECT_TRUE(captures[i].succeeded()) << i;
    const std::string own = "child " + std::to_string(i) + "\n";
    EXPECT_EQ(captures[i].text.str().substr(0, own.size()), own) << i;
    EXPECT_EQ(captures[i].text.size(), own.size() + 20000) << i;
  }
}

TEST_F(ProcessForm, NamesInTheCodePageReachTheChildAsTheirCharacters) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  testing::win32::WinTempDir dir;
  const std::string record = Utf8(dir / L"args.txt");
  SpawnRequest request = StandIn("record " + record);
  request.arguments.push_back(testing::win32::ToSystem("-fC:\\入力\\表.pdf"));
  EXPECT_TRUE(Run(request).succeeded());
  // The stand-in, like Ghostscript, holds its arguments as UTF-8.
  EXPECT_NE(testing::win32::ReadFile(dir / L"args.txt").find("\n-fC:\\入力\\表.pdf\n"),
            std::string::npos);
  // Bytes that are no text of the code page are refused, not passed on.
  SpawnRequest broken = StandIn("exit 0");
  broken.arguments.push_back(std::string("-f\x82", 3));
  EXPECT_FALSE(processes_.Start(broken, std::move(processes_.CreateErrorPipe()).value()).ok());
}

}  // namespace
}  // namespace pagelark::win32
