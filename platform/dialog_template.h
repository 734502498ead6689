// Dialog templates as data: the window and control styles keep Windows' own
// bit values, positions and sizes are in dialog units of the template font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pagelark {

namespace style {
// Window styles.
inline constexpr std::uint32_t kPopup = 0x80000000;
inline constexpr std::uint32_t kChild = 0x40000000;
inline constexpr std::uint32_t kVisible = 0x10000000;
inline constexpr std::uint32_t kDisabled = 0x08000000;
inline constexpr std::uint32_t kCaption = 0x00C00000;
inline constexpr std::uint32_t kBorder = 0x00800000;
inline constexpr std::uint32_t kVScroll = 0x00200000;
inline constexpr std::uint32_t kHScroll = 0x00100000;
inline constexpr std::uint32_t kSysMenu = 0x00080000;
inline constexpr std::uint32_t kThickFrame = 0x00040000;
// A window's minimise and maximise boxes share their bits with a control's
// group and tab stop.
inline constexpr std::uint32_t kMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kMaximizeBox = 0x00010000;
inline constexpr std::uint32_t kGroup = 0x00020000;
inline constexpr std::uint32_t kTabStop = 0x00010000;
// Dialog styles.
inline constexpr std::uint32_t kSetFont = 0x40;
inline constexpr std::uint32_t kModalFrame = 0x80;
// Extended styles.
inline constexpr std::uint32_t kExAppWindow = 0x00040000;
inline constexpr std::uint32_t kExStaticEdge = 0x00020000;
// Buttons.
inline constexpr std::uint32_t kPushButton = 0x0;
inline constexpr std::uint32_t kDefPushButton = 0x1;
inline constexpr std::uint32_t kAutoRadioButton = 0x9;
inline constexpr std::uint32_t kButtonTypeMask = 0xF;
// Statics.
inline constexpr std::uint32_t kStaticLeft = 0x0;
inline constexpr std::uint32_t kStaticCenter = 0x1;
inline constexpr std::uint32_t kStaticBlackFrame = 0x7;
inline constexpr std::uint32_t kStaticTypeMask = 0x1F;
inline constexpr std::uint32_t kStaticCenterImage = 0x200;
inline constexpr std::uint32_t kStaticSunken = 0x1000;
// Edits.
inline constexpr std::uint32_t kEditRight = 0x2;
inline constexpr std::uint32_t kEditMultiLine = 0x4;
inline constexpr std::uint32_t kEditAutoVScroll = 0x40;
inline constexpr std::uint32_t kEditAutoHScroll = 0x80;
inline constexpr std::uint32_t kEditReadOnly = 0x800;
inline constexpr std::uint32_t kEditWantReturn = 0x1000;
// Combo boxes.
inline constexpr std::uint32_t kComboDropDownList = 0x3;
}  // namespace style

// A progress bar shows a position from 0 to kProgressRange (the Win32
// form is the common controls' msctls_progress32).
enum class ControlClass { kButton, kStatic, kEdit, kComboBox, kProgressBar };

inline constexpr int kProgressRange = 1000;

struct ControlTemplate {
  int id;  // -1 for controls nobody addresses
  ControlClass control_class;
  std::uint32_t style;
  std::uint32_t ex_style;
  int x, y, width, height;
  std::string text;                // UTF-8
  std::vector<std::string> items;  // a combo box's initial list, UTF-8
};

struct DialogTemplate {
  int id;
  std::uint32_t style;
  std::uint32_t ex_style;
  int x, y, width, height;
  std::string caption;  // UTF-8
  int font_points;
  std::string font_face;  // UTF-8
  std::vector<ControlTemplate> controls;

  const ControlTemplate* Control(int control_id) const {
    for (const ControlTemplate& control : controls) {
      if (control.id == control_id) return &control;
    }
    return nullptr;
  }
};

}  // namespace pagelark
