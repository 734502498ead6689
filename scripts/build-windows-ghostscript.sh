#!/usr/bin/env bash
# Cross-builds Ghostscript for 32-bit Windows (gswin32c.exe), or for 64-bit
# Windows (gswin64c.exe, the one most users install), from Debian's source
# packages with mingw-w64, for the Wine suites that convert real files with
# it (tests/program/win32, PAGELARK_WINDOWS_GHOSTSCRIPT and
# PAGELARK_WINDOWS_GHOSTSCRIPT64).
# It is Ghostscript's Windows program, as Artifex's installer has it: the
# Windows platform layer (gp_mswin, gp_win32, gp_ntfs, gp_wgetv: Windows
# file names, ";" between the folders of a list, the registry's GS_LIB),
# dwmainc.c's wmain (UTF-16 arguments), the %handle% device and the TIFF
# devices; scripts/ghostscript-windows.mak gives its makefile rules to the
# autoconf build, which builds everything else.
# Debian's Ghostscript source leaves out the libraries Ghostscript bundles,
# and Debian has only zlib built for mingw-w64, so libjpeg-turbo, libpng,
# libtiff, lcms2, FreeType and OpenJPEG are cross-built first from their own
# source packages; jbig2dec's source is put back where Ghostscript builds it.
# The result is an installation folder: bin\gswin32c.exe (or
# bin\gswin64c.exe), Resource\, lib\.
#
#   scripts/build-windows-ghostscript.sh [FOLDER [HOST]]
#
# FOLDER defaults to build-windows/gs-windows, HOST to i686-w64-mingw32
# (FOLDER/install); x86_64-w64-mingw32 builds the 64-bit one into
# FOLDER/x86_64 (FOLDER/x86_64/install) from the same downloaded sources.
# scripts/test-windows.sh runs it unless told not to. Everything, the
# sources included, stays in FOLDER (not build-windows/ghostscript, where
# the program's own ghostscript/ folder is built).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
work=$(realpath -m "${1:-build-windows/gs-windows}")
host=${2:-i686-w64-mingw32}
case $host in
  i686-w64-mingw32) bits=32 processor=x86 tree=$work ;;
  x86_64-w64-mingw32) bits=64 processor=AMD64 tree=$work/x86_64 ;;
  *) echo "no Windows host $host: i686-w64-mingw32 or x86_64-w64-mingw32" >&2; exit 2 ;;
esac
prefix=$tree/prefix
jobs=$(nproc)
mkdir -p "$work/src" "$tree/src" "$prefix"

scripts/install-deps.sh  # mingw-w64, its zlib, dpkg-source

# The sources, through apt with a source list of our own: the machine's own
# "deb" entries as "deb-src" ones. The system's configuration is not touched.
src=$work/src
apt_options=(-o "Dir::Etc::sourcelist=$src/sources.list" -o "Dir::Etc::sourceparts=$src/sources.list.d"
  -o "Dir::State::Lists=$src/lists" -o "Dir::Cache=$src/cache")
source_entries() {
  local list parts file
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  mkdir -p "$src/sources.list.d"
  : > "$src/sources.list"
  for file in "$list" "$parts"/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$file" >> "$src/sources.list"
  done
  for file in "$parts"/*.sources; do
    [ -f "$file" ] || continue
    awk 'tolower($1) == "types:" { print "Types: deb-src"; next } { print }' "$file" \
      > "$src/sources.list.d/${file##*/}"
  done
}
fetch() {  # fetch PACKAGE: its newest source that can be had (a mirror may lack a file)
  local version
  for version in $(apt-cache "${apt_options[@]}" madison "$1" |
                   awk -F'|' '$3 ~ /Sources/ { gsub(/ /, "", $2); print $2 }' | sort -V -r -u); do
    if (cd "$src" && apt-get "${apt_options[@]}" source --download-only "$1=$version" >/dev/null 2>&1); then
      echo "$version" > "$src/$1.version"
      return 0
    fi
  done
  echo "no source of $1 could be fetched" >&2
  return 1
}
packages=(ghostscript libjpeg-turbo libpng1.6 tiff lcms2 freetype jbig2dec openjpeg2)
if [ ! -f "$src/fetched" ]; then
  mkdir -p "$src/lists/partial" "$src/cache/archives/partial"
  source_entries
  # An entry without sources (a third party's) fails alone; a package's fetch says so.
  apt-get "${apt_options[@]}" update || echo "some source lists could not be read" >&2
  for package in "${packages[@]}"; do fetch "$package"; done
  touch "$src/fetched"
