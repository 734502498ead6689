// The installed fonts as fontconfig picks them, through its library.
#pragma once

#include "platform/installed_fonts.h"

namespace pagelark {

class FontconfigFonts : public InstalledFonts {
 public:
  FontconfigFonts();
  ~FontconfigFonts() override;
  FontconfigFonts(const FontconfigFonts&) = delete;
  FontconfigFonts& operator=(const FontconfigFonts&) = delete;

  // The first font of fontconfig's sorted list for the families and the
  // language that covers the language and has TrueType outlines (what
  // Ghostscript's CID font map can load); nullopt when fontconfig cannot
  // be read or has none.
  std::optional<InstalledFont> Pick(const FontRequest& request) const override;

 private:
  struct Config;
  Config* config_;
};

}  // namespace pagelark
