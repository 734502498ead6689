// The options of one run, and the parser that fills them from the command
// line: flags are looked up by substring in a fixed keyword table, values
// follow their flag as the next argument, and everything else is an input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_rules.h"
#include "base/status.h"

namespace pagelark {

// The output value meaning "each input's images go next to that input".
inline constexpr std::string_view SameFolderMarker = "-";

// What relative OUTPUT and LOG values are resolved against.
struct PathContext {
  PathStyle style = PathStyle::Posix;
  // Empty when there is none (it was deleted): relative names then resolve
  // against nothing, and are refused.
  std::string current_directory;
};

// Refuses, with the reason, a relative path when there is no current folder
// to resolve it against; what names it (for the message) is what.
Status CheckResolvable(std::string_view path, std::string_view what, const PathContext& paths);

class ConversionOptions {
 public:
  // Columns of eight characters; a keyword's code is its slot plus one.
  // JOBS comes after the six others, and TIMEOUT after JOBS, so every
  // piece that named a keyword before the later ones came still does.
  static constexpr std::string_view KeywordTable =
      "DPI     FORMAT  OUTPUT  QUIET   NOWARN  LOG     JOBS    TIMEOUT ";
  // Four columns of eight characters; a format's code is its slot plus one.
  static constexpr std::string_view FormatTable = "BMP     JPEG    PNG     TIFF    ";

  enum Keyword : std::int32_t {
    kNoKeyword = 0,
    kDpi = 1,
    kFormat = 2,
    kOutput = 3,
    kQuiet = 4,
    kNoWarn = 5,
    kLog = 6,
    kJobs = 7,
    kTimeout = 8,
  };

  std::int32_t Dpi = 150;
  std::int32_t Format = 2;
  std::string Output = std::string(SameFolderMarker);
  bool Quiet = false;
  bool NoWarn = false;
  std::string LogPath;
  // How many conversions run at once; 0 lets the batch choose.
  std::int32_t Jobs = 0;
  // Seconds one Ghostscript run may take; 0 for no limit. Not stored.
  std::int32_t Timeout = 0;
  // Set when the command line breaks the option syntax or a value is
  // refused; never cleared.
  bool ParseError = false;
  // Why a value was refused; empty when ParseError comes from the syntax.
  std::string ParseErrorReason;
  // Input names exactly as typed, in command-line order.
  std::vector<std::string> Files;
  std::int32_t PendingKeyword = kNoKeyword;

  // One argument, its flag prefix already removed.
  void ParseParam(std::string_view param, bool is_flag, bool is_last, const PathContext& paths);

  std::string_view GetDeviceName() const;
  std::string_view GetExtension() const;
  int GetFileCount() const { return static_cast<int>(Files.size()); }
  // The name at index, or nullptr when the index is out of range.
  const std::string* GetFile(int index) const;

 private:
  void ParseFlag(std::string_view param, std::string_view folded);
  // Marks the command line wrong; the first reason found is the one said.
  void Refuse(std::string reason);
  void ApplyValue(std::string_view value, std::string_view folded, const PathContext& paths);
  void StorePath(std::string& field, std::string path, std::string_view keyword, PathStyle style);
  // False, with the parse error set, for a value that cannot be resolved.
  bool Resolvable(std::string_view value, std::string_view keyword, const PathContext& paths);
};

// Feeds every argument after the program's own name to ParseParam. A "-"
// marks a flag; so does "/" with Windows paths only, since "/" begins every
// absolute POSIX path.
void ParseCommandLine(ConversionOptions& options, const std::vector<std::string>& arguments,
                      const PathContext& paths);

// Leftmost occurrence of text in a table of eight-character columns, as the
// column's slot; -1 when it does not occur. The empty text is slot 0.
int LookupColumn(std::string_view table, std::string_view text);

// Bytes a to z made capital; every other byte unchanged.
std::string FoldToUpperAscii(std::string_view text);

// Leading white space, an optional sign, decimal digits up to the first other
// character; 0 without digits; clamped to the 32-bit range.
std::int32_t ParseLeadingInteger(std::string_view text);

}  // namespace pagelark