fi
unpack() {  # unpack PACKAGE: the source with Debian's patches applied, its folder on stdout
  local version dsc dir=$tree/src/$1
  version=$(cat "$src/$1.version")
  dsc=$src/${1}_${version#*:}.dsc
  [ -d "$dir" ] || dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  echo "$dir"
}

cat > "$tree/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $processor)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
TOOLCHAIN
cmake_library() {  # cmake_library FOLDER OPTIONS...: a static library into the prefix
  local source=$1; shift
  cmake -S "$source" -B "$source/build-mingw" -DCMAKE_TOOLCHAIN_FILE="$tree/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
  cmake --build "$source/build-mingw" -j "$jobs" >/dev/null
  cmake --install "$source/build-mingw" >/dev/null
}

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
  echo "== libjpeg-turbo"
  cmake_library "$(unpack libjpeg-turbo)" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
fi
if [ ! -f "$prefix/lib/libpng16.a" ] && [ ! -f "$prefix/lib/libpng.a" ]; then
  echo "== libpng"
  cmake_library "$(unpack libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
fi
if [ ! -f "$prefix/lib/libtiff.a" ]; then
  echo "== libtiff"
  # What Ghostscript's TIFF devices write: zlib, JPEG, LZW, PackBits, CCITT.
  cmake_library "$(unpack tiff)" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=OFF -Djbig=OFF \
    -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dpixarlog=OFF
fi
if [ ! -f "$prefix/lib/libfreetype.a" ]; then
  echo "== freetype"
  cmake_library "$(unpack freetype)" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
fi
if [ ! -f "$prefix/lib/libopenjp2.a" ]; then
  echo "== openjpeg"
  cmake_library "$(unpack openjpeg2)" -DBUILD_SHARED_LIBS=OFF -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF
fi
if [ ! -f "$prefix/lib/liblcms2.a" ]; then
  echo "== lcms2"
  lcms=$(unpack lcms2)
  (cd "$lcms" && ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
     --without-jpeg --without-tiff >/dev/null && make -j "$jobs" >/dev/null && make install >/dev/null)
fi

echo "== ghostscript"
gs=$(unpack ghostscript)
[ -d "$gs/jbig2dec" ] || cp -r "$(unpack jbig2dec)" "$gs/jbig2dec"
if [ ! -f "$gs/.mingw-patched" ]; then
  # gp_mswin.c as mingw-w64 compiles it (it is written for MSVC).
  patch -d "$gs" -p1 < "$repo/scripts/ghostscript-mingw.patch" >/dev/null
  # The shipped configure asks for a JBIG2 decoder in its second run too,
  # which builds only the tools that run here: the condition its configure.ac has.
  sed -i 's/^if test x"$with_pdf" != x"no" ; then$/if test x"$with_pdf" != x"no" -a x"$enable_auxtools_only" != x"yes" ; then/' \
    "$gs/configure"
  # Its FreeType check reads 2.12.1 as older than 2.4.2 (patch 1 < 2).
  sed -i 's/^                 #if FREETYPE_PATCH < 2$/                 #if 0/' "$gs/configure"
  touch "$gs/.mingw-patched"
fi
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig
if [ ! -f "$gs/Makefile" ]; then
  # The defines every compile of the Windows build gets (base/msvctail.mak);
  # the static libraries' own dependencies from pkg-config --static.
  (cd "$gs" && ./configure --host=$host --build="$(gcc -dumpmachine)" CCAUX=gcc \
     PKG_CONFIG=pkg-config PKGCONFIG="pkg-config --static" \
     CFLAGS="-O2 -DCHECK_INTERRUPTS -D_Windows -D__WIN32__" \
     CPPFLAGS="-I$prefix/include -I$prefix/include/freetype2 -DOPJ_STATIC -D__CRT__NO_INLINE" LIBS="-lz" \
     LDFLAGS="-L$prefix/lib -static -static-libgcc" \
     --without-x --disable-cups --disable-gtk --disable-fontconfig --disable-dbus \
     --without-libidn --without-libpaper --without-ijs --without-tesseract --without-pdftoraster \
     --without-urf --without-pcl --without-xps --without-gpdl \
     --with-system-libtiff --with-drivers=PNG,JPEG,BMP,TIFF) >/dev/null
  # .locale_to_utf8 (passwords of encrypted PDFs) from the code page, an
  # operator of the interpreter, as the Windows build has it.
  sed -i 's/^PSI_FEATURE_DEVS=/PSI_FEATURE_DEVS=$(PSD)winutf8.dev /' "$gs/Makefile"
fi
# The Windows platform, its devices and its console program in place of the
# POSIX ones, with the Windows build's defaults: the display window as the
# default device, and its search path, folders separated by ";" (quoted:
# it reaches a shell line).
(cd "$gs" && make -j "$jobs" -f Makefile -f "$repo/scripts/ghostscript-windows.mak" \
   GSPLATFORM=mswin32_ SYNC=winsync \
   FEATURE_DEVS_EXTRA='$(GLD)mshandle.dev $(GLD)mspoll.dev $(GLD)msprinter.dev' \
   DEVICE_DEVS_EXTRA='$(DD)display.dev' GS_DEV_DEFAULT='"display"' \
   GS_LIB_DEFAULT='"c:/gs/gs$(GS_DOT_VERSION)/Resource/Init;c:/gs/gs$(GS_DOT_VERSION)/lib;c:/gs/gs$(GS_DOT_VERSION)/Resource/Font;c:/gs/fonts"' \
   GS_DOCDIR='c:/gs/gs$(GS_DOT_VERSION)/doc' \
   XTRALIBS="-municode -lwinspool -lgdi32 -luser32 -ladvapi32 -lshell32" \
   gs >"$tree/ghostscript-make.log" 2>&1) || { tail -40 "$tree/ghostscript-make.log" >&2; exit 1; }

install=$tree/install
rm -rf "$install"
mkdir -p "$install/bin" "$install/lib"
cp "$gs/bin/gs.exe" "$install/bin/gswin${bits}c.exe"
cp -r "$gs/Resource" "$install/Resource"
cp "$gs/Resource/Init/cidfmap" "$install/lib/cidfmap"
echo "Ghostscript for $bits-bit Windows: $install (bin\\gswin${bits}c.exe)"
$host-objdump -p "$install/bin/gswin${bits}c.exe" | sed -n 's/^\s*DLL Name: /  needs /p'
