#include "ghostscript/installation.h"

#include <charconv>

#include "ghostscript/font_map.h"
#include "ghostscript/font_messages.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

// A version name must fit the enumeration's buffer with its terminating
// zero; the enumeration ends at the first name that does not.
constexpr std::size_t kVersionNameCapacity = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The PDF interpreter's map of simple fonts, "Fontmap.GS", from the first
// of the folders where the installation keeps its cidfmap that has one;
// empty when none does.
std::string ReadFontmapGs(FileSystem& files, const Places& places, const std::string& folder,
                          const std::string& version) {
  const PathStyle style = places.path_style();
  for (const std::string& candidate : places.FontMapCandidates(folder, version)) {
    const std::string fontmap = JoinPath(style, FolderPart(style, candidate), "Fontmap.GS");
    if (!files.IsRegularFile(fontmap)) continue;
    Result<std::string> text = files.ReadFile(fontmap);
    if (text.ok()) return *text;
  }
  return "";
}

}  // namespace

// Index i first finds how far the number reaches, then from_chars converts just that stretch.
// "10.03.1" stops at the second point and gives 10.03.
double ParseVersionNumber(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && (name[i] == ' ' || (name[i] >= '\t' && name[i] <= '\r'))) ++i;
  const std::size_t start = i;
  if (i < name.size() && (name[i] == '+' || name[i] == '-')) ++i;
  const std::size_t digits_start = i;
  while (i < name.size() && IsDigit(name[i])) ++i;
  bool any_digit = i > digits_start;
  if (i < name.size() && name[i] == '.') {
    ++i;
    const std::size_t fraction_start = i;
    while (i < name.size() && IsDigit(name[i])) ++i;
    any_digit = any_digit || i > fraction_start;
  }
  // A lone sign or point is no number, while "5." and ".5" are. Past this check the stretch holds
  // at least one digit, so number[0] exists.
  if (!any_digit) return 0.0;
  // An exponent counts only when digits follow it.
  if (i < name.size() && (name[i] == 'e' || name[i] == 'E')) {
    // j looks ahead so that i stays before the "e" when no digit follows: "9e+" reads as 9, "1e2"
    // as 100.
    std::size_t j = i + 1;
    if (j < name.size() && (name[j] == '+' || name[j] == '-')) ++j;
    if (j < name.size() && IsDigit(name[j])) {
      while (j < name.size() && IsDigit(name[j])) ++j;
      i = j;
    }
  }
  std::string_view number = name.substr(start, i - start);
  const bool negative = number[0] == '-';
  // from_chars accepts no plus sign, so the sign comes off here and a minus is applied on return.
  if (number[0] == '+' || number[0] == '-') number.remove_prefix(1);
  double value = 0.0;
  // A number outside double's range leaves value at 0, which the lookup treats like a name without
  // a number.
  std::from_chars(number.data(), number.data() + number.size(), value);
  return negative ? -value : value;
}

Result<GhostscriptSetup, LookupFailure> LocateGhostscript(const LookupServices& services) {
  const auto no_ghostscript = [](std::string why) {
    return LookupFailure{LookupProblem::kNoUsableGhostscript, std::move(why)};
  };
  FileSystem& files = services.files;
  const Places& places = services.places;
  GhostscriptSetup setup;
  Result<WorkFolder> work = OpenWorkFolder(files, places);
  if (!work.ok()) {
    return LookupFailure{LookupProblem::kNoWorkFolder,
                         Utf8ToSystem("作業フォルダを作成できません: ") + work.reason()};
  }
  setup.work_folder = std::move(work).value();
  setup.temporary_variables = places.TemporaryFolderVariables();

  const std::optional<std::string> fonts = places.FontsFolder();
  if (!fonts) {
    return no_ghostscript(
        Utf8ToSystem("フォントフォルダが見つかりません (" + places.FontsFolderOrigin() + ")"));
  }
  setup.fonts_folder = *fonts;

  // The same key in each view of the machine's keys, the 32-bit one first:
  // the highest version of them all, and of equal ones the first found,
  // so a 32-bit Ghostscript stays the choice beside a 64-bit one of the
  // same version.
  std::vector<RegistryKeyPtr> keys;
  std::string best_name;
  RegView best_view = RegView::k32Bit;
  RegistryKey* best_key = nullptr;
  double best_version = 0.0;
  for (const RegView view : services.registry.MachineViews()) {
    Result<RegistryKeyPtr> key = services.registry.OpenMachineKey(kGhostscriptKeyPath, view);
    if (!key.ok()) continue;
    keys.push_back(std::move(key).value());
    for (const std::string& name : keys.back()->Subkeys()) {
      if (name.size() + 1 > kVersionNameCapacity) break;
      const double version = ParseVersionNumber(name);
      if (version > best_version) {
        best_version = version;
        best_name = name;
        best_view = view;
        best_key = keys.back().get();
      }
    }
  }
  if (keys.empty()) {
    return no_ghostscript(Utf8ToSystem("Ghostscript が" + places.InstallationsOrigin()));
  }
  if (best_key == nullptr) {
    return no_ghostscript(Utf8ToSystem("バージョン番号の読める Ghostscript が登録されていません"));
  }

  Result<RegistryKeyPtr> subkey = best_key->OpenSubkey(best_name);
  if (!subkey.ok()) {
    return no_ghostscript("Ghostscript " + best_name + Utf8ToSystem(" の登録を開けません"));
  }
  // The folder must fit a path and its terminating zero.
  const std::optional<RegValue> folder = (*subkey)->Read("");
  if (!folder || folder->bytes.size() > MaxPathLength(places.path_style()) + 1) {
    return no_ghostscript("Ghostscript " + best_name +
                          Utf8ToSystem(" のインストール先が登録されていないか、長すぎます"));
  }
  setup.folder = std::string(folder->bytes.c_str());
  setup.version = best_name;
  setup.view = best_view;
  setup.program = places.GhostscriptProgramIn(setup.folder, best_view);
  // A relative folder would name a program of whatever the current folder is.
  if (!IsAbsolutePath(places.path_style(), setup.program)) {
    return no_ghostscript("Ghostscript " + best_name +
                          Utf8ToSystem(" のインストール先が絶対パスではありません: ") +
                          setup.folder);
  }

  const Result<PreparedFontMap, FontMapFailure> map = PrepareFontMap(
      files, places, setup.folder, setup.version, setup.work_folder.path, services.fonts);
  if (!map.ok()) {
    if (map.status().problem == FontMapProblem::kNotWritten) {
      return LookupFailure{LookupProblem::kNoWorkFolder,
                           Utf8ToSystem("フォントマップを作業フォルダ ") + setup.work_folder.path +
                               Utf8ToSystem(" に書き込めません: ") + map.reason()};
    }
    return no_ghostscript("Ghostscript " + best_name +
                          Utf8ToSystem(" のフォントマップ (cidfmap) を読めません"));
  }
  setup.undefined_fonts = map->undefined;
  setup.font_names = std::make_shared<const FontNames>(FontNames::Read(
      map->content, ReadFontmapGs(files, places, setup.folder, setup.version), setup.fonts_folder,
      [&files](const std::string& path) { return files.ResolveLinks(path); }));
  return setup;
}

// Also lets go of the lock. A second call finds neither an own root nor a lock, and returns Ok
// without deleting anything.
Status RemoveWorkFolder(FileSystem& files, GhostscriptSetup& setup) {
  return CloseWorkFolder(files, setup.work_folder);
}

}  // namespace pagelark
