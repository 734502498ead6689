#!/usr/bin/env bash
# The Debian package in dist/ (or the folder given): its fields, its files,
# the program unpacked elsewhere converting the sample without a display and
# opening its settings dialog (its window module found from its own folder)
# on a virtual one, the desktop entry, and lintian.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/package/checks.sh
dist=${1:-dist}
version=$(project_version)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb=$dist/pagelark_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no package $deb: run scripts/package.sh" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The fields: the version, Depends from the libraries plus Ghostscript,
# fontconfig's library (opened at run time) and a Japanese Mincho and Gothic.
field() { dpkg-deb -f "$deb" "$1"; }
same "Package" pagelark "$(field Package)"
same "Version" "$version" "$(field Version)"
depends=$(field Depends)
# depends_on PACKAGE: whether Depends names it, with or without a version.
depends_on() { sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -qxF "$1"; }
for needed in ghostscript libc6 libstdc++6 libqt6widgets6 libfontconfig1; do
  check "Depends names $needed" depends_on "$needed"
done
# depends_on_one_of ALTERNATIVES: whether Depends has that group, as written.
depends_on_one_of() { sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -qxF "$1"; }
for fonts in "fonts-ipafont-mincho | fonts-japanese-mincho" "fonts-ipafont-gothic | fonts-japanese-gothic"; do
  check "Depends names $fonts" depends_on_one_of "$fonts"
done
check "Recommends qt6-translations-l10n" grep -q "qt6-translations-l10n" <<<"$(field Recommends)"

# The files, each in its place.
root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/pagelark "usr/lib/$multiarch/pagelark/pagelark-qt.so" \
  usr/share/man/man1/pagelark.1.gz usr/share/applications/pagelark.desktop \
  usr/share/icons/hicolor/16x16/apps/pagelark.png usr/share/icons/hicolor/32x32/apps/pagelark.png \
  usr/share/doc/pagelark/copyright usr/share/doc/pagelark/changelog.gz \
  usr/share/doc/pagelark/README.md.gz; do
  check "holds /$file" test -f "$root/$file"
done
check "the manual page is gzipped and is pagelark(1)" \
  bash -c "gzip -dc '$root/usr/share/man/man1/pagelark.1.gz' | grep -q '^\.TH PAGELARK 1'"
# lintian does not compare the changelog with the package.
same "the changelog's latest entry is this version" "pagelark ($version)" \
  "$(gzip -dc "$root/usr/share/doc/pagelark/changelog.gz" | head -1 | cut -d' ' -f1-2)"
copyright=$root/usr/share/doc/pagelark/copyright
same "copyright: in the machine-readable format" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$(head -1 "$copyright")"
# The licence's paragraph, its continuation lines read back as text.
licence_text() { awk 'p { sub(/^ /, ""); sub(/^\.$/, ""); print } /^License: Expat$/ { p = ++n == 2 }' "$1"; }
same "copyright: the licence whole" "$(cat LICENSE)" "$(licence_text "$copyright")"
# stripped FILE: no symbol table, debugging sections or compiler notes.
stripped() { ! readelf -S --wide "$1" | grep -Eq ' \.(symtab|debug_[a-z_]+|comment) '; }
for binary in usr/bin/pagelark "usr/lib/$multiarch/pagelark/pagelark-qt.so"; do
  check "/$binary is stripped" stripped "$root/$binary"
done

# The unpacked program, in a home of its own, no display.
home=$work/home
mkdir -p "$home" "$work/out"
run() { env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$root/usr/bin/pagelark" "$@"; }
same "--version" "Pagelark $version" "$(run --version)"
status=0
run -QUIET -DPI 72 -FORMAT png -OUTPUT "$work/out" res/samples/sample.pdf >"$work/convert.txt" 2>&1 ||
  status=$?
same "the sample converts (exit code)" 0 "$status"
check "the sample's first page is a PNG image" \
  bash -c "head -c 8 '$work/out/sample_001.png' | cmp -s - <(printf '\x89PNG\r\n\x1a\n')"
check "the conversion said nothing" test ! -s "$work/convert.txt"

# On a display the settings dialog opens: the module is found from the
# program's folder in the unpacked tree, and loads stripped.
display=:$((70 + RANDOM % 200))
while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((70 + RANDOM % 200)); done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" "$root/usr/bin/pagelark" \
  >"$work/dialog.txt" 2>&1 &
program=$!
window=
for _ in $(seq 100); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --name 'Pagelark の設定' 2>/dev/null) && break
  sleep 0.1
done
check "the unpacked program opens its settings dialog on a display" test -n "$window"
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
check "and says nothing of its window module" test ! -s "$work/dialog.txt"

