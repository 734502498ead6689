#!/usr/bin/env bash
# The Windows installer in dist/ (or the folder given) under Wine, in a
# fresh prefix on a virtual display: its version block is pagelark.exe's;
# a silent install puts the program, its texts, the uninstaller, a
# Start-menu shortcut and the "Programs and Features" entry in place, and no
# Ghostscript; the program installed says when no Ghostscript is there, and
# with one registered the shortcut starts its settings dialog (screenshots
# in build-windows/screenshots); installing again updates that copy, and
# into another folder replaces it (one copy, one entry, one shortcut); a
# silent uninstall takes every file of ours, the folders the install made,
# its own copy in %TEMP% and the entry away and leaves the user's settings.
# Needs the Windows build (its stand-in Ghostscript) and the Linux one
# (tests/grab_screen).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/package/checks.sh
source scripts/wine-session.sh
dist=${1:-dist}
version=$(project_version)
installer=$dist/pagelark-$version-setup.exe
standin=build-windows/tests/gswin32c.exe
grab_screen=build/tests/grab_screen
screenshots=build-windows/screenshots
for needed in "$installer" "$standin" "$grab_screen"; do
  [ -f "$needed" ] || { echo "no $needed: run scripts/package.sh and the builds" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  wine_session_end
  rm -rf "$work"
}
trap cleanup EXIT

same "the installer's product version" "$version" "$(pe_version_string "$installer" ProductVersion)"
same "the installer's file version" "$version" "$(pe_version_string "$installer" FileVersion)"
same "pagelark.exe's product version" "$version" \
  "$(pe_version_string build-windows/app/pagelark.exe ProductVersion)"

# A home of its own, so that nothing of the prefix's reaches the user's.
export HOME=$work/home
mkdir -p "$HOME" "$screenshots"
wine_session_start "$PWD/build-windows/installer-prefix"

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pagelark'
settings_key='HKCU\SOFTWARE\Morvantis\Pagelark'
start_menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs'
# reg_value KEY NAME: the value as `reg query` shows it, in the 32-bit view
# that the 32-bit installer and program see; nothing when it is not there.
reg_value() {
  wine reg query "$1" /v "$2" /reg:32 2>/dev/null | tr -d '\r' |
    sed -n "s/^    $2    REG_[A-Z_]*    //p"
}
key_gone() { ! wine reg query "$1" /reg:32 >/dev/null 2>&1; }
# wait_for_window TITLE: the id of the visible window with that title, up
# to 20 seconds; nothing when none appears.
wait_for_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] &&
      { echo "$id"; return 0; }
    sleep 0.1
  done
}
window_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
screenshot() { XDG_RUNTIME_DIR=$work "$grab_screen" "$screenshots/$1" 2>/dev/null; }
# Our files anywhere under Program Files, whichever of its folders there are.
files_of_ours() { find "$WINEPREFIX/drive_c"/Program\ Files* -iname '*pagelark*' 2>/dev/null; }

status=0
timeout 120 wine "$installer" /S || status=$?
same "the silent install (exit code)" 0 "$status"

# The entry in "Programs and Features".
same "DisplayName" Pagelark "$(reg_value "$uninstall_key" DisplayName)"
same "DisplayVersion" "$version" "$(reg_value "$uninstall_key" DisplayVersion)"
same "Publisher" Morvantis "$(reg_value "$uninstall_key" Publisher)"
location=$(reg_value "$uninstall_key" InstallLocation)
check "installed under Program Files ($location)" \
  grep -Eqx 'C:\\Program Files( \(x86\))?\\Pagelark' <<<"$location"
same "UninstallString" "\"$location\\uninstall.exe\"" "$(reg_value "$uninstall_key" UninstallString)"

folder=$(winepath -u "$location" 2>/dev/null)
same "the files installed" "LICENSE.txt README.txt pagelark.exe uninstall.exe" \
  "$(ls "$folder" | sort | xargs)"
check "the program installed is the portable zip's" cmp -s "$folder/pagelark.exe" \
  <(unzip -p "$dist/pagelark-$version-win32.zip" "pagelark-$version/pagelark.exe")
check "README.txt is the Windows user's, as the zip has it" cmp -s "$folder/README.txt" \
  <(unzip -p "$dist/pagelark-$version-win32.zip" "pagelark-$version/README.txt")
check "no Ghostscript registered" key_gone 'HKLM\SOFTWARE\Artifex'
same "no Ghostscript installed" "" "$(find "$WINEPREFIX/drive_c" -iname 'gswin*' -o -iname 'gsdll*')"
shortcut=$(winepath -u "$start_menu\\Pagelark.lnk" 2>/dev/null)
check "the Start-menu shortcut" test -f "$shortcut"
check "the shortcut starts the program installed" \
  grep -qiF "$location\\pagelark.exe" <(strings -a "$shortcut"; strings -el "$shortcut")

