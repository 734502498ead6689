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
    scripts/build-windows-ghostscript.sh "$build/gs-windows"
    export PAGELARK_WINDOWS_GHOSTSCRIPT="$PWD/$build/gs-windows/install"
    ;;
  none) export PAGELARK_WINDOWS_GHOSTSCRIPT= ;;
esac

source scripts/wine-session.sh
trap wine_session_end EXIT
rm -rf "$build/screenshots"
mkdir -p "$build/screenshots"
wine_session_start "$PWD/$build/wine-prefix"

ctest --test-dir "$build" --output-on-failure -j 2
