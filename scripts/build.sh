#!/usr/bin/env bash
# Configures and builds Pagelark into build/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# The test build takes every warning as an error.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELARK_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$(nproc)"
