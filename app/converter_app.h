// The application: seeds and reads the settings, parses the command line,
// finds Ghostscript, and then reports a command-line error, opens the
// settings dialog or converts the inputs. Its exit code tells a calling
// script how that went.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/conversion_options.h"
#include "platform/file_system.h"
#include "platform/installed_fonts.h"
#include "platform/machine.h"
#include "platform/places.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window_system.h"

namespace pagelark {

enum ExitCodes : std::int32_t {
  ExitSuccess = 0,
  ExitGhostscriptMissing = 1,
  ExitBadParameters = 2,
  ExitConversionFailed = 3,
};

inline constexpr const char* kStartupErrorCaption = "起動エラー";
inline constexpr const char* kBadParametersMessage = "起動パラメータの書式が間違っています";
inline constexpr const char* kGhostscriptMissingMessage =
    "GPL Ghostscript(32bit/64bit) がインストールされていません。\n"
    "GPL Ghostscript(32bit/64bit) をインストールして下さい。\n"
    "(GPL Ghostscript の Web ページを開きます)";

struct AppServices {
  FileSystem& files;
  ProcessService& processes;
  WindowSystem& windows;
  Registry& registry;
  const Places& places;
  PathContext paths;
  CodePage code_page;
  // The program's own command line after its name, for the log.
  std::string command_line_text;
  // Where diagnostics go that no message box shows (standard error): text
  // in the system code page, as the report and the names are; each writer
  // converts its own UTF-8 texts once.
  std::ostream& diagnostics;
  // Where --help and --version print (standard output); diagnostics when
  // none is given.
  std::ostream* output = nullptr;
  // What the machine can take at once, for the batch's parallel runs.
  MachineCapacity machine = {};
  // The windows' terminal form, for what is shown without a window (the
  // report of a batch asked to end); diagnostics when there is none.
  WindowSystem* terminal = nullptr;
  // The memory new work can have now (bytes, 0 unknown), read before each
  // run starts beside others; empty when it cannot be read.
  std::function<std::uint64_t()> available_memory = {};
  // The installed fonts, for the Japanese names Ghostscript's map lacks;
  // none where the fonts folder serves (Windows).
  const InstalledFonts* fonts = nullptr;
};

class ConverterApp {
 public:
  explicit ConverterApp(AppServices services) : services_(std::move(services)) {}

  // The whole run; always false, so that nothing else runs after it.
  bool InitInstance(const std::vector<std::string>& arguments);
  // The exit code, which becomes the process's exit status.
  int ExitInstance() const { return ExitCode; }

  std::int32_t ExitCode = ExitSuccess;

 private:
  // The report on the terminal form, or on diagnostics.
  void ShowWithoutWindow(const std::string& report);

  AppServices services_;
};

}  // namespace pagelark
