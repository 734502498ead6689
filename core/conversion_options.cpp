#include "core/conversion_options.h"

#include <limits>

#include "core/output_format.h"

namespace pagelark {

namespace {

// Must match the space padding of KeywordTable and FormatTable, since a slot is found by dividing
// an offset by it.
constexpr int kColumnWidth = 8;

bool IsCWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int LookupColumn(std::string_view table, std::string_view text) {
  const std::size_t offset = table.find(text);
  if (offset == std::string_view::npos) return -1;
  // Any piece of a name selects its column, and the leftmost match wins: "O" is found at offset 9,
  // inside FORMAT, while "OU" is found at 16 and gives OUTPUT.
  return static_cast<int>(offset / kColumnWidth);
}

std::string FoldToUpperAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

std::int32_t ParseLeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
  bool negative = false;
  // One sign at most is taken, so "+-5" has no digits after its sign and reads as 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at 2147483648 keeps the next multiplication by ten well inside 64 bits,
    // however many digits follow.
    if (value > -kMin) value = -kMin;  // saturate; clamped below
  }
  if (negative) value = -value;
  if (value > kMax) value = kMax;
  if (value < kMin) value = kMin;
  return static_cast<std::int32_t>(value);
}

void ConversionOptions::ParseParam(std::string_view param, bool is_flag, bool /*is_last*/,
                                   const PathContext& paths) {
  const std::string folded = FoldToUpperAscii(param);
  if (is_flag) {
    ParseFlag(param, folded);
  } else {
    ApplyValue(param, folded, paths);
  }
}

void ConversionOptions::Refuse(std::string reason) {
  if (!ParseError || ParseErrorReason.empty()) ParseErrorReason = std::move(reason);
  ParseError = true;
}

void ConversionOptions::ParseFlag(std::string_view param, std::string_view folded) {
  if (PendingKeyword != kNoKeyword) {
    // The flag is not looked up and the pending keyword keeps waiting; a
    // count that takes no sign says so of the value that was given.
    const std::string given = "-" + std::string(param);
    if (PendingKeyword == kJobs) {
      Refuse("JOBS の値は 1 以上の整数です: " + given);
    } else if (PendingKeyword == kTimeout) {
      Refuse("TIMEOUT の値は 0 以上の整数 (秒) です: " + given);
    } else {
      ParseError = true;
    }
    return;
  }
  const int slot = LookupColumn(KeywordTable, folded);
  if (slot < 0) {
    ParseError = true;
    return;
  }
  const std::int32_t keyword = slot + 1;
  if (keyword == kQuiet) {
    Quiet = true;
  } else if (keyword == kNoWarn) {
    NoWarn = true;
  } else {
    PendingKeyword = keyword;
  }
}

void ConversionOptions::ApplyValue(std::string_view value, std::string_view folded,
                                   const PathContext& paths) {
  const std::int32_t keyword = PendingKeyword;
  PendingKeyword = kNoKeyword;
  switch (keyword) {
    case kDpi:
      if (const std::int32_t dpi = ParseLeadingInteger(value); dpi != 0) Dpi = dpi;
      break;
    case kFormat: {
      const int slot = LookupColumn(FormatTable, folded);
      Format = slot >= 0 ? slot + 1 : kFormatJpeg;
      break;
    }
    case kOutput:
      if (!Resolvable(value, "OUTPUT", paths)) break;
      StorePath(Output,
                RemoveTrailingSeparator(
                    paths.style, MakeAbsolutePath(paths.style, value, paths.current_directory)),
                "OUTPUT", paths.style);
      break;
    case kJobs:
      if (const std::int32_t jobs = ParseLeadingInteger(value); jobs >= 1) {
        Jobs = jobs;
      } else {
        Refuse("JOBS の値は 1 以上の整数です: " + std::string(value));
      }
      break;
    case kTimeout:
      // A count of seconds as JOBS reads its count; "0" is no limit.
      if (const std::size_t digit = value.find_first_not_of(" \t\n\v\f\r");
          digit != std::string_view::npos && value[digit] >= '0' && value[digit] <= '9') {
        Timeout = ParseLeadingInteger(value);
      } else {
        Refuse("TIMEOUT の値は 0 以上の整数 (秒) です: " + std::string(value));
      }
      break;
    case kLog:
      if (!Resolvable(value, "LOG", paths)) break;
      StorePath(LogPath, MakeAbsolutePath(paths.style, value, paths.current_directory), "LOG",
                paths.style);
      break;
    default:
      Files.emplace_back(value);
      break;
  }
}

bool ConversionOptions::Resolvable(std::string_view value, std::string_view keyword,
                                   const PathContext& paths) {
  const Status resolvable = CheckResolvable(value, std::string(keyword) + " の値", paths);
  if (resolvable.ok()) return true;
  Refuse(resolvable.reason());
  return false;
}

Status CheckResolvable(std::string_view path, std::string_view what, const PathContext& paths) {
  if (!paths.current_directory.empty() || IsAbsolutePath(paths.style, path)) return Status::Ok();
  return Status::Error(std::string(what) + " " + std::string(path) +
                       " は相対パスですが、現在のフォルダがありません (削除されています)");
}

void ConversionOptions::StorePath(std::string& field, std::string path, std::string_view keyword,
                                  PathStyle style) {
  const std::size_t limit = MaxPathLength(style);
  if (path.size() > limit) {
    // Refused, never cut: a shortened path would name another place.
    Refuse(std::string(keyword) + " の値が長すぎます (" + std::to_string(path.size()) +
           " バイト、上限 " + std::to_string(limit) + " バイト)");
    return;
  }
  field = std::move(path);
}

std::string_view ConversionOptions::GetDeviceName() const { return DeviceName(Format); }

std::string_view ConversionOptions::GetExtension() const { return FileExtension(Format); }

const std::string* ConversionOptions::GetFile(int index) const {
  if (index < 0 || index >= GetFileCount()) return nullptr;
  return &Files[static_cast<std::size_t>(index)];
}

void ParseCommandLine(ConversionOptions& options, const std::vector<std::string>& arguments,
                      const PathContext& paths) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    const bool is_flag =
        !argument.empty() &&
        (argument[0] == '-' || (paths.style == PathStyle::Windows && argument[0] == '/'));
    // Only one prefix character goes: "--DPI" is looked up as "-DPI", which the table does not
    // hold, and is an error.
    if (is_flag) argument.remove_prefix(1);
    options.ParseParam(argument, is_flag, i + 1 == arguments.size(), paths);
  }
}

}  // namespace pagelark
