// The dialog that edits the stored defaults: resolution, format, and where
// the images go (next to each input, or into one folder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/dialog_templates.h"
#include "app/settings_store.h"
#include "platform/dialog.h"

namespace pagelark {

// The resolution field's rule: within its first 31 characters, blanks and
// tabs around a decimal integer with an optional sign and nothing else;
// 0 only when the first character after the blanks is "0"; numbers past
// the 32-bit range become its nearest limit. nullopt when refused.
std::optional<std::int32_t> ParseResolutionText(std::string_view text);

class SettingsDialog : public Dialog {
 public:
  static constexpr int kIconId = 128;
  enum Control {
    kResolutionField = 1000,
    kFormatList = 1001,
    kFolderFieldId = 1002,
    kGhostscriptPageButton = 1003,
    kSameFolderButton = 1004,
    kSpecifiedFolderButton = 1005,
    kBrowseButton = 1006,
    kMakerPageButton = 1007,
  };
  enum Choice : std::int32_t { SameFolder = 0, SpecifiedFolder = 1 };

  // settings_location names where the store keeps them, for the terminal;
  // style gives the longest folder the store takes.
  SettingsDialog(WindowSystem& windows, SettingsStore& store, std::string settings_location,
                 PathStyle style);

  // Opens the address in the user's browser; nothing is reported if none opens.
  static void OpenWebPage(WindowSystem& windows, const std::string& address);

  std::int32_t resolution() const { return resolution_; }
  std::int32_t format_index() const { return format_index_; }
  std::int32_t OutputChoice() const { return output_choice_; }
  const std::string& folder_text() const { return folder_text_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int control_id) override;
  bool DoDataExchange(DataExchange& exchange) override;
  // The stored settings and where they are kept.
  std::string TerminalText() override;

 private:
  // FolderField is enabled exactly when the choice is SpecifiedFolder.
  void ApplyFolderFieldState();
  void BrowseForOutputFolder();
  void RefuseWithMessage(const std::string& message, int control_id);

  SettingsStore& store_;
  std::string settings_location_;
  PathStyle style_;
  std::int32_t resolution_ = 200;
  std::int32_t format_index_ = 2;  // PNG's position, shown only when the store cannot be read
  std::int32_t output_choice_ = SameFolder;
  std::string folder_text_;
  // The stored folder as its bytes, and the field's text as the dialog
  // filled it: a field that still reads so was not edited, and OK keeps
  // the stored bytes (the field may not show them exactly).
  std::string stored_folder_;
  std::string folder_text_as_shown_;
};

}  // namespace pagelark
