#!/usr/bin/env bash
# Converts the shipped sample file to PNG images with the real Ghostscript
# and says where the images are: the program given, or the build's. It runs
# with a home and XDG folders of its own, so the user's settings are neither
# read nor written, and is told the output folder, so the images are where
# this says whatever settings it meets.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/app/pagelark}
out=$(mktemp -d "${TMPDIR:-/tmp}/pagelark-sample-XXXXXX")
home=$(mktemp -d "${TMPDIR:-/tmp}/pagelark-home-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
cp res/samples/sample.pdf "$out/"
status=0
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/runtime \
  "$program" -QUIET -DPI 100 -FORMAT png -OUTPUT "$out" "$out/sample.pdf" >/dev/null || status=$?
echo
echo "pagelark exited with $status. The sample's images are in $out:"
shopt -s nullglob
images=("$out"/sample_*.png)
if [ ${#images[@]} -eq 0 ]; then
  echo "(none)" >&2
  exit 1
fi
printf '%s\n' "${images[@]}"
exit $status
