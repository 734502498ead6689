#include "base/path_rules.h"

#include <algorithm>
#include <vector>

namespace pagelark {

namespace {

bool HasDriveLetter(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// Length of the root prefix that canonicalisation never touches.
std::size_t RootLength(PathStyle style, std::string_view path) {
  if (style == PathStyle::Posix) return !path.empty() && path[0] == '/' ? 1 : 0;
  if (HasDriveLetter(path)) return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return 2;
  return !path.empty() && path[0] == '\\' ? 1 : 0;
}

// Offset just behind the last separator (or drive colon), 0 when none.
std::size_t LastComponentStart(PathStyle style, std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(style, path[i - 1])) return i;
  }
  if (style == PathStyle::Windows && HasDriveLetter(path)) return 2;
  return 0;
}

}  // namespace

std::size_t LongestComponent(PathStyle style, std::string_view path) {
  std::size_t longest = 0, current = 0;
  for (char c : path) {
    current = IsPathSeparator(style, c) ? 0 : current + 1;
    longest = std::max(longest, current);
  }
  return longest;
}

char PathSeparator(PathStyle style) { return style == PathStyle::Posix ? '/' : '\\'; }

bool IsPathSeparator(PathStyle style, char c) { return c == PathSeparator(style); }

bool IsAbsolutePath(PathStyle style, std::string_view path) {
  if (path.empty()) return false;
  if (style == PathStyle::Posix) return path[0] == '/';
  return path[0] == '\\' || HasDriveLetter(path);
}

bool IsRootPath(PathStyle style, std::string_view path) {
  return !path.empty() && RootLength(style, path) == path.size() &&
         (style == PathStyle::Posix || path != "\\\\");
}

std::string JoinPath(PathStyle style, std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && !IsPathSeparator(style, joined.back()) &&
      !(style == PathStyle::Windows && joined.size() == 2 && HasDriveLetter(joined)) &&
      !name.empty()) {
    joined += PathSeparator(style);
  }
  std::size_t skip = 0;
  while (!joined.empty() && IsPathSeparator(style, joined.back()) && skip < name.size() &&
         IsPathSeparator(style, name[skip])) {
    ++skip;
  }
  joined.append(name.substr(skip));
  return joined;
}

std::string CanonicalizePath(PathStyle style, std::string_view path) {
  const std::size_t root_length = RootLength(style, path);
  const char separator = PathSeparator(style);
  std::vector<std::string_view> segments;
  std::size_t start = root_length;
  while (start <= path.size()) {
    std::size_t end = path.find(separator, start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string result(path.substr(0, root_length));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += separator;
    result.append(segments[i]);
  }
  const bool had_trailing = path.size() > root_length && IsPathSeparator(style, path.back());
  if (had_trailing && !segments.empty()) result += separator;
  return result;
}

std::string MakeAbsolutePath(PathStyle style, std::string_view path,
                             std::string_view current_directory) {
  if (IsAbsolutePath(style, path)) return std::string(path);
  return CanonicalizePath(style, JoinPath(style, current_directory, path));
}

std::string JoinToCurrentDirectory(PathStyle style, std::string_view path,
                                   std::string_view current_directory) {
  if (IsAbsolutePath(style, path)) return std::string(path);
  return JoinPath(style, current_directory, path);
}

std::string RemoveTrailingSeparator(PathStyle style, std::string_view path) {
  if (!path.empty() && IsPathSeparator(style, path.back()) && !IsRootPath(style, path)) {
    path.remove_suffix(1);
  }
  return std::string(path);
}

std::string FolderPart(PathStyle style, std::string_view path) {
  const std::size_t start = LastComponentStart(style, path);
  if (start == 0) return std::string();
  std::string_view folder = path.substr(0, start);
  // Keep the separator only where the folder is a root folder.
  if (IsPathSeparator(style, folder.back()) && !IsRootPath(style, folder)) {
    folder.remove_suffix(1);
  }
  return std::string(folder);
}

std::string LastComponent(PathStyle style, std::string_view path) {
  return std::string(path.substr(LastComponentStart(style, path)));
}

std::string RemoveExtension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
}

std::string EscapePercent(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

}  // namespace pagelark
