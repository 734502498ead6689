#!/usr/bin/env bash
# Builds the Windows packages of pagelark.exe into dist/ (or the folder
# given): the installer pagelark-VERSION-setup.exe (NSIS) and the portable
# pagelark-VERSION-win32.zip. Both hold the same stripped pagelark.exe,
# README.txt and LICENSE.txt; neither holds a Ghostscript.
set -euo pipefail
cd "$(dirname "$0")/.."
dist=${1:-dist}
build=build-windows
scripts/build-windows.sh "$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
mkdir -p "$dist"
rm -f "$dist"/pagelark-*-setup.exe "$dist"/pagelark-*-win32.zip

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/pagelark-$version
mkdir "$folder"
i686-w64-mingw32-strip -o "$folder/pagelark.exe" "$build/app/pagelark.exe"
# Texts a Windows editor opens as they are: CRLF line ends, and the
# Windows user's README (Japanese in UTF-8; README.md is the developers')
# marked as UTF-8 with a byte order mark, which Notepad reads as such
# whatever the system's code page.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' packaging/windows/README.txt; } >"$folder/README.txt"
sed 's/$/\r/' LICENSE >"$folder/LICENSE.txt"

web_page=$(sed -n 's/^PAGELARK_MAKER_WEB_PAGE:STRING=//p' "$build/CMakeCache.txt")
makensis -V2 -DVERSION="$version" -DSTAGE="$folder" -DICON="$PWD/res/pagelark.ico" \
  -DWEB_PAGE="$web_page" -DOUTFILE="$PWD/$dist/pagelark-$version-setup.exe" \
  packaging/windows/pagelark.nsi

# The portable form: the folder as it is, zipped.
(cd "$stage" && cmake -E tar cf "$OLDPWD/$dist/pagelark-$version-win32.zip" --format=zip \
  "pagelark-$version")
echo "Windows packages: $dist/pagelark-$version-setup.exe, $dist/pagelark-$version-win32.zip"
