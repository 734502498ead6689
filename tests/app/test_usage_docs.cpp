// The options the program knows, its --help, the README's option table and
// the manual page name the same keywords: a keyword added to one of them
// only fails here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/usage.h"
#include "core/conversion_options.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using Keywords = std::set<std::string>;

// The words of lines that match, by the pattern's first group.
Keywords Matches(const std::string& text, const std::regex& pattern) {
  Keywords found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, pattern)) found.insert(match[1]);
  }
  return found;
}

TEST(UsageDocs, HelpReadmeAndManualPageNameTheProgramsKeywords) {
  Keywords known;
  std::istringstream table{std::string(ConversionOptions::KeywordTable)};
  for (std::string keyword; table >> keyword;) known.insert(keyword);
  ASSERT_GE(known.size(), 8u);

  const Keywords help =
      Matches(UsageText("~/.config/pagelark/settings.reg"), std::regex("^  -([A-Z]+)\\b"));
  const Keywords readme = Matches(testing::ReadFile(testing::SourceDir() + "/README.md"),
                                  std::regex("^\\| `-([A-Z]+)\\b"));
  const Keywords manual = Matches(testing::ReadFile(testing::SourceDir() + "/docs/pagelark.1.in"),
                                  std::regex("^\\.BI? \\\\-([A-Z]+)\\b"));
  EXPECT_EQ(help, known) << "--help";
  EXPECT_EQ(readme, known) << "README.md's option table";
  EXPECT_EQ(manual, known) << "docs/pagelark.1.in";
  // The keyword order that --help and the manual page give is the table's.
  std::string order;
  for (std::istringstream words{std::string(ConversionOptions::KeywordTable)}; words;) {
    std::string word;
    if (words >> word) order += (order.empty() ? "" : "、") + word;
  }
  EXPECT_THAT(UsageText(""), ::testing::HasSubstr(order)) << order;
}

}  // namespace
}  // namespace pagelark
