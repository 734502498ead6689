// pagelark.exe with a real Ghostscript for Windows, cross-built from
// Debian's sources by scripts/build-windows-ghostscript.sh: a PDF becomes
// PNG images, a file that is no PDF fails the batch with Ghostscript's own
// words, a long PDF over page ranges gives what one run gives. Skipped
// unless PAGELARK_WINDOWS_GHOSTSCRIPT names the installation folder
// (scripts/test-windows.sh builds one and sets it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "tests/program/win32/program_wine_fixture.h"

namespace pagelark::testing::win32 {
namespace {

class RealGhostscript : public ProgramUnderWine {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("PAGELARK_WINDOWS_GHOSTSCRIPT");
    if (folder == nullptr || *folder == '\0') {
      GTEST_SKIP() << "PAGELARK_WINDOWS_GHOSTSCRIPT is not set";
    }
    DeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Artifex");
    SetStringValue(HKEY_LOCAL_MACHINE, std::wstring(kGhostscriptKey) + L"\\10.00", L"",
                   DosPath(folder));
  }
  void Copy(const std::string& source, const std::wstring& name) {
    WriteFile(In(name), ReadFile(DosPath(std::string(PAGELARK_SOURCE_DIR) + "/" + source)));
  }
};

TEST_F(RealGhostscript, ConvertsAPdfToPngImages) {
  Copy("res/samples/sample.pdf", L"sample.pdf");
  const Ran ran =
      Run({L"-quiet", L"-format", L"png", L"-dpi", L"50", L"-log", L"run.log", L"sample.pdf"});
  EXPECT_EQ(ran.exit_code, 0u) << FromSystem(ReadFile(In(L"run.log")));
  for (const wchar_t* page : {L"sample_001.png", L"sample_002.png"}) {
    const std::string image = ReadFile(In(page));
    ASSERT_GT(image.size(), 100u) << Utf8(page);
    EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  }
  EXPECT_FALSE(Exists(In(L"sample_003.png")));
}

TEST_F(RealGhostscript, FileThatIsNoPdfFailsWithGhostscriptsReport) {
  Copy("tests/data/not-a-pdf.pdf", L"broken.pdf");
  const Ran ran = Run({L"-quiet", L"-log", L"run.log", L"broken.pdf"});
  EXPECT_EQ(ran.exit_code, 3u);
  const std::string log = FromSystem(ReadFile(In(L"run.log")));
  EXPECT_NE(log.find("broken.pdf の変換中にエラーメッセージが出力されました"), std::string::npos)
      << log;
  EXPECT_FALSE(Exists(In(L"broken_001.jpg")));
}

// The names of the range pages ("r2_p_001.png") seen in the output folder's
// staging folders while the program runs, looked for every few
// milliseconds.
class RangePagesSeen {
 public:
  explicit RangePagesSeen(std::wstring output) : output_(std::move(output)) {
    watcher_ = std::thread([this] {
      while (!stop_) {
        for (const std::wstring& staging : NamesStartingWith(output_, L".pagelark-")) {
          for (const std::wstring& name : NamesStartingWith(output_ + L"\\" + staging, L"r")) {
            if (name.find(L"_p_") != std::wstring::npos) names_.insert(Utf8(name));
          }
        }
        Sleep(2);
      }
    });
  }
  ~RangePagesSeen() { Stop(); }
  const std::set<std::string>& Stop() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    return names_;
  }

 private:
  std::wstring output_;
  std::atomic<bool> stop_{false};
  std::set<std::string> names_;
  std::thread watcher_;
};

// A long PDF runs over page ranges beside its whole run when cores would be
// idle: the images, the log and the exit code are those of one run, for a
// document whose ranges say nothing and for one where a range fails (the
// whole run's result is then the input's). The page count is asked of
// Ghostscript through the input's handle, and the ranges are seen at work.
TEST_F(RealGhostscript, ALongPdfOverPageRangesGivesWhatOneRunGives) {
  struct Outcome {
    DWORD exit_code;
    std::string log;
    std::map<std::string, std::string> images;
    std::set<std::string> range_pages;
  };
  int round = 0;
  auto run = [&](const std::wstring& input, const std::vector<std::wstring>& jobs) {
    const std::wstring out = L"out" + std::to_wstring(round++);
    MakeDirs(In(out));
    std::vector<std::wstring> arguments = {L"-quiet", L"-format",    L"png",     L"-dpi", L"20",
                                           L"-log",   out + L".log", L"-output", In(out)};
    arguments.insert(arguments.end(), jobs.begin(), jobs.end());
    arguments.push_back(input);
    RangePagesSeen seen(In(out));
    Outcome outcome{Run(arguments).exit_code, "", {}, seen.Stop()};
    // The log's first line is the command line; the records name the folder.
    std::string log = FromSystem(ReadFile(In(out + L".log")));
    log.erase(0, log.find("\r\n"));
    const std::string named = "\\" + Utf8(out) + "\\";
    for (std::size_t at; (at = log.find(named)) != std::string::npos;) {
      log.replace(at, named.size(), "\\out\\");
    }
    outcome.log = log;
    for (const std::wstring& name : ListFolder(In(out))) {
      outcome.images[Utf8(name)] = ReadFile(In(out + L"\\" + name));
    }
    return outcome;
  };
  // A split takes the whole run and two ranges at least.
  const bool machine_splits = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS) >= 3;
  struct Case {
    const char* fixture;
    const wchar_t* name;
    DWORD exit_code;
  } cases[] = {
      {"long-clean.pdf", L"clean.pdf", 0},
      {"long-damaged-page.pdf", L"damaged.pdf", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Copy(std::string("tests/data/damaged/") + c.fixture, c.name);
    const Outcome serial = run(c.name, {L"-jobs", L"1"});
    EXPECT_EQ(serial.exit_code, c.exit_code) << serial.log;
    EXPECT_EQ(serial.images.size(), 40u);
    EXPECT_TRUE(serial.range_pages.empty());
    // The machine's own count of runs at once, and more than it may have.
    for (const std::vector<std::wstring>& jobs :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"-jobs", L"8"}}) {
      SCOPED_TRACE(jobs.empty() ? "default JOBS" : "-jobs 8");
      const Outcome spread = run(c.name, jobs);
      EXPECT_EQ(spread.exit_code, serial.exit_code);
      EXPECT_EQ(spread.log, serial.log);
      EXPECT_TRUE(spread.images == serial.images) << "every image, byte for byte";
      if (!jobs.empty() || machine_splits) {
        // Which ranges get far enough before one fails depends on the load.
        EXPECT_FALSE(spread.range_pages.empty()) << "no range was seen at work";
      }
    }
  }
}

}  // namespace
}  // namespace pagelark::testing::win32
