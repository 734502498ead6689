#include "core/ghostscript_command.h"

#include <algorithm>
#include <cstdio>

namespace pagelark {

namespace {

std::string TooLong(std::string_view what, std::size_t length, std::size_t limit) {
  return std::string(what) + "が長すぎます (" + std::to_string(length) + " バイト、上限 " +
         std::to_string(limit) + " バイト)";
}

}  // namespace

std::string GhostscriptCommand::PageFile(int page, PathStyle style) const {
  return output_folder + PathSeparator(style) + PageName(page);
}

std::string GhostscriptCommand::PageName(int page) const {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", page);
  return base_name + "_" + number + extension;
}

std::string GhostscriptCommand::StagedPage(int page) const {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", page);
  return staged_prefix + number + extension;
}

Result<GhostscriptCommand> ForPages(const GhostscriptCommand& whole, int first, int last,
                                    int number) {
  const std::string output_file = "-sOutputFile=" + whole.staged_prefix + "%03d" + whole.extension;
  if (whole.output_argument >= whole.arguments.size() ||
      whole.arguments[whole.output_argument] != output_file) {
    return Status::Error("the command has no output file where it was put: " + output_file);
  }
  GhostscriptCommand range = whole;
  range.staged_prefix = "r" + std::to_string(number) + "_p_";
  range.first_page = first;
  range.last_page = last;
  std::vector<std::string> pages = {"-dFirstPage=" + std::to_string(first)};
  if (last > 0) pages.push_back("-dLastPage=" + std::to_string(last));
  // The page options go just before the output file, which names the
  // range's own staged pages.
  const auto output = range.arguments.begin() + static_cast<std::ptrdiff_t>(whole.output_argument);
  range.arguments.insert(output, pages.begin(), pages.end());
  range.output_argument = whole.output_argument + pages.size();
  range.arguments[range.output_argument] =
      "-sOutputFile=" + range.staged_prefix + "%03d" + whole.extension;
  return range;
}

std::string OutputFolderFor(const ConversionOptions& options, std::string_view input,
                            const PathContext& paths) {
  if (options.Output == SameFolderMarker) {
    return JoinToCurrentDirectory(paths.style, FolderPart(paths.style, input),
                                  paths.current_directory);
  }
  return MakeAbsolutePath(paths.style, options.Output, paths.current_directory);
}

Status CheckInputLength(std::string_view input, const PathContext& paths) {
  const std::size_t limit = MaxPathLength(paths.style);
  const std::string absolute_input =
      JoinToCurrentDirectory(paths.style, input, paths.current_directory);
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
                                                   std::string_view input_for_child,
                                                   const PathContext& paths) {
  const std::size_t limit = MaxPathLength(paths.style);
  if (Status length = CheckInputLength(input, paths); !length.ok()) return length;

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
  // A verbatim Windows path (\\?\) keeps "/" in its last name: no file can
  // have such a name, and in the output folder it would be a separator.
  // Read by characters of the code page: in Shift_JIS a character's second
  // byte can be the backslash's ("表" is 0x95 0x5C).
  for (std::size_t at = 0; at < command.base_name.size(); ++at) {
    if (IsSeparatorAt(paths.style, command.base_name, at)) {
      return Status::Error("出力ファイル名に区切りの文字があります: " + command.PageName(1));
    }
  }

  command.arguments = {
      folders.program,
      "-dSAFER",
      "-dBATCH",
      "-dNOPAUSE",
      // What Ghostscript and the document write to standard output (most of
      // Ghostscript 10's PDF warnings and errors) joins standard error, in
      // the order written, so that the capture holds it.
      "-sstdout=%stderr",
      "-I" + folders.work,
      "-sFONTPATH=" + folders.fonts,
      "-sDEVICE=" + std::string(options.GetDeviceName()),
      "-r" + std::to_string(options.Dpi),
      "-dGraphicsAlphaBits=4",
      "-dTextAlphaBits=4",
      // Plain ASCII, relative to the staging folder: the only placeholder is
      // the page number, and no name of the user's is ever parsed.
      "-sOutputFile=" + command.staged_prefix + "%03d" + command.extension,
      // "-f" makes Ghostscript read the next text as a file name whatever
      // it begins with.
      "-f" + std::string(input_for_child),
  };
  command.output_argument = command.arguments.size() - 2;
  // Under -dSAFER a document may still use Ghostscript's temporary folder:
  // a private one inside the staging folder, on the output's disk.
  for (const std::string& variable : folders.temporary_variables) {
    command.environment.emplace_back(variable, kStagedTemporaryFolder);
  }
  command.unset_prefixes = {"GS_"};
  return command;
}

}  // namespace pagelark
