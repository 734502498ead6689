#!/usr/bin/env bash
# Cross-builds Ghostscript for 32-bit Windows (gswin32c.exe) from Debian's
# source packages with mingw-w64, for the end-to-end test that converts a
# real PDF under Wine (tests/program/win32, PAGELARK_WINDOWS_GHOSTSCRIPT).
# Debian's Ghostscript source leaves out the libraries Ghostscript bundles,
# and Debian has only zlib built for mingw-w64, so libjpeg-turbo, libpng,
# lcms2 and FreeType are cross-built first from their own source packages,
# as are OpenJPEG and a one-call POSIX shim; jbig2dec's source is put back
# where Ghostscript builds it itself.
# The result is an installation folder: bin\gswin32c.exe, Resource\, lib\.
#
#   scripts/build-windows-ghostscript.sh [FOLDER]   (default build-windows/ghostscript)
#
# About 45 MB of sources; a minute and a half on 15 cores, four minutes of
# processor time. scripts/test-windows.sh runs it unless told not to.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
work=$(realpath -m "${1:-build-windows/ghostscript}")
host=i686-w64-mingw32
prefix=$work/prefix
jobs=$(nproc)
mkdir -p "$work/src" "$prefix"

scripts/install-deps.sh  # mingw-w64, its zlib, dpkg-source

# The sources, through apt with a source list of our own: the system's
# configuration is not touched.
src=$work/src
apt_options=(-o "Dir::Etc::sourcelist=$src/sources.list" -o "Dir::Etc::sourceparts=/nonexistent"
  -o "Dir::State::Lists=$src/lists" -o "Dir::Cache=$src/cache")
if [ ! -f "$src/fetched" ]; then
  mkdir -p "$src/lists/partial" "$src/cache/archives/partial"
  . /etc/os-release
  echo "deb-src http://deb.debian.org/debian $VERSION_CODENAME main" > "$src/sources.list"
  apt-get "${apt_options[@]}" update
  (cd "$src" && apt-get "${apt_options[@]}" source --download-only \
    ghostscript libjpeg-turbo libpng1.6 lcms2 freetype jbig2dec openjpeg2)
  touch "$src/fetched"
fi
unpack() {  # unpack PACKAGE: the source with Debian's patches applied, its folder on stdout
  local dsc
  dsc=$(ls "$src"/"$1"_*.dsc | head -1)
  local dir=$src/$1
  [ -d "$dir" ] || dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  echo "$dir"
}

cat > "$work/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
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
  cmake -S "$source" -B "$source/build-mingw" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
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
if [ ! -f "$prefix/lib/libfreetype.a" ]; then
  echo "== freetype"
  cmake_library "$(unpack freetype)" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
fi
if [ ! -f "$prefix/lib/libopenjp2.a" ]; then
  echo "== openjpeg"
  cmake_library "$(unpack openjpeg2)" -DBUILD_SHARED_LIBS=OFF -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF
fi
# The one POSIX call Ghostscript's file layer makes that mingw's runtime lacks.
if [ ! -f "$work/posixcompat.o" ]; then
  printf '%s\n' '#include <stdlib.h>' \
    'int setenv(const char* name, const char* value, int overwrite) {' \
    '  if (!overwrite && getenv(name) != NULL) return 0;' \
    '  return _putenv_s(name, value) == 0 ? 0 : -1;' '}' > "$work/posixcompat.c"
  $host-gcc -O2 -c "$work/posixcompat.c" -o "$work/posixcompat.o"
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
# The shipped configure asks for a JBIG2 decoder in its second run too,
# which builds only the tools that run here: the condition its configure.ac has.
sed -i 's/^if test x"$with_pdf" != x"no" ; then$/if test x"$with_pdf" != x"no" -a x"$enable_auxtools_only" != x"yes" ; then/' \
  "$gs/configure"
# Its FreeType check reads 2.12.1 as older than 2.4.2 (patch 1 < 2).
sed -i 's/^                 #if FREETYPE_PATCH < 2$/                 #if 0/' "$gs/configure"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig
if [ ! -f "$gs/Makefile" ]; then
  (cd "$gs" && ./configure --host=$host --build="$(gcc -dumpmachine)" CCAUX=gcc PKG_CONFIG=pkg-config PKGCONFIG=pkg-config \
     CFLAGS="-O2" CPPFLAGS="-I$prefix/include -I$prefix/include/freetype2 -DOPJ_STATIC -D__CRT__NO_INLINE" LIBS="-lz" \
     LDFLAGS="-L$prefix/lib -static -static-libgcc $work/posixcompat.o" \
     --with-arch_h="$gs/arch/windows-x86-msvc.h" \
     --without-x --disable-cups --disable-gtk --disable-fontconfig --disable-dbus \
     --without-libidn --without-libpaper --without-ijs \
     --without-libtiff --without-tesseract --without-pdftoraster --without-urf \
     --without-pcl --without-xps --without-gpdl --disable-extract --with-drivers=PNG,JPEG,BMP)
fi
# Ghostscript's own %handle% device (base/gp_mshdl.c), which its Windows
# builds have (winlib.mak's mshandle.dev) and the autoconf build leaves out:
# pagelark.exe hands Ghostscript its input as an inherited handle named so.
if ! grep -q 'mshandle\.dev' "$gs/Makefile"; then
  sed -i 's/^FEATURE_DEVS=\$(GLD)pipe\.dev /FEATURE_DEVS=$(GLD)mshandle.dev $(GLD)pipe.dev /' "$gs/Makefile"
  cat >> "$gs/Makefile" <<'MSHANDLE'

$(GLD)mshandle.dev: $(ECHOGS_XE) $(GLOBJ)gp_mshdl.$(OBJ)
	$(SETMOD) $(GLD)mshandle $(GLOBJ)gp_mshdl.$(OBJ)
	$(ADDMOD) $(GLD)mshandle -iodev handle

$(GLOBJ)gp_mshdl.$(OBJ): $(GLSRC)gp_mshdl.c $(AK) $(ctype__h) $(errno__h) $(stdio__h) \
 $(string__h) $(gsmemory_h) $(gstypes_h) $(gxiodev_h) $(gserrors_h)
	$(GLCC) $(GLO_)gp_mshdl.$(OBJ) $(C_) $(GLSRC)gp_mshdl.c
MSHANDLE
fi
grep -q 'mshandle\.dev \$(GLD)pipe\.dev' "$gs/Makefile" || { echo "no %handle% device" >&2; exit 1; }
(cd "$gs" && make -j "$jobs" gs)

install=$work/install
rm -rf "$install"
mkdir -p "$install/bin" "$install/lib"
cp "$gs/bin/gs.exe" "$install/bin/gswin32c.exe"
cp -r "$gs/Resource" "$install/Resource"
cp "$gs/Resource/Init/cidfmap" "$install/lib/cidfmap"
echo "Ghostscript for Windows: $install (bin\\gswin32c.exe)"
i686-w64-mingw32-objdump -p "$install/bin/gswin32c.exe" | sed -n 's/^\s*DLL Name: /  needs /p'
