// Path arithmetic for both path styles, as pure string functions.
//
// The platform says which style it uses; both are here so that either
// build shares the logic and both rule sets can be checked on any machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/code_page.h"

namespace pagelark {

enum class PathStyle { Posix, Windows };

// The code page of the bytes of Windows paths. In the double-byte code pages
// (Shift_JIS among them) the second byte of a character can be 0x5C, the
// backslash's byte: there it is part of the character ("表" is 0x95 0x5C),
// not a separator. The Windows program sets it once at start-up to its
// active code page; until then every byte stands for itself.
void SetWindowsPathCodePage(CodePage code_page);

// Longest path, in bytes, that the platform accepts: PATH_MAX less its
// terminating zero on Linux, MAX_PATH on Windows.
constexpr std::size_t MaxPathLength(PathStyle style) {
  return style == PathStyle::Posix ? 4095 : 260;
}

// Longest name of one folder or file: NAME_MAX on Linux, 255 on Windows.
constexpr std::size_t MaxNameLength(PathStyle /*style*/) { return 255; }

// The longest component of a path.
std::size_t LongestComponent(PathStyle style, std::string_view path);

// The separator the program writes: "/" on POSIX, "\" on Windows.
char PathSeparator(PathStyle style);
// Windows takes "/" for "\" as well (but not in a "\\?\" path, which
// IsSeparatorAt knows), so a path a user writes with either, or both, reads
// the same.
bool IsPathSeparator(PathStyle style, char c);
// Whether the byte at index of path is a separator, not the second byte of
// a double-byte character.
bool IsSeparatorAt(PathStyle style, std::string_view path, std::size_t index);

// POSIX: begins with "/". Windows: begins with a separator or has a colon as
// its second character. The empty path is relative.
bool IsAbsolutePath(PathStyle style, std::string_view path);

// "/" on POSIX; "X:\", "X:/", "X:", "\" and "/" on Windows.
bool IsRootPath(PathStyle style, std::string_view path);

// folder and name with exactly one separator between them.
std::string JoinPath(PathStyle style, std::string_view folder, std::string_view name);

// Removes "." segments and lets each ".." remove the segment before it
// (never the root). Empty segments are dropped; a trailing separator stays.
std::string CanonicalizePath(PathStyle style, std::string_view path);

// A relative path joined to current_directory and canonicalised; an absolute
// path exactly as typed.
std::string MakeAbsolutePath(PathStyle style, std::string_view path,
                             std::string_view current_directory);

// A relative path joined to current_directory with nothing resolved (".."
// and links are the kernel's to follow); an absolute path as typed.
std::string JoinToCurrentDirectory(PathStyle style, std::string_view path,
                                   std::string_view current_directory);

// Removes one trailing separator unless the path is a root folder.
std::string RemoveTrailingSeparator(PathStyle style, std::string_view path);

// The path without its last component, as typed; a root folder keeps its
// separator ("/a.pdf" gives "/", "C:\a.pdf" gives "C:\"). A bare name gives "".
std::string FolderPart(PathStyle style, std::string_view path);

// The last component of the path.
std::string LastComponent(PathStyle style, std::string_view path);

// A file name without the text from its last dot onwards.
std::string RemoveExtension(std::string_view file_name);

// A name as the platform's file systems compare names: as it is on POSIX;
// on Windows, which ignores case, with its ASCII letters in lower case (a
// double-byte character's second byte, which may be a letter's, kept).
std::string NameForComparison(PathStyle style, std::string_view name);

// Every "%" doubled, so that Ghostscript's output pattern takes it literally.
std::string EscapePercent(std::string_view text);

}  // namespace pagelark
