#!/usr/bin/env bash
# Cross-builds the 32-bit Windows program and its Wine test suites into
# build-windows/ (or the folder given) with mingw-w64, and checks that
# pagelark.exe needs no DLL that Windows itself does not have.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

# The DLLs every Windows system has; anything else would have to be shipped.
system_dlls='^(advapi32|comctl32|gdi32|kernel32|msvcrt|ole32|shell32|user32)\.dll$'
status=0
for exe in "$build"/app/pagelark.exe "$build"/tests/gswin32c.exe; do
  [ -f "$exe" ] || continue
  while read -r dll; do
    if ! [[ "${dll,,}" =~ $system_dlls ]]; then
      echo "$exe needs $dll, which Windows does not have" >&2
      status=1
    fi
  done < <(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done
[ $status -eq 0 ] && echo "pagelark.exe: $build/app/pagelark.exe (system DLLs only)"
exit $status
