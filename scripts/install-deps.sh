#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pagelark
# need, and only those that are missing; and the Japanese locale that Wine
# takes code page 932 from.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  qt6-base-dev libgl-dev libxcb1-dev
  ghostscript fonts-ipafont fonts-dejavu-core fontconfig libfontconfig-dev
  xvfb xauth xdotool x11-utils openbox strace
  qt6-translations-l10n
  clang libclang-rt-dev
  # The Windows program: mingw-w64 for 32-bit Windows, Wine to run it (in
  # 32-bit prefixes, and with wine64 in 64-bit ones), a window manager for
  # its windows on the virtual display.
  g++-mingw-w64-i686 wine wine32 wine64 locales
  # A real Ghostscript for 32-bit and for 64-bit Windows, cross-built from
  # Debian's sources.
  g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev
  # The packages: the Debian package and its checks, the Windows installer.
  lintian desktop-file-utils nsis unzip
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

ensure_japanese_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    echo "Generating the ja_JP.UTF-8 locale"
    "${sudo[@]}" localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8
  fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  ensure_japanese_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
# wine32 is a package of the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
ensure_japanese_locale
