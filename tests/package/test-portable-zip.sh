#!/usr/bin/env bash
# The portable zip in dist/ (or the folder given): one folder holding the
# stripped pagelark.exe with the project's version and the README and the
# licence as Windows texts; nothing else. (The installer's test runs the
# same pagelark.exe under Wine.)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/package/checks.sh
dist=${1:-dist}
version=$(project_version)
zip=$dist/pagelark-$version-win32.zip
[ -f "$zip" ] || { echo "no $zip: run scripts/package.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=pagelark-$version
same "the entries" "$folder/ $folder/LICENSE.txt $folder/README.txt $folder/pagelark.exe" \
  "$(unzip -Z1 "$zip" | sort | xargs)"
unzip -q "$zip" -d "$work"
exe=$work/$folder/pagelark.exe
same "pagelark.exe's version" "$version" "$(pe_version_string "$exe" ProductVersion)"
check "pagelark.exe is stripped" bash -c "! i686-w64-mingw32-objdump -h '$exe' | grep -q ' \.debug_'"
# A Windows text: CRLF line ends (and the README marked as UTF-8), the same
# text otherwise. The README is the Windows user's, not the developers'.
as_text() { sed '1s/^\xef\xbb\xbf//; s/\r$//' "$1"; }
same "README.txt is the Windows README" "$(cat packaging/windows/README.txt)" \
  "$(as_text "$work/$folder/README.txt")"
same "README.txt begins with UTF-8's byte order mark" "efbbbf" \
  "$(head -c 3 "$work/$folder/README.txt" | od -An -tx1 | tr -d ' ')"
check "README.txt is UTF-8 throughout" iconv -f UTF-8 -t UTF-8 -o /dev/null "$work/$folder/README.txt"
same "README.txt names no developer's tool" "" \
  "$(grep -inE 'debian|apt-get|scripts/|wine|cmake|mingw' "$work/$folder/README.txt")"
same "LICENSE.txt is the licence" "$(cat LICENSE)" "$(as_text "$work/$folder/LICENSE.txt")"
check "both have CRLF line ends" bash -c \
  "! grep -qv \$'\\r\$' '$work/$folder/README.txt' '$work/$folder/LICENSE.txt'"
finish
