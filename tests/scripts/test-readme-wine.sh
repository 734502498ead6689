#!/usr/bin/env bash
# README.md's steps for trying the Windows program under Wine, run as they
# are written there (the lines between <!-- wine-steps --> and
# <!-- /wine-steps -->), from fresh prefixes, on a virtual display. The
# settings dialog the steps open is closed with Escape once it is seen;
# nothing else is added to them but a home of their own and the prompts
# for Wine's Mono and Gecko turned off. Then the images the steps promise
# are looked at: both pages, the same with the 32-bit and the 64-bit
# Ghostscript.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/package/checks.sh
source scripts/wine-session.sh

steps=$(mktemp)
home=$(mktemp -d)
cleanup() {
  for prefix in build-windows/try-prefix build-windows/try64-prefix; do
    WINEPREFIX=$PWD/$prefix wineserver -k 2>/dev/null || true
  done
  wine_display_end
  rm -rf "$steps" "$home"
}
trap cleanup EXIT

# The indented lines of the block, without their indent.
sed -n '/^<!-- wine-steps -->$/,/^<!-- \/wine-steps -->$/{s/^    //p}' README.md >"$steps"
[ -s "$steps" ] || { echo "README.md has no wine-steps block" >&2; exit 1; }
rm -rf build-windows/try-prefix build-windows/try64-prefix build-windows/try build-windows/try64

export HOME=$home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine_display_start

# The settings dialog waits for its user: this one presses Escape.
wine() {
  if [ $# -eq 1 ] && [[ $1 == *pagelark.exe ]]; then
    command wine "$1" &
    local program=$! window=
    for _ in $(seq 300); do
      window=$(xdotool search --onlyvisible --name '^Pagelark の設定$' 2>/dev/null | head -1) &&
        [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] && touch "$home/dialog-seen"
    # Escape, again while the dialog stays: the window manager may not
    # have made it the active window yet.
    for _ in $(seq 50); do
      kill -0 "$program" 2>/dev/null || break
      [ -n "$window" ] && xdotool windowactivate --sync "$window" key Escape 2>/dev/null
      sleep 0.2
    done
    kill "$program" 2>/dev/null || true
    wait "$program"
  else
    # Bounded: a step that fails with a message box would wait for ever.
    timeout 300 wine "$@"
  fi
}

# In a shell of their own that stops at the first failure (a subshell
# whose status is tested would not stop), wine being the function above.
export -f wine
export home
status=0
bash -e "$steps" || status=$?
same "README.md's Wine steps, as written (exit code)" 0 "$status"
check "the settings dialog opened, and Escape closed it" test -f "$home/dialog-seen"
for page in sample_001.png sample_002.png; do
  check "build-windows/try/$page" test -s "build-windows/try/$page"
  check "build-windows/try64/$page, the same page" cmp -s "build-windows/try/$page" \
    "build-windows/try64/$page"
done
check "no image beside the sample in the sources" \
  test -z "$(find res/samples -name 'sample_0*')"
finish
