#!/usr/bin/env bash
# Builds the packages into dist/ (or the folder given): the Debian package
# pagelark_VERSION_ARCH.deb, the Windows installer
# pagelark-VERSION-setup.exe and the portable pagelark-VERSION-win32.zip.
# docs/packaging.md says what each holds and how it is tested.
set -euo pipefail
cd "$(dirname "$0")/.."
dist=${1:-dist}
scripts/package-deb.sh "$dist"
scripts/package-windows.sh "$dist"
