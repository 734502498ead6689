#!/usr/bin/env bash
# Checks that every include points down the layers and that the sources are
# formatted, installs what is missing, builds (warnings are errors), and
# runs the whole test suite; then the Windows program's suites under Wine
# (in a 32-bit and a 64-bit prefix) and README.md's steps for trying it, the
# packages (made into dist/ and tested: unpacked, installed and
# removed), the same Linux suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target. Every
# step that could hang has a time limit: each test its own (ctest TIMEOUT),
# each suite's run a whole.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-layers.sh
scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh build
timeout 10m scripts/fetch-pdf-corpus.sh build/pdf-corpus
timeout 30m ctest --test-dir build --output-on-failure -j "$(nproc)"
timeout 40m scripts/test-windows.sh
timeout 15m tests/scripts/test-readme-wine.sh
# After the Wine suites, which start their screenshots afresh.
timeout 20m scripts/package.sh dist
timeout 10m tests/package/test-deb.sh dist
timeout 5m tests/package/test-portable-zip.sh dist
timeout 10m tests/package/test-windows-installer.sh dist
timeout 40m scripts/test-sanitizers.sh
scripts/fuzz.sh "${PAGELARK_FUZZ_SECONDS:-30}"
