#include "platform/posix/fontconfig_fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace pagelark {

namespace {

const FcChar8* Text(const std::string& text) {
  return reinterpret_cast<const FcChar8*>(text.c_str());
}

std::optional<std::string> StringOf(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || value == nullptr) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(value));
}

struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetFree {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

}  // namespace

// The configuration is loaded when the first font is asked for, and only
// then: a run whose map needs nothing reads no font cache.
struct FontconfigFonts::Config {
  bool loaded = false;
  FcConfig* config = nullptr;
};

FontconfigFonts::FontconfigFonts() : config_(new Config) {}

FontconfigFonts::~FontconfigFonts() {
  if (config_->config != nullptr) FcConfigDestroy(config_->config);
  delete config_;
}

std::optional<InstalledFont> FontconfigFonts::Pick(const FontRequest& request) const {
  if (!config_->loaded) {
    config_->loaded = true;
    config_->config = FcInitLoadConfigAndFonts();
  }
  FcConfig* config = config_->config;
  if (config == nullptr) return std::nullopt;
  std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
  if (pattern == nullptr) return std::nullopt;
  for (const std::string& family : request.families) {
    FcPatternAddString(pattern.get(), FC_FAMILY, Text(family));
  }
  FcPatternAddString(pattern.get(), FC_LANG, Text(request.language));
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetFree> sorted(
      FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
  if (sorted == nullptr) return std::nullopt;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch ||
        FcLangSetHasLang(languages, Text(request.language)) != FcLangEqual) {
      continue;
    }
    if (StringOf(font, FC_FONTFORMAT).value_or("") != "TrueType") continue;
    const std::optional<std::string> file = StringOf(font, FC_FILE);
    if (!file) continue;
    InstalledFont picked;
    picked.path = *file;
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) picked.index = index;
    picked.family = StringOf(font, FC_FAMILY).value_or("");
    return picked;
  }
  return std::nullopt;
}

}  // namespace pagelark
