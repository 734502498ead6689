#!/usr/bin/env bash
# Checks that every include points down the layers, installs what is
# missing, builds, and runs the whole test suite; then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-layers.sh
scripts/install-deps.sh
scripts/build.sh build
scripts/fetch-pdf-corpus.sh build/pdf-corpus
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/test-sanitizers.sh
scripts/fuzz.sh "${PAGELARK_FUZZ_SECONDS:-30}"
