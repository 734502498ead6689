/*
 * Turns window style bits into Motif function and decoration masks, then writes them as a property
 * on the window's native X window. The two steps share only the MotifHints value, so the masks can
 * be worked out without an X connection.
 */
#include "platform/qt/window_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "platform/dialog_template.h"

namespace pagelark {

MotifHints MotifHintsFor(std::uint32_t s) {
  using namespace motif;
  // Move, border and title are there whatever the styles; each style only adds bits. With the
  // system menu style alone, functions become 4 | 32 = 36 and decorations 2 | 8 | 16 = 26.
  MotifHints hints{kFunctionMove, kDecorBorder | kDecorTitle};
  auto has = [s](std::uint32_t bit) { return (s & bit) == bit; };
  if (has(style::kSysMenu)) {
    hints.functions |= kFunctionClose;
    hints.decorations |= kDecorMenu;
  }
  if (has(style::kMinimizeBox)) {
    hints.functions |= kFunctionMinimize;
    hints.decorations |= kDecorMinimize;
  }
  if (has(style::kMaximizeBox)) {
    hints.functions |= kFunctionMaximize;
    hints.decorations |= kDecorMaximize;
  }
  if (has(style::kThickFrame)) {
    hints.functions |= kFunctionResize;
    hints.decorations |= kDecorResizeHandle;
  }
  return hints;
}

void AskWindowManagerFor(QWidget& window, const MotifHints& hints) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr);
  if (atom == nullptr) return;
  // flags, functions, decorations, input mode, status
  const std::uint32_t data[5] = {motif::kHintFunctions | motif::kHintDecorations, hints.functions,
                                 hints.decorations, 0, 0};
  // The property's type is the same atom as its name, and its data is five 32-bit items. xcb only
  // queues the request, hence the flush below.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      atom->atom, atom->atom, 32, 5, data);
  std::free(atom);
  xcb_flush(connection);
}

}  // namespace pagelark
