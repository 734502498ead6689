// pagelark.exe: converts PDF and PostScript files to images with Ghostscript,
// or, started without files, opens its settings dialog. The Windows
// program: the Win32 services and windows, texts in the active code page.
#include <windows.h>
// The interface's own name, not the Win32 call.
#undef ReplaceFile

#include <commctrl.h>
#include <objbase.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/converter_app.h"
#include "base/path_rules.h"
#include "platform/system_text.h"
#include "platform/win32/command_line.h"
#include "platform/win32/machine_capacity.h"
#include "platform/win32/termination_watch.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_places.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window_system.h"

namespace {

// The arguments after the program's name in the active code page, or why
// (in UTF-8) one of them cannot be held there: a name with a character the
// code page lacks would name another file.
pagelark::Result<std::vector<std::string>> SystemArguments() {
  std::vector<std::wstring> wide = pagelark::win32::ProcessArguments();
  std::vector<std::string> arguments;
  for (std::size_t i = 1; i < wide.size(); ++i) {
    std::optional<std::string> argument = pagelark::win32::WideToSystem(wide[i]);
    if (!argument) {
      return pagelark::Status::Error(
          "引数 " + std::to_string(i) + " に、このシステムのコードページ (" +
          std::to_string(::GetACP()) +
          ") で表せない文字が含まれています: " + pagelark::win32::WideToUtf8(wide[i]));
    }
    arguments.push_back(*std::move(argument));
  }
  return arguments;
}

// What --help and --version say, on standard output when the program has
// one (a console, a pipe, a file); a GUI program started without one shows
// it in a box instead of saying nothing.
void ShowInformation(const std::string& text, pagelark::win32::Win32WindowSystem& windows) {
  if (text.empty()) return;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE) {
    std::cout << text << std::flush;
    return;
  }
  windows.message_boxes().Show(pagelark::SystemToUtf8(text), windows.ApplicationTitle(),
                               pagelark::MessageIcon::kInformation);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace pagelark;
  using namespace pagelark::win32;
  // Names are bytes of the active code page: a 0x5C inside a character is no separator.
  SetWindowsPathCodePage(ActiveCodePage());
  // The folder browser needs COM on this thread.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  Win32FileSystem files;
  Win32ProcessService processes;
  Win32Places places;
  Win32Registry registry;
  Win32WindowSystem windows(ExecutableTitle());
  // Standard error holds code page text, as the logic writes it.
  std::ostream& diagnostics = std::cerr;

  Result<std::vector<std::string>> arguments = SystemArguments();
  const Result<std::string> current = files.CurrentDirectory();
  if (arguments.ok() && !arguments->empty() && !current.ok()) {
    arguments = Status::Error(SystemToUtf8(current.reason()));
  }
  if (!arguments.ok()) {
    // Refused before anything runs: nothing is converted.
    diagnostics << "pagelark: " << Utf8ToSystem(arguments.reason()) << "\n";
    windows.message_boxes().Show(std::string(kBadParametersMessage) + "\n" + arguments.reason(),
                                 kStartupErrorCaption, MessageIcon::kWarning);
    return ExitBadParameters;
  }

  // The log's first line: the command line after the program's name, as typed.
  const std::string command_line_text =
      WideToSystemLossy(TextAfterProgramName(::GetCommandLineW()));
  std::ostringstream information;  // --help and --version
  ConverterApp app({files, processes, windows, registry, places,
                    PathContext{places.path_style(), current.ok() ? *current : "C:\\"},
                    ActiveCodePage(), command_line_text, diagnostics, &information,
                    ReadMachineCapacity(), nullptr, AvailableMemory});
  app.InitInstance(*arguments);
  // The batch has ended its runs and the work folder is gone: a session's
  // end that waits for that may go on.
  TerminationCleanupDone();
  ShowInformation(information.str(), windows);
  return app.ExitInstance();
}
