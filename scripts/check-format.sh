#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree is not as
# clang-format (with the repository's .clang-format) would write it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
