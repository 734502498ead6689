// A dialog template as the bytes DialogBoxIndirectParam and
// CreateDialogIndirectParam take: the extended form (DLGTEMPLATEEX and its
// DLGITEMTEMPLATEEX items), built from the program's template data.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialog_template.h"

namespace pagelark::win32 {

// The atoms of the predefined control classes.
inline constexpr std::uint16_t kButtonAtom = 0x0080;
inline constexpr std::uint16_t kEditAtom = 0x0081;
inline constexpr std::uint16_t kStaticAtom = 0x0082;
inline constexpr std::uint16_t kComboBoxAtom = 0x0085;
// The common controls' progress bar (PROGRESS_CLASS), registered by
// InitCommonControlsEx before a dialog that holds one is made.
inline constexpr const char* kProgressClassName = "msctls_progress32";

// DWORD-aligned, as the dialog manager requires; a template with a font
// face gets DS_SETFONT. The combo boxes' items are not part of a template:
// the host adds them when the dialog initialises.
std::vector<std::uint16_t> BuildTemplateBytes(const DialogTemplate& dialog_template);

}  // namespace pagelark::win32
