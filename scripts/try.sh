#!/usr/bin/env bash
# Installs what is missing, builds, and converts the shipped sample file
# with the real Ghostscript.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
out=$(mktemp -d "${TMPDIR:-/tmp}/pagelark-sample-XXXXXX")
cp res/samples/sample.pdf "$out/"
status=0
build/app/pagelark -QUIET -DPI 100 -FORMAT png "$out/sample.pdf" >/dev/null || status=$?
echo
echo "pagelark exited with $status. The sample's images are in $out:"
ls -1 "$out"/sample_*.png
