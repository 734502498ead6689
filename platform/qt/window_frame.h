// The frame a template's window styles ask for, told to the window manager
// in its own terms. Qt cannot ask an X window manager for a title bar
// without buttons: for that it sends no decorations at all and leaves the
// frame to the window manager's defaults.
#pragma once

#include <cstdint>

class QWidget;

namespace pagelark {

// Motif window manager hints, the part every X window manager reads.
struct MotifHints {
  std::uint32_t functions = 0;
  std::uint32_t decorations = 0;
};

namespace motif {
inline constexpr std::uint32_t kHintFunctions = 1;
inline constexpr std::uint32_t kHintDecorations = 2;
inline constexpr std::uint32_t kFunctionResize = 2;
inline constexpr std::uint32_t kFunctionMove = 4;
inline constexpr std::uint32_t kFunctionMinimize = 8;
inline constexpr std::uint32_t kFunctionMaximize = 16;
inline constexpr std::uint32_t kFunctionClose = 32;
inline constexpr std::uint32_t kDecorBorder = 2;
inline constexpr std::uint32_t kDecorResizeHandle = 4;
inline constexpr std::uint32_t kDecorTitle = 8;
inline constexpr std::uint32_t kDecorMenu = 16;
inline constexpr std::uint32_t kDecorMinimize = 32;
inline constexpr std::uint32_t kDecorMaximize = 64;
}  // namespace motif

// The hints for a captioned window of these styles: a title bar and border,
// a system menu and close box with WS_SYSMENU, and only the boxes and the
// sizing frame the styles name.
MotifHints MotifHintsFor(std::uint32_t window_style);

// Sets the hints on the window's native X window when Qt runs on X; does
// nothing elsewhere. The window must have been created (winId) and should
// not have been shown yet.
void AskWindowManagerFor(QWidget& window, const MotifHints& hints);

}  // namespace pagelark
