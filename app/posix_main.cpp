// pagelark: converts PDF and PostScript files to images with Ghostscript,
// or, started without files, opens its settings dialog. The Linux program:
// POSIX services, Qt windows with a display, the terminal without one. Qt
// lives in a module opened only when a window will be shown, so that a run
// without windows maps none of its libraries.
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/converter_app.h"
#include "base/shell_quote.h"
#include "platform/fallback_window_system.h"
#include "platform/posix/display_probe.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/fontconfig_fonts.h"
#include "platform/posix/machine_capacity.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_places.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/standard_descriptors.h"
#include "platform/posix/terminal_probe.h"
#include "platform/posix/termination_signals.h"
#include "platform/posix/window_module_loader.h"
#include "platform/system_text.h"
#include "platform/terminal/terminal_window_system.h"

namespace pagelark {
namespace {

// How long Qt's start is given in the probe before the display counts as none.
constexpr int kQtStartTimeoutMs = 3000;

void Tell(const std::string& text) { std::cerr << Utf8ToSystem(text) << std::flush; }

// Qt's window system from the module beside the program, or nullptr (said
// on standard error) when the module cannot be opened.
std::unique_ptr<WindowSystem> OpenQtWindows(const std::string& title) {
  const std::string module = ExecutableFolder() + "/" PAGELARK_WINDOW_MODULE;
  Result<std::unique_ptr<WindowSystem>> opened = OpenWindowModule(module, title, kQtStartTimeoutMs);
  if (!opened.ok()) {
    Tell("pagelark: ウィンドウの部品を開けません (" + opened.reason() +
         ")。ウィンドウを使わずに続けます\n");
    return nullptr;
  }
  return std::move(*opened);
}

// The executable's name without folder and extension: the program's title.
std::string ApplicationTitle(const char* argv0) {
  std::string name = argv0 != nullptr ? argv0 : "pagelark";
  name = name.substr(name.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace
}  // namespace pagelark

int main(int argc, char** argv) {
  using namespace pagelark;
  ReopenClosedStandardDescriptors();
  std::setlocale(LC_ALL, "");
  // A write past a size limit or into a closed pipe fails with its error
  // instead of ending the program; children start with the defaults again.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);

  PosixEnvironment environment;
  PosixFileSystem files;
  PosixProcessService processes;
  const PosixPlaces places(environment, files, PAGELARK_SYSCONFDIR);
  const std::string title = ApplicationTitle(argc > 0 ? argv[0] : nullptr);
  // Qt when a window is first needed and Qt can show one, the terminal
  // otherwise and from the moment the display goes away.
  TerminalWindowSystem terminal(title, std::cerr, IsTerminal(STDERR_FILENO),
                                [] { return TerminalColumns(STDERR_FILENO); });
  FallbackWindowSystem windows(
      [&]() -> std::unique_ptr<WindowSystem> {
        const DisplayCheck display = CheckDisplay(environment);
        if (!display.may_answer) return nullptr;
        return OpenQtWindows(title);
      },
      terminal,
      [] { Tell("pagelark: ディスプレイとの接続が切れました。ウィンドウを使わずに続けます\n"); });
  FileRegistry registry(files, places.UserSettingsHive(), places.MachineSettingsHive(),
                        places.DiscoverGhostscript());

  const FontconfigFonts fonts(FontCacheFile(places.UserCacheFolder()));

  const Result<std::string> current = files.CurrentDirectory();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ConverterApp app({files, processes, windows, registry, places,
                    PathContext{places.path_style(), current.ok() ? *current : ""},
                    ActiveCodePage(), ShellJoin(arguments), std::cerr, &std::cout,
                    ReadMachineCapacity(), &terminal, AvailableMemory, &fonts});
  app.InitInstance(arguments);
  if (const int signal_number = CaughtTerminationSignal(); signal_number != 0) {
    // The batch stopped and cleaned up; end by the signal, as the caller
    // (a shell, a session manager) expects of a program it asked to end.
    std::cerr.flush();
    ::signal(signal_number, SIG_DFL);
    // Also when the caller had it blocked: the program was ended by it.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
  }
  return app.ExitInstance();
}
