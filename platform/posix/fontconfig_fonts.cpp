#include "platform/posix/fontconfig_fonts.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "base/path_rules.h"
#include "platform/posix/unique_fd.h"

namespace pagelark {

namespace {

constexpr const char* kCacheHeader = "pagelark-fonts 1";

const FcChar8* Text(const std::string& text) {
  return reinterpret_cast<const FcChar8*>(text.c_str());
}

// fontconfig's calls, from its library opened at run time: a start that
// finds its picks in the cache loads neither it nor FreeType.
struct Library {
  void* handle = nullptr;
  decltype(&FcInitLoadConfigAndFonts) init_load = nullptr;
  decltype(&FcConfigDestroy) config_destroy = nullptr;
  decltype(&FcPatternCreate) pattern_create = nullptr;
  decltype(&FcPatternDestroy) pattern_destroy = nullptr;
  decltype(&FcPatternAddString) add_string = nullptr;
  decltype(&FcConfigSubstitute) substitute = nullptr;
  decltype(&FcDefaultSubstitute) default_substitute = nullptr;
  decltype(&FcFontSort) font_sort = nullptr;
  decltype(&FcFontSetDestroy) font_set_destroy = nullptr;
  decltype(&FcPatternGetLangSet) get_lang_set = nullptr;
  decltype(&FcLangSetHasLang) lang_set_has = nullptr;
  decltype(&FcPatternGetString) get_string = nullptr;
  decltype(&FcPatternGetInteger) get_integer = nullptr;
  decltype(&FcConfigGetConfigFiles) config_files = nullptr;
  decltype(&FcConfigGetFontDirs) font_dirs = nullptr;
  decltype(&FcConfigGetCacheDirs) cache_dirs = nullptr;
  decltype(&FcStrListNext) list_next = nullptr;
  decltype(&FcStrListDone) list_done = nullptr;

  bool Open() {
    handle = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    bool all = true;
    const auto take = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
      all = all && function != nullptr;
    };
    take(init_load, "FcInitLoadConfigAndFonts");
    take(config_destroy, "FcConfigDestroy");
    take(pattern_create, "FcPatternCreate");
    take(pattern_destroy, "FcPatternDestroy");
    take(add_string, "FcPatternAddString");
    take(substitute, "FcConfigSubstitute");
    take(default_substitute, "FcDefaultSubstitute");
    take(font_sort, "FcFontSort");
    take(font_set_destroy, "FcFontSetDestroy");
    take(get_lang_set, "FcPatternGetLangSet");
    take(lang_set_has, "FcLangSetHasLang");
    take(get_string, "FcPatternGetString");
    take(get_integer, "FcPatternGetInteger");
    take(config_files, "FcConfigGetConfigFiles");
    take(font_dirs, "FcConfigGetFontDirs");
    take(cache_dirs, "FcConfigGetCacheDirs");
    take(list_next, "FcStrListNext");
    take(list_done, "FcStrListDone");
    return all;
  }
};

std::string KeyOf(const FontRequest& request) {
  std::string key;
  for (const std::string& family : request.families) key += family + ",";
  return key + ":" + request.language;
}

// A file's or folder's state as it decides a pick: its time of change and
// size, or that it is missing.
std::string StampOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return "missing";
  std::ostringstream stamp;
  stamp << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << " " << info.st_size << " "
        << info.st_ino;
  return stamp.str();
}

// The variables through which a user points fontconfig elsewhere.
std::string EnvironmentStamp() {
  std::string stamp;
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                           "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    stamp += std::string(name) + "=" + (value != nullptr ? value : "") + ";";
  }
  return stamp;
}

}  // namespace

struct FontconfigFonts::State {
  std::string cache_file;
  bool cache_read = false;
  std::map<std::string, std::optional<InstalledFont>> known;
  bool known_changed = false;
  Library library;
  bool library_tried = false;
  FcConfig* config = nullptr;

