#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 10 minutes) on a copy of its corpus in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPAGELARK_FUZZ=ON -DPAGELARK_BUILD_TESTS=OFF \
  -DPAGELARK_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_command_line fuzz_hive fuzz_report fuzz_code_page_search
work=$(mktemp -d "${TMPDIR:-/tmp}/pagelark-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
for target in fuzz_command_line fuzz_hive fuzz_report fuzz_code_page_search; do
  mkdir -p "$work/$target"
  echo "== $target, $seconds s"
  # The statistics when it ends well; the finding and its input when not.
  if ! (cd "$work" && "$OLDPWD/build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" \
     -print_final_stats=1 "$work/$target" "$OLDPWD/tests/fuzz/corpus/$target" >"$work/$target.log" 2>&1); then
    grep -v '^#[0-9]' "$work/$target.log" | tail -40
    exit 1
  fi
  tail -3 "$work/$target.log"
done
