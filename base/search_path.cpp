/*
 * Cuts a list into owned strings in one scan from left to right.
 */
#include "base/search_path.h"

namespace pagelark {

std::vector<std::string> SplitList(std::string_view list, char separator) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t at; (at = list.find(separator, start)) != std::string_view::npos;
       start = at + 1) {
    entries.emplace_back(list.substr(start, at - start));
  }
  // What follows the last separator: "a:" ends in an empty entry, and an empty list gives one.
  entries.emplace_back(list.substr(start));
  return entries;
}

}  // namespace pagelark
