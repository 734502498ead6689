/*
 * Edits the stored defaults in a dialog and writes them back only on OK. OnInitDialog loads the
 * store into the members and UpdateData(false) shows them; the buttons and OK read the fields
 * again with UpdateData(true), both by way of DoDataExchange. The resolution is checked first, so
 * text that ParseResolutionText refuses leaves the other members as they were. The folder is kept
 * both as stored and as the field showed it, and OnOK picks which one to save.
 */
#include "app/settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/web_pages.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

constexpr const char* kIntegerRequired = "整数を入力してください。";
// OnOK formats this into a buffer of 128 bytes, so a longer text needs a larger buffer or it is
// cut.
constexpr const char* kFolderTooLong = "出力先のフォルダ名が長すぎます (%d バイトまで)。";
constexpr const char* kBrowseTitle = "出力先を選択...";
constexpr std::size_t kResolutionFieldReadLength = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::int32_t> ParseResolutionText(std::string_view text) {
  // The cut comes before any check, so characters past it are neither read nor refused.
  text = text.substr(0, kResolutionFieldReadLength);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // Taken before the sign is skipped, because the zero test below must tell "0" from "-0".
  const char first = i < text.size() ? text[i] : '\0';
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{1} << 32;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping at each digit keeps a long number from overflowing 64 bits, while staying above the
    // 32-bit range: "99999999999" stops at 4294967296 and is clamped to 2147483647 below.
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  }
  if (i == digits) return std::nullopt;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value == 0 && first != '0') return std::nullopt;  // "+0" and "-0" read as no number
  value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

SettingsDialog::SettingsDialog(WindowSystem& windows, SettingsStore& store,
                               std::string settings_location, PathStyle style)
    : Dialog(windows, SettingsTemplate()),
      store_(store),
      settings_location_(std::move(settings_location)),
      style_(style) {}

void SettingsDialog::OpenWebPage(WindowSystem& windows, const std::string& address) {
  windows.OpenWebPage(address);
}

// The field is focused and selected after the message is shown, so that typing replaces the
// refused text.
void SettingsDialog::RefuseWithMessage(const std::string& message, int control_id) {
  windows().message_boxes().Show(message, windows().ApplicationTitle(), MessageIcon::kWarning);
  host().Focus(control_id);
  host().SelectAll(control_id);
}

bool SettingsDialog::DoDataExchange(DataExchange& exchange) {
  if (exchange.saving()) {
    // Read before the other fields: returning false here leaves format, folder and choice at their
    // earlier values.
    const std::optional<std::int32_t> resolution =
        ParseResolutionText(exchange.host().GetText(kResolutionField));
    if (!resolution) {
      RefuseWithMessage(kIntegerRequired, kResolutionField);
      return false;
    }
    resolution_ = *resolution;
  } else {
    exchange.host().SetText(kResolutionField, std::to_string(resolution_));
  }
  exchange.ComboIndex(kFormatList, format_index_);
  exchange.Text(kFolderFieldId, folder_text_);
  exchange.Radio(kSameFolderButton, output_choice_);
  return true;
}

void SettingsDialog::ApplyFolderFieldState() {
  host().Enable(kFolderFieldId, output_choice_ == SpecifiedFolder);
}

bool SettingsDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  host().SetIcon(kIconId);
  const std::optional<StoredSettings> stored = store_.ReadForDialog();
  // Without a readable key the members keep their initial values, and stored_folder_ stays empty,
  // so OnOK takes the folder from the field.
  if (!stored) {
    ApplyFolderFieldState();
    return true;
  }
  resolution_ = stored->dpi;
  // Codes outside 1 to 4 select no format (and any code minus one may not fit).
  format_index_ = stored->format >= 1 && stored->format <= 4 ? stored->format - 1 : -1;
  if (stored->output == SameFolderMarker) {
    output_choice_ = SameFolder;
    folder_text_.clear();
  } else {
    output_choice_ = SpecifiedFolder;
    folder_text_ = stored->output;
    stored_folder_ = stored->output;
  }
  ApplyFolderFieldState();
  UpdateData(false);
  // Read back only after UpdateData(false) has filled the field, since OnOK compares the field
  // with what it showed, not with the stored bytes.
  if (output_choice_ == SpecifiedFolder) folder_text_as_shown_ = host().GetText(kFolderFieldId);
  return true;
}

void SettingsDialog::OnCommand(int control_id) {
  switch (control_id) {
    case kGhostscriptPageButton:
      OpenWebPage(windows(), GhostscriptHomePage);
      break;
    case kMakerPageButton:
      OpenWebPage(windows(), MakerWebPage);
      break;
    case kSameFolderButton:
    case kSpecifiedFolderButton:
      UpdateData(true);  // a refused resolution keeps the earlier choice in force
      ApplyFolderFieldState();
      break;
    case kBrowseButton:
      BrowseForOutputFolder();
      break;
    default:
      break;
  }
}

void SettingsDialog::BrowseForOutputFolder() {
  // The result is not tested: after a refused resolution, browsing goes on with the earlier member
  // values, and UpdateData(false) below puts those back in the fields.
  UpdateData(true);
  const std::optional<std::string> folder = windows().BrowseForFolder(
      kBrowseTitle, output_choice_ == SpecifiedFolder ? folder_text_ : std::string());
  // No folder chosen leaves the choice and the folder text alone.
  if (folder) {
    output_choice_ = SpecifiedFolder;
    folder_text_ = *folder;
  }
  ApplyFolderFieldState();
  UpdateData(false);
}

void SettingsDialog::OnOK() {
  // A refused resolution has already been reported, and the dialog stays open for another try.
  if (!UpdateData(true)) return;
  std::string output(SameFolderMarker);
  if (output_choice_ == SpecifiedFolder) {
    // stored_folder_ is empty unless a folder was loaded, and the field's text is then saved as it
    // stands.
    const bool untouched = !stored_folder_.empty() && folder_text_ == folder_text_as_shown_;
    output = untouched ? stored_folder_ : folder_text_;
  }
  const std::size_t limit = MaxPathLength(style_);
  // Counted in bytes, with the limit itself allowed. SettingsStore skips a longer value when
  // reading, so one written here would not come back.
  if (output.size() > limit) {
    // The store holds a path at most; a longer one is refused, not cut.
    char message[128];
    std::snprintf(message, sizeof message, kFolderTooLong, static_cast<int>(limit));
    RefuseWithMessage(message, kFolderFieldId);
    return;
  }
  // Stored formats count from 1: PNG at index 2 is stored as 3. No selection, -1, is stored as 0,
  // which OnInitDialog turns back into -1.
  store_.WriteSettings(resolution_, format_index_ + 1, output);
  EndDialog(kIdOk);
}

std::string SettingsDialog::TerminalText() {
  // The range test keeps -1, no selection, from indexing the template's items.
  const std::string format = format_index_ >= 0 && format_index_ < 4
                                 ? dialog_template().Control(kFormatList)->items[format_index_]
                                 : "(なし)";
  // The folder is in the system code page and the template's texts are UTF-8; all parts are
  // brought to UTF-8 here so that the whole can be converted once at the end.
  const std::string output = output_choice_ == SpecifiedFolder
                                 ? SystemToUtf8(folder_text_)
                                 : dialog_template().Control(kSameFolderButton)->text;
  return Utf8ToSystem(dialog_template().caption + " (" + SystemToUtf8(settings_location_) +
                      ")\n出力解像度: " + std::to_string(resolution_) +
                      " dpi\n出力形式: " + format + "\n出力先: " + output);
}

}  // namespace pagelark
