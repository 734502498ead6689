// The Ghostscript run for one input file: its argument vector, the extra
// environment of the child, and the output files it names.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"
#include "core/conversion_options.h"
#include "ghostscript/installation.h"

namespace pagelark {

// Ghostscript never sees a user's path: it reads the input the program
// opened (an inherited descriptor), and writes its pages into a staging
// folder of the run's own, its current folder, under plain names that the
// batch then renames into place.
struct GhostscriptCommand {
  // arguments[0] is the program. Handed to the process start as they are:
  // no shell and no re-splitting ever sees them.
  std::vector<std::string> arguments;
  // Variables set for the child on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Inherited variables left out: Ghostscript's own option variables
  // (GS_OPTIONS, GS_LIB, GS_FONTPATH, GS_DEVICE, ...), through which the
  // user's environment could change the command line's meaning, -dNOSAFER
  // or an init file of its own among them.
  std::vector<std::string> unset_prefixes;
  // Absolute folder and base name of the images, as the user reads them.
  std::string output_folder;
  std::string base_name;
  std::string extension;
  // What the staged pages' names begin with, and the document's page that
  // the first of them is: a run over a range of pages numbers its pages
  // from 1 as well.
  std::string staged_prefix = "p_";
  int first_page = 1;
  // The document's last page this run's pages are taken up to; 0: to the end.
  int last_page = 0;
  // Where "-sOutputFile=" is among the arguments.
  std::size_t output_argument = 0;

  // The image of a page (1 for the first) under its final name: folder,
  // separator, base name, "_", the page number in three digits, extension.
  std::string PageFile(int page, PathStyle style) const;
  // The same name inside the output folder: base name, "_", number, extension.
  std::string PageName(int page) const;
  // The name Ghostscript writes its page (1 for its first) under, in the
  // staging folder.
  std::string StagedPage(int page) const;
};

// The same run over pages first to last (0: to the end) only, its pages
// staged under names of its own ("r2_p_001.ext" for the range numbered 2),
// and published up to last.
// Fails when whole was not made by BuildGhostscriptCommand.
Result<GhostscriptCommand> ForPages(const GhostscriptCommand& whole, int first, int last,
                                    int number);

// The staging folder's temporary folder, for Ghostscript's own scratch files.
inline constexpr const char* kStagedTemporaryFolder = "tmp";

// The output folder of an input: its own folder with Output "-" (the current
// folder for a bare name; ".." and links as the kernel resolves them, not
// resolved as text), else Output; absolute either way.
std::string OutputFolderFor(const ConversionOptions& options, std::string_view input,
                            const PathContext& paths);

// Refuses, with the reason, an input whose path or one of its names is
// longer than the platform allows: such a file cannot exist.
Status CheckInputLength(std::string_view input, const PathContext& paths);

// The run for input, which Ghostscript reads as input_for_child. Fails, with
// the reason, only when the input or the image names would be longer than
// the platform allows.
Result<GhostscriptCommand> BuildGhostscriptCommand(const ConversionOptions& options,
                                                   const GhostscriptFolders& folders,
                                                   std::string_view input,
                                                   std::string_view input_for_child,
                                                   const PathContext& paths);

}  // namespace pagelark