# Without a Ghostscript the program says so, and writes its settings.
# (Bounded: a box nobody answers would hold the test.)
timeout 60 wine "$location\\pagelark.exe" >"$work/first.txt" 2>&1 &
program=$!
window=$(wait_for_window '起動エラー')
check "without a Ghostscript the program says so" test -n "$window"
screenshot installer-no-ghostscript.png
[ -n "$window" ] && xdotool windowactivate --sync "$window" key Return
status=0
wait "$program" || status=$?
same "and ends with exit code 1" 1 "$status"
same "the settings the first run wrote" 0xc8 "$(reg_value "$settings_key" DPI)"
# A setting of the user's own, which the uninstaller must leave.
wine reg add "$settings_key" /v DPI /t REG_DWORD /d 300 /f >/dev/null

# With a Ghostscript registered (the stand-in, as a user's own
# installation), the shortcut starts the settings dialog.
gs=$WINEPREFIX/drive_c/gs/gs10.00
mkdir -p "$gs/bin" "$gs/lib"
cp "$standin" "$gs/bin/gswin32c.exe"
echo '/MS-Mincho << /FileType /TrueType >> ;' >"$gs/lib/cidfmap"
wine reg add 'HKLM\SOFTWARE\Artifex\GPL Ghostscript\10.00' /ve /d 'C:\gs\gs10.00' /f /reg:32 >/dev/null
wine start "$start_menu\\Pagelark.lnk" >/dev/null 2>&1
window=$(wait_for_window 'Pagelark の設定')
check "the shortcut starts the settings dialog" test -n "$window"
screenshot installer-settings.png
[ -n "$window" ] && xdotool windowactivate --sync "$window" key Escape
check "the dialog closes" window_gone 'Pagelark の設定'
timeout 30 wineserver -w || true

# Installed again: the same copy, updated in its folder.
shortcuts() { find "$WINEPREFIX/drive_c" -iname 'pagelark*.lnk' | wc -l; }
echo "an older file" >"$folder/pagelark.exe"
check "installing again" timeout 120 wine "$installer" /S
same "installed again in the same folder" "$location" "$(reg_value "$uninstall_key" InstallLocation)"
check "the copy is updated" cmp -s "$folder/pagelark.exe" \
  <(unzip -p "$dist/pagelark-$version-win32.zip" "pagelark-$version/pagelark.exe")
same "one shortcut" 1 "$(shortcuts)"

# Installed into another folder (whose parent is not there yet): the first
# copy goes, by its own uninstaller; the entry and the shortcut name the new one.
check "installing into another folder" timeout 120 wine "$installer" /S '/D=C:\Apps2\Pagelark'
timeout 60 wineserver -w || true
location='C:\Apps2\Pagelark'
same "the entry names the new folder" "$location" "$(reg_value "$uninstall_key" InstallLocation)"
same "the first copy is gone, folder and all" "" "$(files_of_ours)"
same "the files in the new folder" "LICENSE.txt README.txt pagelark.exe uninstall.exe" \
  "$(ls "$(winepath -u "$location" 2>/dev/null)" | sort | xargs)"
same "one shortcut" 1 "$(shortcuts)"
check "the shortcut starts the new copy" \
  grep -qiF "$location\pagelark.exe" <(strings -a "$shortcut"; strings -el "$shortcut")

# The uninstaller as "Programs and Features" runs it, silently. It goes on
# in a copy of itself, so the test waits for Wine's processes to end.
uninstall=$(reg_value "$uninstall_key" UninstallString)
check "the silent uninstall starts" timeout 60 wine "${uninstall//\"/}" /S
timeout 60 wineserver -w || true
same "no file of ours under Program Files" "" "$(files_of_ours)"
check "the folder the install made above its own is gone" test ! -e "$WINEPREFIX/drive_c/Apps2"
same "no copy of the uninstaller left in %TEMP%" "" \
  "$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -iname '~nsu*')"
check "the shortcut is gone" test ! -e "$shortcut"
check "the entry in Programs and Features is gone" key_gone "$uninstall_key"
same "the user's settings stay" "0x12c 0x2 -" \
  "$(reg_value "$settings_key" DPI) $(reg_value "$settings_key" FORMAT) $(reg_value "$settings_key" OUTPUT)"

# Installed into a folder of one's own (/D), where a file of the user's is
# put: the uninstaller takes its own files and leaves that one.
check "the silent install into a folder of one's own" \
  timeout 120 wine "$installer" /S '/D=C:\Apps\Pagelark'
own=$(winepath -u 'C:\Apps\Pagelark' 2>/dev/null)
check "/D installs into the folder named" test -f "$own/pagelark.exe"
mkdir -p "$own"
echo "notes" >"$own/notes.txt"
check "its silent uninstall starts" timeout 60 wine 'C:\Apps\Pagelark\uninstall.exe' /S
timeout 60 wineserver -w || true
same "the uninstaller leaves only the user's file" "notes.txt" "$(ls "$own" | xargs)"
finish
