// The installed fonts as fontconfig picks them, through its library, which
// is loaded only when a pick is not already known: the picks are kept
// between runs in a cache file, with the state of every file and folder
// that decided them, and asked again once any of them changed.
#pragma once

#include <memory>
#include <string>

#include "platform/installed_fonts.h"

namespace pagelark {

class FontconfigFonts : public InstalledFonts {
 public:
  // cache_file: where the picks are kept; empty: nowhere, fontconfig is
  // asked every time.
  explicit FontconfigFonts(std::string cache_file = "");
  ~FontconfigFonts() override;
  FontconfigFonts(const FontconfigFonts&) = delete;
  FontconfigFonts& operator=(const FontconfigFonts&) = delete;

  // The first font of fontconfig's sorted list for the families and the
  // language that covers the language and has TrueType outlines (what
  // Ghostscript's CID font map can load); nullopt when fontconfig cannot
  // be read or has none.
  std::optional<InstalledFont> Pick(const FontRequest& request) const override;

  // Whether fontconfig's library was loaded (a pick was not in the cache).
  bool AskedFontconfig() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The cache file of a user whose cache folder is cache_home
// ($XDG_CACHE_HOME, else ~/.cache).
std::string FontCacheFile(const std::string& cache_home);

}  // namespace pagelark
