#!/usr/bin/env bash
# Checks that every include points down the layers, installs what is
# missing, builds, and runs the whole test suite; then the Windows program's
# suites under Wine, the packages (made into dist/ and tested: unpacked,
# installed and removed), the same Linux suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-layers.sh
scripts/install-deps.sh
scripts/build.sh build
scripts/fetch-pdf-corpus.sh build/pdf-corpus
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/test-windows.sh
# After the Wine suites, which start their screenshots afresh.
scripts/package.sh dist
tests/package/test-deb.sh dist
tests/package/test-portable-zip.sh dist
tests/package/test-windows-installer.sh dist
scripts/test-sanitizers.sh
scripts/fuzz.sh "${PAGELARK_FUZZ_SECONDS:-30}"
