// For now: parses the command line and prints the Ghostscript command that
// each input file would be converted with.
#include <filesystem>
#include <iostream>

#include "core/conversion_options.h"
#include "core/ghostscript_command.h"
#include "core/shell_quote.h"

int main(int argc, char** argv) {
  using namespace pagelark;
  const PathContext paths{kNativePathStyle, std::filesystem::current_path().string()};
  ConversionOptions options;
  ParseCommandLine(options, std::vector<std::string>(argv + 1, argv + argc), paths);
  if (options.ParseError) {
    std::cerr << "起動パラメータの書式が間違っています\n" << options.ParseErrorReason << "\n";
    return 2;
  }
  const GhostscriptFolders folders{"/usr", "/tmp", "/usr/share/fonts"};
  for (const std::string& file : options.Files) {
    const auto command = BuildGhostscriptCommand(options, folders, file, paths);
    std::cout << (command ? ShellJoin(command->arguments) : command.reason()) << "\n";
  }
  return 0;
}
