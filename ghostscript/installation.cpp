// LocateGhostscript: the work folder, the fonts folder, and the installed
// Ghostscript with the highest version, whose font map is then prepared.
#include "ghostscript/installation.h"

#include <charconv>
#include <memory>

#include "core/conversion_job.h"
#include "ghostscript/work_folder.h"
#include "platform/file_registry.h"

namespace pagelark {

namespace {

constexpr std::size_t kVersionNameCapacity = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first "fonts" folder under $XDG_DATA_DIRS.
std::optional<std::string> FindFontsFolder(FileSystem& files, const Environment& environment) {
  for (const std::string& folder :
       SplitSearchPath(environment.GetOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))) {
    if (!folder.empty() && folder[0] == '/' && files.IsDirectory(folder + "/fonts")) {
      return (folder.back() == '/' ? folder : folder + "/") + "fonts";
    }
  }
  return std::nullopt;
}

// Closes the keys it holds on every path out.
class KeyCloser {
 public:
  explicit KeyCloser(Registry& registry) : registry_(registry) {}
  ~KeyCloser() {
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) registry_.CloseKey(*it);
  }
  void Hold(RegKey key) { keys_.push_back(key); }

 private:
  Registry& registry_;
  std::vector<RegKey> keys_;
};

}  // namespace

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
  if (!any_digit) return 0.0;
  // An exponent counts only when digits follow it.
  if (i < name.size() && (name[i] == 'e' || name[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < name.size() && (name[j] == '+' || name[j] == '-')) ++j;
    if (j < name.size() && IsDigit(name[j])) {
      while (j < name.size() && IsDigit(name[j])) ++j;
      i = j;
    }
  }
  std::string_view number = name.substr(start, i - start);
  const bool negative = number[0] == '-';
  if (number[0] == '+' || number[0] == '-') number.remove_prefix(1);
  double value = 0.0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return negative ? -value : value;
}

int ConversionJob::LocateGhostscript() {
  FileSystem& files = services_.files;
  Result<pagelark::WorkFolder> work = OpenWorkFolder(files, services_.environment);
  if (!work.ok()) {
    LocateFailure = "作業フォルダを使用できません: " + work.reason();
    return 0;
  }
  WorkFolder = work->path;
  work_folder_ = std::make_unique<pagelark::WorkFolder>(std::move(work).value());

  const std::optional<std::string> fonts = FindFontsFolder(files, services_.environment);
  FontsFolder = fonts.value_or("");
  if (!fonts) {
    LocateFailure = "フォントフォルダが見つかりません ($XDG_DATA_DIRS の fonts)";
    return 0;
  }

  Registry& registry = services_.registry;
  KeyCloser closer(registry);
  RegKey key = 0;
  if (registry.OpenKey(RegRoot::kLocalMachine, kGhostscriptKeyPath, &key) != reg_error::kSuccess) {
    LocateFailure = "Ghostscript が登録されておらず、PATH にも見つかりません";
    return 0;
  }
  closer.Hold(key);

  std::string best_name;
  double best_version = 0.0;
  std::string name;
  for (std::uint32_t index = 0;
       registry.EnumKey(key, index, kVersionNameCapacity, &name) == reg_error::kSuccess; ++index) {
    const double version = ParseVersionNumber(name);
    if (version > best_version) {
      best_version = version;
      best_name = name;
    }
  }
  if (best_name.empty()) {
    LocateFailure = "バージョン番号の読める Ghostscript が登録されていません";
    return 0;
  }

  RegKey subkey = 0;
  if (registry.OpenSubkey(key, best_name, &subkey) != reg_error::kSuccess) {
    LocateFailure = "Ghostscript " + best_name + " の登録を開けません";
    return 0;
  }
  closer.Hold(subkey);
  RegValue folder;
  // The folder must fit a path and its terminating zero.
  if (registry.QueryValue(subkey, "", MaxPathLength(services_.paths.style) + 1, &folder) !=
      reg_error::kSuccess) {
    LocateFailure =
        "Ghostscript " + best_name + " のインストール先が登録されていないか、長すぎます";
    return 0;
  }
  GhostscriptFolder = std::string(folder.bytes.c_str());
  GhostscriptVersion = best_name;

  const int result = PrepareFontMap();
  if (result == 0)
    LocateFailure = "Ghostscript " + best_name + " のフォントマップ (cidfmap) を読めません";
  return result;
}

int ConversionJob::RemoveWorkFolder() {
  if (work_folder_ == nullptr) return 0;
  const int result = CloseWorkFolder(services_.files, *work_folder_);
  work_folder_.reset();
  return result;
}

}  // namespace pagelark