  // The cached picks, when every stamp in the file still holds.
  void ReadCache() {
    cache_read = true;
    if (cache_file.empty()) return;
    UniqueFd fd(::open(cache_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd.valid()) return;
    std::string text;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) > 0 && text.size() < (1 << 20);) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kCacheHeader) return;
    std::map<std::string, std::optional<InstalledFont>> picks;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string kind;
      std::getline(fields, kind, '\t');
      if (kind == "env") {
        std::string stamp;
        std::getline(fields, stamp);
        if (stamp != EnvironmentStamp()) return;
      } else if (kind == "stamp") {
        std::string path, stamp;
        std::getline(fields, path, '\t');
        std::getline(fields, stamp);
        if (StampOf(path) != stamp) return;
      } else if (kind == "pick" || kind == "none") {
        std::string key;
        std::getline(fields, key, '\t');
        if (kind == "none") {
          picks[key] = std::nullopt;
          continue;
        }
        InstalledFont font;
        std::string index;
        std::getline(fields, font.path, '\t');
        std::getline(fields, index, '\t');
        std::getline(fields, font.family);
        font.index = std::atoi(index.c_str());
        picks[key] = font;
      } else {
        return;
      }
    }
    known = std::move(picks);
  }

  // Kept for the next run, written whole under a new name and renamed.
  void WriteCache() const {
    if (cache_file.empty() || config == nullptr) return;
    std::vector<std::string> paths;
    const auto add_list = [&](FcStrList* list) {
      if (list == nullptr) return;
      for (FcChar8* path; (path = library.list_next(list)) != nullptr;) {
        paths.emplace_back(reinterpret_cast<const char*>(path));
      }
      library.list_done(list);
    };
    add_list(library.config_files(config));
    add_list(library.font_dirs(config));
    add_list(library.cache_dirs(config));
    const std::size_t listed = paths.size();
    // A new configuration file lands in one of these folders.
    for (std::size_t i = 0; i < listed; ++i)
      paths.push_back(FolderPart(PathStyle::Posix, paths[i]));
    std::ostringstream text;
    text << kCacheHeader << "\n"
         << "env\t" << EnvironmentStamp() << "\n";
    for (const std::string& path : paths) {
      if (path.find_first_of("\t\n") != std::string::npos) return;
      text << "stamp\t" << path << "\t" << StampOf(path) << "\n";
    }
    for (const auto& [key, font] : known) {
      if (key.find_first_of("\t\n") != std::string::npos) return;
      if (!font) {
        text << "none\t" << key << "\n";
        continue;
      }
      if ((font->path + font->family).find_first_of("\t\n") != std::string::npos) return;
      text << "stamp\t" << font->path << "\t" << StampOf(font->path) << "\n";
      text << "pick\t" << key << "\t" << font->path << "\t" << font->index << "\t" << font->family
           << "\n";
    }
    const std::string folder = FolderPart(PathStyle::Posix, cache_file);
    ::mkdir(FolderPart(PathStyle::Posix, folder).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    std::string temporary = cache_file + ".XXXXXX";
    UniqueFd fd(::mkstemp(temporary.data()));
    if (!fd.valid()) return;
    const std::string bytes = text.str();
    const bool written =
        ::write(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    fd.Reset();
    if (!written || ::rename(temporary.c_str(), cache_file.c_str()) != 0) {
      ::unlink(temporary.c_str());
    }
  }

  std::optional<InstalledFont> Ask(const FontRequest& request) {
    if (!library_tried) {
      library_tried = true;
      if (library.Open()) config = library.init_load();
    }
    if (config == nullptr) return std::nullopt;
    FcPattern* pattern = library.pattern_create();
    if (pattern == nullptr) return std::nullopt;
    for (const std::string& family : request.families) {
      library.add_string(pattern, FC_FAMILY, Text(family));
    }
    library.add_string(pattern, FC_LANG, Text(request.language));
    library.substitute(config, pattern, FcMatchPattern);
    library.default_substitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = library.font_sort(config, pattern, FcFalse, nullptr, &result);
    library.pattern_destroy(pattern);
    if (sorted == nullptr) return std::nullopt;
    std::optional<InstalledFont> picked;
    const auto string_of = [&](FcPattern* font, const char* object) -> std::optional<std::string> {
      FcChar8* value = nullptr;
      if (library.get_string(font, object, 0, &value) != FcResultMatch || value == nullptr) {
        return std::nullopt;
      }
      return std::string(reinterpret_cast<const char*>(value));
    };
    for (int i = 0; i < sorted->nfont && !picked; ++i) {
      FcPattern* font = sorted->fonts[i];
      FcLangSet* languages = nullptr;
      if (library.get_lang_set(font, FC_LANG, 0, &languages) != FcResultMatch ||
          library.lang_set_has(languages, Text(request.language)) != FcLangEqual) {
        continue;
      }
      if (string_of(font, FC_FONTFORMAT).value_or("") != "TrueType") continue;
      const std::optional<std::string> file = string_of(font, FC_FILE);
      if (!file) continue;
      InstalledFont chosen;
      chosen.path = *file;
      int index = 0;
      if (library.get_integer(font, FC_INDEX, 0, &index) == FcResultMatch) chosen.index = index;
      chosen.family = string_of(font, FC_FAMILY).value_or("");
      picked = chosen;
    }
    library.font_set_destroy(sorted);
    return picked;
  }

  ~State() {
    if (known_changed) WriteCache();
    if (config != nullptr) library.config_destroy(config);
    // The library stays loaded: fontconfig keeps state of its own.
  }
};

FontconfigFonts::FontconfigFonts(std::string cache_file) : state_(std::make_unique<State>()) {
  state_->cache_file = std::move(cache_file);
}

FontconfigFonts::~FontconfigFonts() = default;

bool FontconfigFonts::AskedFontconfig() const { return state_->library_tried; }

std::optional<InstalledFont> FontconfigFonts::Pick(const FontRequest& request) const {
  State& state = *state_;
  if (!state.cache_read) state.ReadCache();
  const std::string key = KeyOf(request);
  if (const auto found = state.known.find(key); found != state.known.end()) return found->second;
  std::optional<InstalledFont> picked = state.Ask(request);
  // Kept only when fontconfig answered: a run without it learns nothing.
  if (state.config != nullptr) {
    state.known[key] = picked;
    state.known_changed = true;
  }
  return picked;
}

std::string FontCacheFile(const std::string& cache_home) {
  return cache_home + "/pagelark/japanese-fonts";
}

}  // namespace pagelark
