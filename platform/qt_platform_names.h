// Qt platforms that show windows to nobody at this seat: offscreen and
// minimal draw into memory, vnc serves its windows to whoever connects over
// the network and is waited for by no one here, and vkkhrdisplay shows
// Vulkan surfaces only, never a widget. With one of these, no window can
// be seen, so the program counts it as no display. (A platform that starts
// without a screen, linuxfb or eglfs with no framebuffer, is none either:
// the start checks for the screen.)
#pragma once

#include <string_view>

namespace pagelark {

inline bool IsInvisiblePlatform(std::string_view name) {
  return name == "offscreen" || name == "minimal" || name == "minimalegl" || name == "vnc" ||
         name == "vkkhrdisplay";
}

}  // namespace pagelark
