// pagelark.exe with a real Ghostscript for Windows, cross-built from
// Debian's sources by scripts/build-windows-ghostscript.sh as Artifex's
// Windows build is made (its Windows file layer, UTF-16 arguments): each
// format, Japanese font names and folders, an output folder on another
// drive, the notices on standard error, a file that is no PDF, a long PDF
// over page ranges giving what one run gives. Pages are compared with what
// Debian's Ghostscript on the host renders of the same page. Skipped unless
// PAGELARK_WINDOWS_GHOSTSCRIPT names the installation folder
// (scripts/test-windows.sh builds one and sets it).
#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "tests/program/win32/program_wine_fixture.h"

namespace pagelark::testing::win32 {
namespace {

// A page in three fonts: the CID fonts "ＭＳ明朝" and "ＭＳ ゴシック" asked
// for by their Shift_JIS names, as Japanese documents do, and IPAMincho,
// which only the fonts folder (-sFONTPATH) has.
constexpr const char* kNamesPage =
    "%!PS\n"
    "<< /PageSize [300 200] >> setpagedevice\n"
    "/m <826C827296BE92A9> cvn /CIDFont findresource def\n"
    "/g <826C827220835383568362834E> cvn /CIDFont findresource def\n"
    "/M /Identity-H [m] composefont pop /G /Identity-H [g] composefont pop\n"
    "/M findfont 40 scalefont setfont 20 140 moveto <04BD 04BE 04BF 0C23 0C24> show\n"
    "/G findfont 40 scalefont setfont 20 80 moveto <04BD 04BE 04BF 0C23 0C24> show\n"
    "/IPAMincho findfont 30 scalefont setfont 20 20 moveto (Pagelark) show\n"
    "showpage\n";
// The same page with the fonts the map defines asked for by those names.
constexpr const char* kReferencePage =
    "%!PS\n"
    "<< /PageSize [300 200] >> setpagedevice\n"
    "/m /MS-Mincho /CIDFont findresource def\n"
    "/g /MS-Gothic /CIDFont findresource def\n"
    "/M /Identity-H [m] composefont pop /G /Identity-H [g] composefont pop\n"
    "/M findfont 40 scalefont setfont 20 140 moveto <04BD 04BE 04BF 0C23 0C24> show\n"
    "/G findfont 40 scalefont setfont 20 80 moveto <04BD 04BE 04BF 0C23 0C24> show\n"
    "/IPAMincho findfont 30 scalefont setfont 20 20 moveto (Pagelark) show\n"
    "showpage\n";

constexpr const char* kMinchoFile = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
constexpr const char* kGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The map entries a Japanese user adds to Ghostscript's cidfmap.
std::string MapEntries(const std::string& mincho, const std::string& gothic) {
  return "/MS-Mincho << /FileType /TrueType /Path (" + mincho +
         ") /SubfontID 0 /CSI [(Japan1) 6] >> ;\n"
         "/MS-Gothic << /FileType /TrueType /Path (" +
         gothic + ") /SubfontID 0 /CSI [(Japan1) 6] >> ;\n";
}

std::wstring FontsFolder() {
  wchar_t fonts[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, fonts);
  return fonts;
}

class RealGhostscript : public ProgramUnderWine {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("PAGELARK_WINDOWS_GHOSTSCRIPT");
    if (folder == nullptr || *folder == '\0') {
      GTEST_SKIP() << "PAGELARK_WINDOWS_GHOSTSCRIPT is not set";
    }
    installation_ = DosPath(folder);
    Register(installation_);
  }
  static void Register(const std::wstring& installation) {
    DeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Artifex");
    SetStringValue(HKEY_LOCAL_MACHINE, std::wstring(kGhostscriptKey) + L"\\10.00", L"",
                   installation);
  }
  static std::string Source(const std::string& path) {
    return ReadFile(DosPath(std::string(PAGELARK_SOURCE_DIR) + "/" + path));
  }
  void Copy(const std::string& source, const std::wstring& name) {
    WriteFile(In(name), Source(source));
  }

