#!/usr/bin/env bash
# Installs what is missing, builds, and converts the shipped sample file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
out=$(mktemp -d "${TMPDIR:-/tmp}/pagelark-sample-XXXXXX")
cp res/samples/sample.pdf "$out/"
build/app/pagelark "$out/sample.pdf"
echo "Commands for $out/sample.pdf printed above."
