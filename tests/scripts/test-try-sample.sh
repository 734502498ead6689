#!/usr/bin/env bash
# scripts/try-sample.sh, the conversion step of scripts/try.sh, with the
# program given, run as a user whose own settings would get in its way: a
# home whose stored settings name an output folder (and BMP), and a home
# with none. Each time the sample's PNG images are where the script says,
# and the user's home is as it was: nothing read into the run, nothing
# seeded, nothing written to the stored folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Every file and folder of a tree with its bytes, to see that it stayed.
snapshot() { (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -exec sha256sum {} + | sort); }

stored_settings() {
  mkdir -p "$1/.config/pagelark" "$1/stored-output"
  printf '%s\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\SOFTWARE\Morvantis\Pagelark]' \
    '"DPI"=dword:00000030' '"FORMAT"=dword:00000001' "\"OUTPUT\"=\"$1/stored-output\"" \
    >"$1/.config/pagelark/settings.reg"
}
no_settings() { mkdir -p "$1"; }

for case in stored_settings no_settings; do
  home=$work/$case
  "$case" "$home"
  before=$(snapshot "$home")
  mkdir -p "$work/tmp-$case"
  status=0
  HOME=$home XDG_CONFIG_HOME=$home/.config TMPDIR=$work/tmp-$case \
    scripts/try-sample.sh "$program" >"$work/$case.txt" 2>&1 || status=$?
  [ $status -eq 0 ] || fail "$case: the script ended with $status: $(cat "$work/$case.txt")"
  folder=$(sed -n 's/^pagelark exited with 0\. The sample.s images are in \(.*\):$/\1/p' "$work/$case.txt")
  [ -n "$folder" ] || fail "$case: the script names no folder: $(cat "$work/$case.txt")"
  listed=$(grep "^/" "$work/$case.txt" | xargs || true)
  [ "$listed" = "$folder/sample_001.png $folder/sample_002.png" ] ||
    fail "$case: the images listed: $listed"
  for image in $listed; do
    head -c 8 "$image" | cmp -s - <(printf '\x89PNG\r\n\x1a\n') || fail "$case: $image is no PNG image"
  done
  [ "$(snapshot "$home")" = "$before" ] || fail "$case: the user's home changed: $(diff <(echo "$before") <(snapshot "$home"))"
done
[ $failures -eq 0 ] || exit 1
echo "try-sample: images where it says, the user's settings untouched"