  // The installation again, its map with the Japanese fonts of the fonts
  // folder, where they are copied as a Japanese Windows has its own there.
  // False when the host has no such fonts.
  bool InstallJapaneseFonts() {
    if (!Exists(DosPath(kMinchoFile)) || !Exists(DosPath(kGothicFile))) return false;
    const std::wstring fonts = FontsFolder();
    CopyFileW(DosPath(kMinchoFile).c_str(), (fonts + L"\\ipam.ttf").c_str(), FALSE);
    CopyFileW(DosPath(kGothicFile).c_str(), (fonts + L"\\ipag.ttf").c_str(), FALSE);
    const std::wstring japanese = dir_ / L"gs-ja";
    MakeDirs(japanese + L"\\bin");
    MakeDirs(japanese + L"\\lib");
    CopyFileW((installation_ + L"\\bin\\gswin32c.exe").c_str(),
              (japanese + L"\\bin\\gswin32c.exe").c_str(), FALSE);
    std::string folder = Utf8(fonts);
    for (char& c : folder) c = c == '\\' ? '/' : c;
    WriteFile(japanese + L"\\lib\\cidfmap",
              ReadFile(installation_ + L"\\lib\\cidfmap") +
                  MapEntries(folder + "/ipam.ttf", folder + "/ipag.ttf"));
    Register(japanese);
    return true;
  }

  // The reference page as Debian's Ghostscript on the host renders it, as
  // the Linux program runs it (the map in the -I folder, the fonts folder),
  // as BMP at 50 dpi; empty when the host cannot.
  std::string LinuxReference() {
    const std::wstring host = dir_ / L"linux";
    MakeDirs(host);
    WriteFile(host + L"\\cidfmap", MapEntries(kMinchoFile, kGothicFile));
    WriteFile(host + L"\\reference.ps", kReferencePage);
    if (!Exists(DosPath("/usr/bin/gs"))) return "";
    const bool ran =
        RunOnHostAndWait({"/usr/bin/gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-I.",
                          "-sFONTPATH=/usr/share/fonts/opentype/ipafont-mincho", "-sDEVICE=bmp16m",
                          "-r50", "-dGraphicsAlphaBits=4", "-dTextAlphaBits=4",
                          "-sOutputFile=reference.bmp", "reference.ps"},
                         HostPath(host));
    return ran ? ReadFile(host + L"\\reference.bmp") : "";
  }

  std::wstring installation_;
};

TEST_F(RealGhostscript, IsTheWindowsBuild) {
  const Ran help = RunProgram({installation_ + L"\\bin\\gswin32c.exe", L"-h"});
  EXPECT_EQ(help.exit_code, 0u);
  const std::string& text = help.output;
  const std::size_t search = text.find("Search path:");
  ASSERT_NE(search, std::string::npos) << text;
  // Folders of a list separated by ";", as Windows names carry ":".
  const std::string path = text.substr(search, text.find("Initialization", search) - search);
  EXPECT_NE(path.find(" ; "), std::string::npos) << path;
  EXPECT_EQ(path.find(" : "), std::string::npos) << path;
  for (const char* device : {" bmp16m ", " jpeg", " png16m ", " tiff24nc "}) {
    EXPECT_NE(text.find(device), std::string::npos) << device << "\n" << text;
  }
}

TEST_F(RealGhostscript, EachFormatGivesItsImages) {
  struct Case {
    const wchar_t* format;
    const wchar_t* extension;
    std::string magic;
  };
  const Case cases[] = {
      {L"bmp", L".bmp", "BM"},
      {L"jpeg", L".jpg", "\xFF\xD8\xFF"},
      {L"png", L".png", "\x89PNG\r\n\x1a\n"},
      {L"tiff", L".tiff", std::string("II*\0", 4)},
  };
  Copy("res/samples/sample.pdf", L"sample.pdf");
  for (const Case& c : cases) {
    const std::wstring out = dir_ / (std::wstring(L"out-") + c.format);
    const Ran ran = Run({L"-quiet", L"-format", c.format, L"-dpi", L"40", L"-output", out, L"-log",
                         L"run.log", L"sample.pdf"});
    EXPECT_EQ(ran.exit_code, 0u) << Utf8(c.format) << "\n" << FromSystem(ReadFile(In(L"run.log")));
    for (const wchar_t* page : {L"\\sample_001", L"\\sample_002"}) {
      const std::string image = ReadFile(out + page + c.extension);
      EXPECT_GT(image.size(), 100u) << Utf8(out + page + c.extension);
      EXPECT_EQ(image.substr(0, c.magic.size()), c.magic) << Utf8(out + page + c.extension);
    }
    EXPECT_FALSE(Exists(out + L"\\sample_003" + c.extension));
  }
}

// Ghostscript runs in the output folder's staging folder: on another drive
// than the work folder's map (-I) and the fonts folder (-sFONTPATH), which it
// must still read whole, drive letters and all.
TEST_F(RealGhostscript, JapaneseFontNamesWithTheOutputOnAnotherDrive) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  if (!InstallJapaneseFonts()) GTEST_SKIP() << "needs fonts-ipafont on the host";
  const std::string reference = LinuxReference();
  ASSERT_FALSE(reference.empty()) << "Debian's Ghostscript rendered nothing";
  MakeDirs(dir_ / L"disk");
  const std::wstring drive = MapDrive(dir_ / L"disk");
  ASSERT_FALSE(drive.empty()) << "no drive could be mapped";
  WriteFile(In(L"names.ps"), kNamesPage);
  const Ran ran = Run({L"-quiet", L"-format", L"bmp", L"-dpi", L"50", L"-output", drive + L"\\out",
                       L"-log", L"run.log", L"names.ps"});
  const std::string image = ReadFile(drive + L"\\out\\names_001.bmp");
  UnmapDrive(drive);
  EXPECT_EQ(ran.exit_code, 0u) << FromSystem(ReadFile(In(L"run.log")));
  ASSERT_FALSE(image.empty()) << FromSystem(ReadFile(In(L"run.log")));
  // Byte for byte: a font left out or replaced (Courier) shows.
  EXPECT_TRUE(image == reference) << "the page differs from the Linux one";
}

