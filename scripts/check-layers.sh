#!/usr/bin/env bash
# Fails when an include points up the layers or into a platform it should
# not know, and says which file and which include:
#
#   app/  >  core/  >  ghostscript/  >  platform/ (interfaces)  >  base/
#
# A platform form (platform/posix/, platform/qt/, ...) sees the interfaces
# and base/ only; nothing above the platform sees a platform form, except
# a program's own *_main.cpp. Outside the platform forms no file includes
# a system header (one ending in ".h") or a Qt one.
set -uo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    base) echo 0 ;;
    platform) echo 1 ;;
    platform/*) echo 1 ;;
    ghostscript) echo 2 ;;
    core) echo 3 ;;
    app) echo 4 ;;
    *) echo -1 ;;
  esac
}

# The layer an include names: its folder, with platform forms kept apart.
target_layer() {
  case "$1" in
    platform/*/*) echo "${1%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

failures=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  from=$(rank "$folder")
  is_main=0
  [[ "$file" == *_main.cpp ]] && is_main=1
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ "$text" =~ \#include[[:space:]]*\"([^\"]+)\" ]]; then
      included=${BASH_REMATCH[1]}
      layer=$(target_layer "$included")
      [ -z "$layer" ] && continue
      to=$(rank "$layer")
      if [ "$to" -lt 0 ]; then
        echo "$file:$number: includes \"$included\", which is outside the layers"
        failures=$((failures + 1))
      elif [[ "$layer" == platform/* && "$layer" != "$folder" && $is_main -eq 0 ]]; then
        echo "$file:$number: includes \"$included\": only $layer itself and a program's main may use that platform form"
        failures=$((failures + 1))
      elif [ "$to" -gt "$from" ] || { [ "$to" -eq "$from" ] && [ "$layer" != "$folder" ] && [[ "$layer" != platform ]]; }; then
        echo "$file:$number: includes \"$included\": $folder/ may not include from $layer/, which is above it"
        failures=$((failures + 1))
      fi
    elif [[ "$text" =~ \#include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [[ "$folder" != platform/* && $is_main -eq 0 && ( "$header" == *.h || "$header" == Q* ) ]]; then
        echo "$file:$number: includes <$header>: system and toolkit headers belong in a platform form"
        failures=$((failures + 1))
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find base platform ghostscript core app -name '*.h' -o -name '*.cpp' | sort)

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) point the wrong way"
  exit 1
fi
echo "check-layers: every include points down"
