// The command-line parser and the Ghostscript command built from what it
// parsed. Arguments are the input split at zero bytes; the first byte picks
// the path style.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/conversion_options.h"
#include "core/ghostscript_command.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Placeholders Ghostscript would see in the pattern: a "%" not doubled.
int Placeholders(const std::string& pattern) {
  int count = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
    } else {
      ++count;
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pagelark;
  if (size == 0) return 0;
  const PathContext paths = data[0] & 1 ? PathContext{PathStyle::Windows, "C:\\work"}
                                        : PathContext{PathStyle::Posix, "/home/u/work"};
  std::vector<std::string> arguments(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  ConversionOptions options;
  ParseCommandLine(options, arguments, paths);

  const std::int32_t pending = options.PendingKeyword;
  // The keywords that take a value: DPI, FORMAT, OUTPUT, LOG, JOBS, TIMEOUT.
  Check(pending == 0 || pending == 1 || pending == 2 || pending == 3 || pending == 6 ||
        pending == 7 || pending == 8);
  Check(options.Format >= 1 && options.Format <= 4);
  Check(options.Output == "-" || IsAbsolutePath(paths.style, options.Output));
  Check(options.LogPath.empty() || IsAbsolutePath(paths.style, options.LogPath));
  Check(options.Output.size() <= MaxPathLength(paths.style));
  Check(options.GetFileCount() <= static_cast<int>(arguments.size()));

  const GhostscriptFolders folders{
      "/usr/bin/gs", "/run/user/1/pagelark/Pagelark", "/usr/share/fonts", {"TMPDIR"}};
  for (const std::string& file : options.Files) {
    const Result<GhostscriptCommand> command =
        BuildGhostscriptCommand(options, folders, file, "/dev/fd/3", paths);
    if (!command.ok()) continue;
    // Ghostscript sees no name of the user's: a fixed relative pattern with
    // one placeholder, and the descriptor it inherits.
    Check(command->arguments.size() == 13);
    Check(command->arguments[11] == "-sOutputFile=p_%03d" + command->extension);
    Check(Placeholders(command->arguments[11]) == 1);
    Check(command->arguments[12] == "-f/dev/fd/3");
    // The final names: the output folder, absolute, then the base name with
    // no separator in it.
    Check(IsAbsolutePath(paths.style, command->output_folder));
    const std::string first = command->PageFile(1, paths.style);
    Check(first.rfind(command->output_folder, 0) == 0);
    Check(LastComponent(paths.style, first) == command->base_name + "_001" + command->extension);
    Check(command->StagedPage(1) == "p_001" + command->extension);
  }
  return 0;
}
