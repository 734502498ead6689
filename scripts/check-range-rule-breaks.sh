#!/usr/bin/env bash
# Breaks the rule that shares a long PDF out over page ranges, one edit at a
# time, and checks that the tests catch each break: every edit must make the
# tests named beside it fail. The sources are restored after each edit, and
# on any exit. Run it after changing the rule (it rebuilds the unit tests
# once per break, in build/ or the folder given):
#
#   scripts/check-range-rule-breaks.sh [build]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tests="$build/tests/pagelark_unit_tests"

# name ~~ file ~~ perl substitution(s) ~~ gtest filter
breaks=(
  'a range one page short is trusted ~~ core/range_rule.cpp ~~ s/range\.staged_whole == range\.expected_pages/range.staged_whole + 1 >= range.expected_pages/ ~~ RangeRule.*:*range_one_page_short'
  'an empty last range is trusted ~~ core/range_rule.cpp ~~ s/range\.staged_whole == range\.expected_pages;/(range.staged_whole == range.expected_pages || range.staged_whole == 0);/ ~~ RangeRule.*:*last_range_empty'
  'a cut-off page is trusted ~~ core/range_rule.cpp ~~ s/!range\.staged_cut_off && // ~~ RangeRule.*:*cut_off*'
  'a range that said something is trusted ~~ core/range_rule.cpp ~~ s/!range\.said_something &&// ~~ RangeRule.*:*warns*'
  'a file Ghostscript runs as PostScript is split ~~ ghostscript/pdf_pages.cpp ~~ s/rest\.substr\(0, 2\) == "%!" \|\| rest\.substr\(0, 2\) == "%%"/false/; s/window\.substr\(0, header\)\.find\("%!PS"\) == std::string_view::npos/true/ ~~ PdfPages.*:*PostScript_with_a_PDF_inside'
  "a range's pages published under the wrong page numbers ~~ core/ghostscript_command.cpp ~~ s/range\.first_page = first;/range.first_page = first + 1;/ ~~ *clean:*odd_count"
  'an odd count split into overlapping ranges ~~ core/range_rule.cpp ~~ s/\.last = first \+ length - 1\}/.last = first + length}/ ~~ RangeRule.*:*odd_count'
  'an odd count split with pages left over ~~ core/range_rule.cpp ~~ s/\(piece < longer \? 1 : 0\)/(piece < longer ? 0 : 0)/ ~~ RangeRule.*:*odd_count'
  'ranges carved by pages left, not time ~~ core/range_rule.cpp ~~ s/time_left\.push_back\(part\.Left\(\) \*/time_left.push_back(part.Left() + 0 */ ~~ RangeRule.*'
  'a part carved past the page it is on ~~ core/range_rule.cpp ~~ s/const int from = std::max\(part\.begun, part\.first\);/const int from = part.first;/ ~~ RangeRule.*'
  'the whole run ended before its own part is closed ~~ core/range_rule.cpp ~~ s/whole\.last_page_begun > whole\.part_pages/whole.last_page_begun >= whole.part_pages/ ~~ RangeRule.*'
  "the whole run's later words ignored ~~ core/split_run.cpp ~~ s/reader_\.said_more\(\) \|\| tally_\.AnyDistrusted\(\)/tally_.AnyDistrusted()/; s/\.said_something = reader_\.said_more\(\),/.said_something = false,/ ~~ *the_whole_run_warns_in_its_part"
  'a count with words before it is taken ~~ ghostscript/pdf_pages.cpp ~~ s/OnlyChatter\(said\.substr\(0, read_ \+ start\)\)/OnlyChatter(said.substr(0, start * 0))/ ~~ PdfPages.*:*said_something_opening_it'
)

edited=""
restore() { [[ -n "$edited" ]] && git checkout -q -- "$edited"; edited=""; }
trap restore EXIT

failures=0
for entry in "${breaks[@]}"; do
  name=${entry%% ~~ *}; rest=${entry#* ~~ }
  file=${rest%% ~~ *}; rest=${rest#* ~~ }
  edit=${rest%% ~~ *}; filter=${rest#* ~~ }
  if ! git diff --quiet -- "$file"; then
    echo "check-range-rule-breaks: $file has changes of its own; commit them first" >&2
    exit 2
  fi
  edited=$file
  before=$(sha1sum "$file")
  perl -0pi -e "$edit" "$file"
  if [[ "$(sha1sum "$file")" == "$before" ]]; then
    echo "NOT APPLIED  $name: the edit no longer matches $file"
    failures=$((failures + 1))
    restore
    continue
  fi
  if ! cmake --build "$build" --target pagelark_unit_tests -j "$(nproc)" >/dev/null 2>&1; then
    echo "NO BUILD     $name"
    failures=$((failures + 1))
  elif output=$("$tests" --gtest_filter="$filter" 2>&1); then
    echo "NOT CAUGHT   $name"
    failures=$((failures + 1))
  else
    echo "caught       $name, by:"
    grep -E '^\[  FAILED  \] [^ ,]+(,| \()' <<<"$output" |
      sed -E 's/^\[  FAILED  \] ([^ ,]+).*/               \1/' | sort -u
  fi
  restore
done
cmake --build "$build" --target pagelark_unit_tests -j "$(nproc)" >/dev/null 2>&1
exit $((failures > 0))
