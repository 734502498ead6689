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
  Check(pending == 0 || pending == 1 || pending == 2 || pending == 3 || pending == 6);
  Check(options.Format >= 1 && options.Format <= 4);
  Check(options.Output == "-" || IsAbsolutePath(paths.style, options.Output));
  Check(options.LogPath.empty() || IsAbsolutePath(paths.style, options.LogPath));
  Check(options.Output.size() <= MaxPathLength(paths.style));
  Check(options.GetFileCount() <= static_cast<int>(arguments.size()));

  const GhostscriptFolders folders{"/usr/bin/gs",
                                   "/run/user/1/pagelark/Pagelark",
                                   "/usr/share/fonts",
                                   "/run/user/1/pagelark/Pagelark/tmp",
                                   {"TMPDIR"}};
  for (const std::string& file : options.Files) {
    const Result<GhostscriptCommand> command =
        BuildGhostscriptCommand(options, folders, file, paths);
    if (!command.ok()) continue;
    Check(command->arguments.size() == 13);
    const std::string& output = command->arguments[11];
    Check(output.rfind("-sOutputFile=", 0) == 0);
    const std::string pattern = output.substr(13);
    Check(IsAbsolutePath(paths.style, command->output_folder));
    Check(pattern.rfind(EscapePercent(command->output_folder), 0) == 0);
    Check(Placeholders(pattern) == 1);
    Check(pattern.size() >= 4 + command->extension.size() &&
          pattern.compare(pattern.size() - command->extension.size() - 4, 4, "%03d") == 0);
    Check(command->arguments[12].rfind("-f", 0) == 0);
    Check(IsAbsolutePath(paths.style, command->arguments[12].substr(2)));
  }
  return 0;
}