// Clean Japanese documents, the fonts in the fonts folder: Ghostscript says
// it scanned the folder ("Scanning C:\\windows\\Fonts for fonts... 2 files, 2
// scanned, 2 new fonts.") and loaded a TrueType font for each CID font
// ("Loading a TT font from C:/windows/Fonts/ipam.ttf to emulate a CID font
// MS-Mincho ... Done."), and the PDF interpreter the map's own file: no
// block, and so no report window, which would hold the program until it
// was ended.
TEST_F(RealGhostscript, CleanJapaneseDocumentsGiveNoBlockAndNoWindow) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  if (!InstallJapaneseFonts()) GTEST_SKIP() << "needs fonts-ipafont on the host";
  WriteFile(In(L"names.ps"), kNamesPage);
  Copy("tests/data/fonts/mincho-by-name.ps", L"mincho.ps");
  Copy("tests/data/japanese-name.pdf", L"aliased.pdf");
  Copy("tests/data/japanese-reference.pdf", L"reference.pdf");
  HANDLE program = Start({L"-format", L"png", L"-dpi", L"30", L"-log", L"run.log", L"names.ps",
                          L"mincho.ps", L"aliased.pdf", L"reference.pdf"});
  const DWORD exit_code = Finish(program, 180000);
  const std::string log = ReadFile(In(L"run.log"));
  EXPECT_EQ(exit_code, 0u) << FromSystem(log);
  EXPECT_EQ(log.find("===="), std::string::npos) << FromSystem(log);
  for (const wchar_t* image :
       {L"names_001.png", L"mincho_001.png", L"aliased_001.png", L"reference_001.png"}) {
    EXPECT_TRUE(Exists(In(image))) << Utf8(image);
  }
}

