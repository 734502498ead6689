#!/usr/bin/env bash
# Builds the Debian package pagelark_VERSION_ARCH.deb into dist/ (or the
# folder given): a build of the program alone in build-package/, for the
# prefix /usr and with Debian's compiler flags (dpkg-buildflags, hardening
# on), packed by CPack (cmake/PagelarkPackage.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
dist=${1:-dist}
build=build-package

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS from the environment, not CPPFLAGS.
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DPAGELARK_BUILD_TESTS=OFF -DPAGELARK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

mkdir -p "$dist"
rm -f "$dist"/pagelark_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$PWD/$build/cpack" >/dev/null
mv "$build"/cpack/pagelark_*.deb "$dist/"
echo "Debian package: $(ls "$dist"/pagelark_*.deb)"
