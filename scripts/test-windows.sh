#!/usr/bin/env bash
# Builds the Windows program and runs its suites under Wine: a fresh Wine
# prefix in the build folder (code page 932, the template font mapped to an
# installed Japanese one, web pages opened by nobody), a virtual X display
# with a window manager for the windows, then ctest. Screenshots land in
# build-windows/screenshots.
#
# It also cross-builds a real Ghostscript for Windows from Debian's sources
# (scripts/build-windows-ghostscript.sh) for the tests that convert real
# files with it: PAGELARK_WINDOWS_GHOSTSCRIPT names an installation already
# built instead, or "none" leaves those tests out.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
scripts/build-windows.sh "$build"
case "${PAGELARK_WINDOWS_GHOSTSCRIPT:-build}" in
  build)
    scripts/build-windows-ghostscript.sh "$build/ghostscript"
    export PAGELARK_WINDOWS_GHOSTSCRIPT="$PWD/$build/ghostscript/install"
    ;;
  none) export PAGELARK_WINDOWS_GHOSTSCRIPT= ;;
esac

export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
# Wine takes the code page from the locale: Japanese, as the program's users.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
rm -rf "$WINEPREFIX" "$build/screenshots"
mkdir -p "$build/screenshots"

# A display of our own; the window manager gives focus and frames.
display=:$((70 + RANDOM % 200))
while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((70 + RANDOM % 200)); done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
openbox_pid=
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
openbox_pid=$!

wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Shell Dlg' /d IPAPGothic /f >/dev/null
# ShellExecute of a web page goes to Wine's browser helper: here "true".
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d true /f >/dev/null
wineserver -w

ctest --test-dir "$build" --output-on-failure -j 2
