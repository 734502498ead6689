# Sourced by the scripts that run Windows programs under Wine: a virtual X
# display with a window manager for their windows, and a fresh Wine prefix
# in code page 932 (Japanese, as the program's users) with the template
# font mapped to an installed Japanese one and web pages opened by nobody.
# The prefix is 32-bit Windows unless win64 is asked for (64-bit Windows,
# whose 32-bit programs run beside its 64-bit ones, as on most machines).
#
#   wine_session_start PREFIX [win32|win64]   # exports WINEPREFIX, DISPLAY, ...
#   wine_session_end                          # the window manager, Wine and the display
#   wine_display_start, wine_display_end      # the display and its window manager alone

wine_session_xvfb=
wine_session_openbox=

wine_session_start() {
  export WINEPREFIX=$1
  # With wine64 installed a new prefix would be 64-bit: say which.
  export WINEARCH=${2:-win32}
  export WINEDEBUG=-all
  # No Mono or Gecko installer prompts; no menu entries for shortcuts in
  # the user's own desktop menus.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Wine takes the code page from the locale.
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  rm -rf "$WINEPREFIX"
  wine_display_start

  wineboot --init >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Shell Dlg' /d IPAPGothic /f >/dev/null
  # ShellExecute of a web page goes to Wine's browser helper: here "true".
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d true /f >/dev/null
  wineserver -w
}

wine_display_start() {
  local display=:$((70 + RANDOM % 200))
  while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((70 + RANDOM % 200)); done
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  wine_session_xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  wine_session_openbox=$!
}

wine_display_end() {
  [ -n "$wine_session_openbox" ] && kill "$wine_session_openbox" 2>/dev/null
  [ -n "$wine_session_xvfb" ] && kill "$wine_session_xvfb" 2>/dev/null
  wine_session_openbox= wine_session_xvfb=
  return 0
}

wine_session_end() {
  [ -n "$wine_session_openbox" ] && kill "$wine_session_openbox" 2>/dev/null
  wine_session_openbox=
  wineserver -k 2>/dev/null || true
  wine_display_end
}
