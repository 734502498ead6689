#include "core/ghostscript_command.h"

#include <cstdio>

#include "base/utf8.h"

namespace pagelark {

namespace {

std::string TooLong(std::string_view what, std::size_t length, std::size_t limit) {
  return std::string(what) + "が長すぎます (" + std::to_string(length) + " バイト、上限 " +
         std::to_string(limit) + " バイト)";
}

}  // namespace

std::string GhostscriptCommand::PageFile(int page, PathStyle style) const {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", page);
  return output_folder + PathSeparator(style) + base_name + "_" + number + extension;
}

std::string OutputFolderFor(const ConversionOptions& options, std::string_view input,
                            const PathContext& paths) {
  const std::string folder =
      options.Output == SameFolderMarker ? FolderPart(paths.style, input) : options.Output;
  return MakeAbsolutePath(paths.style, folder, paths.current_directory);
}

Status CheckInputLength(std::string_view input, const PathContext& paths) {
  const std::size_t limit = MaxPathLength(paths.style);
  const std::string absolute_input = MakeAbsolutePath(paths.style, input, paths.current_directory);
  if (absolute_input.size() > limit) {
    return Status::Error(TooLong("入力ファイルのパス", absolute_input.size(), limit));
  }
  const std::size_t longest = LongestComponent(paths.style, absolute_input);
  if (longest > MaxNameLength(paths.style)) {
    return Status::Error(TooLong("入力ファイルの名前", longest, MaxNameLength(paths.style)));
  }
  return Status::Ok();
}

Result<GhostscriptCommand> BuildGhostscriptCommand(const ConversionOptions& options,
                                                   const GhostscriptFolders& folders,
                                                   std::string_view input,
                                                   const PathContext& paths) {
  const std::size_t limit = MaxPathLength(paths.style);
  if (Status length = CheckInputLength(input, paths); !length.ok()) return length;
  const std::string absolute_input = MakeAbsolutePath(paths.style, input, paths.current_directory);

  GhostscriptCommand command;
  command.output_folder = OutputFolderFor(options, input, paths);
  command.base_name = RemoveExtension(LastComponent(paths.style, input));
  command.extension = std::string(options.GetExtension());
  const std::string first_page = command.PageFile(1, paths.style);
  if (first_page.size() > limit) {
    return Status::Error(TooLong("出力ファイルのパス", first_page.size(), limit));
  }
  const std::string first_name = LastComponent(paths.style, first_page);
  if (first_name.size() > MaxNameLength(paths.style)) {
    return Status::Error(TooLong("出力ファイル名", first_name.size(), MaxNameLength(paths.style)));
  }

  // Ghostscript reads its arguments as UTF-8 and drops bytes that are not:
  // such a name would send the images, or read the input, somewhere else.
  // (Where the system hands a child the names' characters, every name of
  // the code page arrives whole.)
  if (folders.names_must_be_utf8 && !IsValidUtf8(absolute_input)) {
    return Status::Error("入力ファイルの名前が UTF-8 ではないため、Ghostscript に渡せません");
  }
  if (folders.names_must_be_utf8 && !IsValidUtf8(command.output_folder)) {
    return Status::Error("出力先のフォルダ名が UTF-8 ではないため、Ghostscript に渡せません: " +
                         command.output_folder);
  }

  // Every "%" of the names doubled, so that the page number is the only
  // placeholder and a "%pipe%" or "|" can never become a command.
  const std::string pattern = EscapePercent(command.output_folder) + PathSeparator(paths.style) +
                              EscapePercent(command.base_name) + "_%03d" + command.extension;
  command.arguments = {
      folders.program,
      "-dSAFER",
      "-dBATCH",
      "-dNOPAUSE",
      "-I" + folders.work,
      "-sFONTPATH=" + folders.fonts,
      "-sDEVICE=" + std::string(options.GetDeviceName()),
      "-r" + std::to_string(options.Dpi),
      "-dGraphicsAlphaBits=4",
      "-dTextAlphaBits=4",
      "-sOutputFile=" + pattern,
      // "-f" makes Ghostscript read the next text as a file name whatever
      // it begins with ("-", "@", "%").
      "-f" + absolute_input,
  };
  // Under -dSAFER a document may still use Ghostscript's temporary folder;
  // that folder is the private one inside the work folder.
  if (!folders.temporary.empty()) {
    for (const std::string& variable : folders.temporary_variables) {
      command.environment.emplace_back(variable, folders.temporary);
    }
  }
  return command;
}

}  // namespace pagelark