# The settings dialog with only the fonts the package's dependencies bring
# (of each group of alternatives the first installed, recursively), and with
# only a Latin font, where Japanese is drawn as boxes. The two must differ
# well beyond a text cursor's blink, and the dependencies must cover Japanese.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
provider() {  # provider NAME: an installed package of that name or providing it
  if installed "$1"; then echo "$1"; return 0; fi
  dpkg-query -W -f='${Package} ${Provides}\n' 2>/dev/null |
    awk -v want="$1" '{ for (i = 2; i <= NF; i++) { p = $i; sub(/,$/, "", p); sub(/:.*/, "", p); if (p == want) { print $1; exit } } }'
}
dependency_closure() {  # dependency_closure DEPENDS-LINE: one installed package a line
  local -A seen=()
  local queue=("$1") line group alternative name package
  while [ ${#queue[@]} -gt 0 ]; do
    line=${queue[0]}
    queue=("${queue[@]:1}")
    while IFS= read -r group; do
      [ -n "$group" ] || continue
      package=
      IFS='|' read -ra alternatives <<<"$group"
      for alternative in "${alternatives[@]}"; do
        name=$(sed 's/([^)]*)//g; s/:[a-z0-9]*//; s/ //g' <<<"$alternative")
        package=$(provider "$name")
        [ -n "$package" ] && break
      done
      [ -n "$package" ] && [ -z "${seen[$package]:-}" ] || continue
      seen[$package]=1
      echo "$package"
      queue+=("$(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$package" 2>/dev/null)")
    done < <(tr ',' '\n' <<<"$line")
  done
}
font_config() {  # font_config NAME PACKAGE...: a fontconfig file seeing those packages' fonts only
  local folder=$work/fonts-$1 package file
  mkdir -p "$folder"
  shift
  for package in "$@"; do
    dpkg -L "$package" 2>/dev/null | grep -Ei '\.(ttf|ttc|otf|otc|pfb|pfa|t1)$' | while read -r file; do
      [ -f "$file" ] && ln -sf "$file" "$folder/"
    done
  done
  cat >"$folder.conf" <<CONF
<?xml version="1.0"?>
<fontconfig><dir>$folder</dir><cachedir>$work/fontconfig-cache</cachedir>
<include ignore_missing="yes">/etc/fonts/conf.d</include></fontconfig>
CONF
  echo "$folder.conf"
}
grab_screen=build/tests/grab_screen
count_differing_pixels=build/tests/count_differing_pixels
screenshots=build/screenshots
mapfile -t closure < <(dependency_closure "$depends")
dependency_fonts=$(font_config dependencies "${closure[@]}")
latin_fonts=$(font_config latin fonts-dejavu-core)
check "the dependencies bring a font that covers Japanese" \
  test -n "$(FONTCONFIG_FILE=$dependency_fonts fc-list :lang=ja family)"
dialog_screenshot() {  # dialog_screenshot FONTCONFIG-FILE OUT.png
  local program window
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" FONTCONFIG_FILE="$1" \
    "$root/usr/bin/pagelark" >/dev/null 2>&1 &
  program=$!
  window=
  for _ in $(seq 100); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name 'Pagelark の設定' 2>/dev/null) && break
    sleep 0.1
  done
  # Mapped is not yet painted: grab until two grabs in a row agree.
  local status=1 previous=$work/previous.png differing
  if [ -n "$window" ]; then
    for _ in $(seq 50); do
      DISPLAY=$display XDG_RUNTIME_DIR=$work "$grab_screen" "$2" 2>/dev/null || break
      differing=$("$count_differing_pixels" "$2" "$previous" 2>/dev/null || echo none)
      cp "$2" "$previous"
      if [ "$differing" != none ] && [ "$differing" -lt 50 ]; then
        status=0
        break
      fi
      sleep 0.2
    done
  fi
  rm -f "$previous"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  return $status
}
mkdir -p "$screenshots"
if [ -x "$grab_screen" ] && [ -x "$count_differing_pixels" ]; then
  check "the settings dialog on the dependencies' fonts is grabbed" \
    dialog_screenshot "$dependency_fonts" "$screenshots/deb-settings-dependency-fonts.png"
  check "and on a Latin font alone" \
    dialog_screenshot "$latin_fonts" "$screenshots/deb-settings-latin-font.png"
  differing=$("$count_differing_pixels" "$screenshots/deb-settings-dependency-fonts.png" \
    "$screenshots/deb-settings-latin-font.png" || echo 0)
  # A blinking cursor changes some fifteen pixels; Japanese drawn instead of
  # boxes changes thousands.
  check "its Japanese labels are drawn, not boxes ($differing pixels differ)" test "$differing" -gt 1000
else
  check "the screenshot tools are built (scripts/build.sh build)" false
fi

check "desktop-file-validate passes on the entry" \
  desktop-file-validate "$root/usr/share/applications/pagelark.desktop"
for line in 'Exec=pagelark %F' 'MimeType=application/pdf;application/postscript;'; do
  check "the entry says $line" grep -qxF "$line" "$root/usr/share/applications/pagelark.desktop"
done

# Every tag lintian gives is shown; docs/packaging.md says why those that
# are there stay. An error fails the test.
echo "lintian:"
check "lintian shows no error" lintian --fail-on error --display-info "$deb"
finish
