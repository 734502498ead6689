// The fonts installed on the system, as its font configuration picks them
// for a family: the Japanese faces a document names by their Windows names
// (MS Mincho, MS Gothic) are found among the fonts the system has.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pagelark {

struct FontRequest {
  // In order of preference: the family asked for, then its generic one
  // ("serif", "sans-serif") for a system that has no alias for it.
  std::vector<std::string> families;
  // The language the font must cover whole ("ja").
  std::string language;
};

struct InstalledFont {
  std::string path;
  int index = 0;  // the face inside a collection
  std::string family;
};

class InstalledFonts {
 public:
  virtual ~InstalledFonts() = default;
  // The TrueType font the system picks for the request, when one covers
  // the language; nullopt when none does.
  virtual std::optional<InstalledFont> Pick(const FontRequest& request) const = 0;
};

}  // namespace pagelark
