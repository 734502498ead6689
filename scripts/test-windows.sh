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
# built instead, or "none" leaves those tests out. Then the same for 64-bit
# Windows (PAGELARK_WINDOWS_GHOSTSCRIPT64), whose suite (label win64) runs
# in a 64-bit prefix of its own, made from nothing like the first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
scripts/build-windows.sh "$build"
case "${PAGELARK_WINDOWS_GHOSTSCRIPT:-build}" in
  build)
    scripts/build-windows-ghostscript.sh "$build/gs-windows"
    export PAGELARK_WINDOWS_GHOSTSCRIPT="$PWD/$build/gs-windows/install"
    ;;
  none) export PAGELARK_WINDOWS_GHOSTSCRIPT= ;;
esac
case "${PAGELARK_WINDOWS_GHOSTSCRIPT64:-build}" in
  build)
    scripts/build-windows-ghostscript.sh "$build/gs-windows" x86_64-w64-mingw32
    export PAGELARK_WINDOWS_GHOSTSCRIPT64="$PWD/$build/gs-windows/x86_64/install"
    ;;
  none) export PAGELARK_WINDOWS_GHOSTSCRIPT64= ;;
esac

source scripts/wine-session.sh
trap wine_session_end EXIT
rm -rf "$build/screenshots"
mkdir -p "$build/screenshots"
wine_session_start "$PWD/$build/wine-prefix"
ctest --test-dir "$build" --output-on-failure -j 2 -LE win64
wine_session_end

wine_session_start "$PWD/$build/wine64-prefix" win64
ctest --test-dir "$build" --output-on-failure -L win64