// Ghostscript gets the work folder under a Japanese %TEMP% whose bytes
// hold 0x5C, as UTF-16 arguments; the program's own names (input, output,
// images) hold them too.
TEST_F(RealGhostscript, JapaneseFoldersWithBackslashBytes) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  if (!InstallJapaneseFonts()) GTEST_SKIP() << "needs fonts-ipafont on the host";
  const std::string reference = LinuxReference();
  ASSERT_FALSE(reference.empty()) << "Debian's Ghostscript rendered nothing";
  const std::wstring temp = dir_ / L"\x4E00\x6642\x8868";    // 一時表: 表 is 0x95 0x5C
  const std::wstring input = dir_ / L"\x5165\x529B\x30BD";   // 入力ソ: ソ is 0x83 0x5C
  const std::wstring output = dir_ / L"\x51FA\x529B\x8868";  // 出力表
  const std::wstring name = L"\x8868\x793A\x30BD";           // 表示ソ
  MakeDirs(temp);
  MakeDirs(input);
  WriteFile(input + L"\\" + name + L".ps", kNamesPage);
  const Ran ran = RunProgram({ProgramPath(), L"-quiet", L"-format", L"bmp", L"-dpi", L"50",
                              L"-output", output, L"-log", dir_ / L"run.log", name + L".ps"},
                             {{L"TEMP", temp}, {L"TMP", temp}}, input);
  EXPECT_EQ(ran.exit_code, 0u) << FromSystem(ran.output) << FromSystem(ReadFile(dir_ / L"run.log"));
  EXPECT_TRUE(ReadFile(output + L"\\" + name + L"_001.bmp") == reference)
      << "the page differs from the Linux one";
  EXPECT_FALSE(Exists(temp + L"\\Pagelark")) << "the work folder was left behind";
}

// The notice of a work folder of the run's own names both folders in the
// code page, converted once: no "?" for a character, no UTF-8 bytes.
TEST_F(RealGhostscript, NoticeWithAJapaneseTemporaryFolderIsCodePageText) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  const std::wstring temp = dir_ / L"\x4E00\x6642\x8868";  // 一時表
  MakeDirs(temp);
  WriteFile(temp + L"\\Pagelark", "not a folder");  // the shared work folder cannot be had
  Copy("res/samples/sample.pdf", L"sample.pdf");
  const Ran ran =
      RunProgram({ProgramPath(), L"-quiet", L"-format", L"png", L"-dpi", L"30", L"sample.pdf"},
                 {{L"TEMP", temp}, {L"TMP", temp}}, dir_ / L"in");
  EXPECT_EQ(ran.exit_code, 0u) << FromSystem(ran.output);
  EXPECT_TRUE(Exists(In(L"sample_001.png")));
  const std::string expected = ToSystem("pagelark: 作業フォルダ " + Utf8(temp) +
                                        "\\Pagelark を使えないため " + Utf8(temp) + "\\pagelark-");
  EXPECT_EQ(ran.output.rfind(expected, 0), 0u) << FromSystem(ran.output);
  EXPECT_EQ(ran.output.find('?'), std::string::npos) << FromSystem(ran.output);
  EXPECT_EQ(ToSystem(FromSystem(ran.output)), ran.output) << "not code page text";
  // Why, in Japanese, the folder named once.
  const std::string notice = FromSystem(ran.output);
  EXPECT_NE(notice.find(" を使います: フォルダではありません\r\n"), std::string::npos) << notice;
  const std::string shared = Utf8(temp) + "\\Pagelark";
  EXPECT_EQ(notice.find(shared, notice.find(shared) + 1), std::string::npos) << notice;
}

TEST_F(RealGhostscript, FileThatIsNoPdfFailsWithGhostscriptsReport) {
  Copy("tests/data/not-a-pdf.pdf", L"broken.pdf");
  const Ran ran = Run({L"-quiet", L"-log", L"run.log", L"broken.pdf"});
  EXPECT_EQ(ran.exit_code, 3u);
  const std::string bytes = ReadFile(In(L"run.log"));
  const std::string log = FromSystem(bytes);
  EXPECT_NE(log.find("broken.pdf の変換中にエラーメッセージが出力されました"), std::string::npos)
      << log;
  // Ghostscript's own words, each line ended once.
  EXPECT_NE(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(bytes.find("\r\r\n"), std::string::npos) << log;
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
// whole run's result is then the input's). The page count comes from the
// whole run, and the ranges are seen at work.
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
    // At a resolution where its pages take longer than a Ghostscript's
    // start under Wine: ranges that start after the whole run has said its
    // count still have pages to do.
    std::vector<std::wstring> arguments = {L"-quiet", L"-format",    L"png",     L"-dpi", L"150",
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
