#include "ghostscript/font_names.h"

#include <optional>

namespace pagelark {

namespace {

// Aliases lead on for at most this many steps: a map with a cycle in it
// gives no file at all.
constexpr int kMostSteps = 32;

// What a name's aliases come to: the last entry that is not an alias, or
// the last name reached when it has no entry of its own.
struct Destination {
  std::optional<FontMapEntry> entry;
  std::string last_name;
};

std::optional<Destination> Follow(const std::map<std::string, FontMapEntry, std::less<>>& entries,
                                  std::string_view name) {
  auto found = entries.find(name);
  if (found == entries.end()) return std::nullopt;
  Destination destination{std::nullopt, std::string(name)};
  for (int step = 0; step < kMostSteps; ++step) {
    if (found == entries.end()) return destination;
    if (found->second.kind != FontMapEntry::Kind::kAlias) {
      destination.entry = found->second;
      return destination;
    }
    destination.last_name = found->second.target;
    found = entries.find(destination.last_name);
  }
  return std::nullopt;
}

std::string_view LastComponent(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

FontNames FontNames::Read(std::string_view cid_map, std::string_view font_map,
                          std::string fonts_folder,
                          const std::function<std::string(const std::string&)>& resolve) {
  FontNames names;
  // A later entry replaces an earlier one, as when Ghostscript reads the map.
  for (FontMapEntry& entry : ReadFontMapEntries(cid_map)) {
    if (entry.kind == FontMapEntry::Kind::kRecord && !names.resolved_.count(entry.target)) {
      names.resolved_[entry.target] = resolve(entry.target);
    }
    std::string name = entry.name;
    names.cid_entries_.insert_or_assign(std::move(name), std::move(entry));
  }
  for (FontMapEntry& entry : ReadFontMapEntries(font_map)) {
    std::string name = entry.name;
    names.font_entries_.insert_or_assign(std::move(name), std::move(entry));
  }
  names.fonts_folder_ = std::move(fonts_folder);
  return names;
}

std::string FontNames::Resolved(std::string_view path) const {
  const auto found = resolved_.find(path);
  return found != resolved_.end() ? found->second : std::string(path);
}

bool FontNames::IsOwnCidFontFile(std::string_view name, std::string_view file) const {
  const std::optional<Destination> destination = Follow(cid_entries_, name);
  if (!destination || !destination->entry ||
      destination->entry->kind != FontMapEntry::Kind::kRecord) {
    return false;
  }
  return destination->entry->target == file ||
         Resolved(destination->entry->target) == Resolved(file);
}

bool FontNames::IsOwnFontFile(std::string_view name, std::string_view file) const {
  if (!KnowsFontMap()) return true;
  if (!fonts_folder_.empty() && file.size() > fonts_folder_.size() &&
      file.substr(0, fonts_folder_.size()) == fonts_folder_ &&
      (file[fonts_folder_.size()] == '/' || file[fonts_folder_.size()] == '\\' ||
       fonts_folder_.back() == '/' || fonts_folder_.back() == '\\')) {
    return true;
  }
  const std::optional<Destination> destination = Follow(font_entries_, name);
  if (!destination) return false;
  // A name with no entry of its own is a font of the resource folder, in a
  // file of that name; a file entry is found by its name on the search path.
  const std::string_view own = destination->entry ? LastComponent(destination->entry->target)
                                                  : std::string_view(destination->last_name);
  return LastComponent(file) == own;
}

}  // namespace pagelark
