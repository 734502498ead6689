#include "base/path_rules.h"

#include <algorithm>
#include <vector>

namespace pagelark {

namespace {

CodePage windows_path_code_page = CodePage::kSingleByte;

bool HasDriveLetter(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// A "\\?\" path goes to the file system as it is written: there Windows
// takes no "/" for a separator.
bool IsVerbatim(PathStyle style, std::string_view path) {
  return style == PathStyle::Windows && path.substr(0, 4) == "\\\\?\\";
}

// The two separators that begin a network path ("\\server", "//server").
bool HasNetworkStart(PathStyle style, std::string_view path) {
  return style == PathStyle::Windows && IsSeparatorAt(style, path, 0) &&
         IsSeparatorAt(style, path, 1);
}

// Length of the root prefix that canonicalisation never touches.
std::size_t RootLength(PathStyle style, std::string_view path) {
  if (style == PathStyle::Posix) return !path.empty() && path[0] == '/' ? 1 : 0;
  if (HasDriveLetter(path)) return IsSeparatorAt(style, path, 2) ? 3 : 2;
  if (HasNetworkStart(style, path)) return 2;
  return IsSeparatorAt(style, path, 0) ? 1 : 0;
}

bool HasDoubleByteCharacters(PathStyle style) {
  return style == PathStyle::Windows && windows_path_code_page != CodePage::kUtf8 &&
         windows_path_code_page != CodePage::kSingleByte;
}

// The first separator at or after start, npos when none.
std::size_t FindSeparator(PathStyle style, std::string_view path, std::size_t start) {
  for (std::size_t i = start; i < path.size(); ++i) {
    if (IsSeparatorAt(style, path, i)) return i;
  }
  return std::string_view::npos;
}

// Offset just behind the last separator (or drive colon), 0 when none.
std::size_t LastComponentStart(PathStyle style, std::string_view path) {
  // Tests the byte before i, so i itself is the start of the component: 2 for "a/b", and the full
  // length for a path that ends with a separator.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparatorAt(style, path, i - 1)) return i;
  }
  if (style == PathStyle::Windows && HasDriveLetter(path)) return 2;
  return 0;
}

bool EndsWithSeparator(PathStyle style, std::string_view path) {
  return !path.empty() && IsSeparatorAt(style, path, path.size() - 1);
}

}  // namespace

void SetWindowsPathCodePage(CodePage code_page) { windows_path_code_page = code_page; }

std::size_t LongestComponent(PathStyle style, std::string_view path) {
  std::size_t longest = 0, current = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A separator resets the count, so "ab/cde" gives 3. Lengths are in bytes, not characters.
    current = IsSeparatorAt(style, path, i) ? 0 : current + 1;
    longest = std::max(longest, current);
  }
  return longest;
}

char PathSeparator(PathStyle style) { return style == PathStyle::Posix ? '/' : '\\'; }

bool IsPathSeparator(PathStyle style, char c) {
  return c == PathSeparator(style) || (style == PathStyle::Windows && c == '/');
}

bool IsSeparatorAt(PathStyle style, std::string_view path, std::size_t index) {
  if (index >= path.size() || !IsPathSeparator(style, path[index])) return false;
  if (path[index] == '/' && IsVerbatim(style, path)) return false;
  if (!HasDoubleByteCharacters(style)) return true;
  // A second byte is known only by reading the characters from the start.
  std::size_t i = 0;
  while (i < index) {
    i += IsLeadByte(windows_path_code_page, static_cast<unsigned char>(path[i])) ? 2 : 1;
  }
  return i == index;
}

bool IsAbsolutePath(PathStyle style, std::string_view path) {
  if (path.empty()) return false;
  if (style == PathStyle::Posix) return path[0] == '/';
  return IsSeparatorAt(style, path, 0) || HasDriveLetter(path);
}

bool IsRootPath(PathStyle style, std::string_view path) {
  return !path.empty() && RootLength(style, path) == path.size() &&
         !(path.size() == 2 && HasNetworkStart(style, path));
}

std::string JoinPath(PathStyle style, std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // A bare drive gets no separator: "C:" and "a" give "C:a", relative to the drive's current
  // folder, where "C:\a" would mean its root.
  if (!joined.empty() && !EndsWithSeparator(style, joined) &&
      !(style == PathStyle::Windows && joined.size() == 2 && HasDriveLetter(joined)) &&
      !name.empty()) {
    joined += PathSeparator(style);
  }
  std::size_t skip = 0;
  // Leading separators of name are dropped only if one is already there: "/a/" and "//b" give
  // "/a/b". With an empty folder, "/b" stays as it is.
  while (EndsWithSeparator(style, joined) && skip < name.size() &&
         IsSeparatorAt(style, name, skip)) {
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
    std::size_t end = FindSeparator(style, path, start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      // With no segment left to remove, the ".." is simply dropped: "/../a" gives "/a".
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
  // The root's own separator does not count as trailing. The test for segments keeps "/a/../" from
  // becoming "//", and the relative "a/../" from turning into the root "/".
  const bool had_trailing = path.size() > root_length && EndsWithSeparator(style, path);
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
  if (EndsWithSeparator(style, path) && !IsRootPath(style, path)) {
    path.remove_suffix(1);
  }
  return std::string(path);
}

std::string FolderPart(PathStyle style, std::string_view path) {
  const std::size_t start = LastComponentStart(style, path);
  if (start == 0) return std::string();
  std::string_view folder = path.substr(0, start);
  // Keep the separator only where the folder is a root folder.
  if (EndsWithSeparator(style, folder) && !IsRootPath(style, folder)) {
    // Removes one separator: "a/b.pdf" gives "a". For "C:a" the folder is "C:", with nothing to
    // remove.
    folder.remove_suffix(1);
  }
  return std::string(folder);
}

std::string LastComponent(PathStyle style, std::string_view path) {
  return std::string(path.substr(LastComponentStart(style, path)));
}

std::string RemoveExtension(std::string_view file_name) {
  // Expects a bare file name: given "a.b/c" it would cut inside the folder and return "a". A name
  // whose only dot comes first, such as ".x", becomes empty.
  const std::size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos ? file_name : file_name.substr(0, dot));
}

std::string NameForComparison(PathStyle style, std::string_view name) {
  std::string folded(name);
  if (style != PathStyle::Windows) return folded;
  const bool verbatim = IsVerbatim(style, name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(folded[i]);
    if (HasDoubleByteCharacters(style) && IsLeadByte(windows_path_code_page, byte)) {
      ++i;  // the second byte is part of the character
    } else if (byte >= 'A' && byte <= 'Z') {
      folded[i] = static_cast<char>(byte - 'A' + 'a');
    } else if (byte == '/' && !verbatim) {
      folded[i] = '\\';
    }
  }
  return folded;
}

std::string EscapePercent(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // "50%.pdf" becomes "50%%.pdf". Escaping a text twice doubles the signs again, so it must be
    // done once.
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

}  // namespace pagelark
