# Sourced by the package tests: checks that report every failure and let
# the test go on, the project's version, and a PE file's version strings.

failures=0

# check WHAT COMMAND...: runs the command; a failure is reported, not fatal.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

# same WHAT EXPECTED ACTUAL
same() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    printf 'FAILED: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

# Ends the test: its status is whether every check passed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# The version CMakeLists.txt gives the project, which every package carries.
project_version() {
  sed -n 's/^project(Pagelark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt
}

# pe_version_string FILE NAME: the value of NAME ("ProductVersion",
# "FileVersion") in the version block of a Windows program. Its strings are
# UTF-16, each name followed by its value.
pe_version_string() {
  strings -el "$1" | grep -x -A1 -- "$2" | sed -n 2p
}
