#!/usr/bin/env bash
# compare-programs.sh OLD NEW: runs each case with both programs in the same fresh
# folder and compares exit code, standard error, log, hive and images.
old=$1; new=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/pagelark-compare-XXXXXX")
root=$out/run
repo=$(cd "$(dirname "$0")/../.." && pwd)
fixtures=$repo/tests/data
samples=$repo/res/samples
fails=0
# A file's bytes, less the time Ghostscript writes into a TIFF's DateTime
# tag: two runs a second apart differ only there.
image_bytes() {
  case $1 in
    *.tif|*.tiff) LC_ALL=C sed -E 's/[0-9]{4}:[0-9]{2}:[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/DATETIME/g' "$1" ;;
    *) cat "$1" ;;
  esac
}
run_case() {
  local name=$1; shift
  local setup=$1; shift
  for which in old new; do
    rm -rf $root; mkdir -p $root/home $root/run $root/in; chmod 700 $root/run
    cp $samples/* $fixtures/*.pdf $fixtures/*.ps $root/in/ 2>/dev/null
    (cd $root/in && eval "$setup")
    local prog=$old; [ $which = new ] && prog=$new
    (cd $root/in && env -i HOME=$root/home XDG_RUNTIME_DIR=$root/run PATH=${CASE_PATH:-/usr/bin:/bin} LANG=C.UTF-8 \
       $prog "$@" >$root/stdout 2>$root/stderr; echo $? > $root/rc)
    mkdir -p $out/$which
    { echo "rc=$(cat $root/rc)"; echo "--- stderr"; grep -v "^Loading\|^GPL Ghostscript 10\|^Copyright\|^This software\|^see the file\|^Processing pages\|^Page [0-9]" $root/stderr;
      echo "--- tree"; (cd $root && find home in run -type f -o -type l | sort | while read f; do echo "$f $(image_bytes $f | md5sum | cut -c1-12)"; done) | sed "s/damaged-[0-9]*/damaged-TIME/";
      echo "--- log"; cat $root/in/*.log 2>/dev/null; echo "--- hive"; cat $root/home/.config/pagelark/settings.reg 2>/dev/null; } > $out/$which/$name.txt
  done
  if cmp -s $out/old/$name.txt $out/new/$name.txt; then echo "same: $name"; else echo "DIFFERENT: $name"; diff $out/old/$name.txt $out/new/$name.txt | head -20; fails=$((fails+1)); fi
}
run_case settings-first-run ":"
run_case sample-png ":" -log run.log -format png -dpi 50 sample.pdf sample.ps
run_case missing-and-folders "mkdir adir" -log run.log missing.pdf adir "" sample.pdf
run_case bad-parameter ":" -x sample.pdf
run_case long-output ":" -output "$(printf '/%.0s' {1..10})$(head -c 4200 /dev/zero | tr '\0' a)" sample.pdf
run_case broken-files ":" -log run.log -dpi 30 not-a-pdf.pdf cut-before-first-object.pdf empty.pdf warnings.ps
run_case quiet-nowarn ":" -quiet -nowarn -log run.log -dpi 30 warnings.ps sample.pdf
run_case output-folder ":" -output new/out -format tif -dpi 30 -log run.log sample.pdf
run_case dpi-zero-jpg ":" -dpi 0 -format jpg -log run.log -quiet sample.ps
run_case damaged-hive "mkdir -p ../home/.config/pagelark; printf 'garbage' > ../home/.config/pagelark/settings.reg" -dpi 30 sample.ps
run_case stored-hive "mkdir -p ../home/.config/pagelark; printf 'REGEDIT4\n[HKEY_CURRENT_USER\\\\SOFTWARE\\\\Morvantis\\\\Pagelark]\n\"DPI\"=dword:00000020\n\"FORMAT\"=dword:00000003\n\"OUTPUT\"=\"stored\"\n' > ../home/.config/pagelark/settings.reg" -log run.log sample.ps
CASE_PATH=/nowhere run_case no-ghostscript ":" sample.pdf
run_case pending-keyword ":" -log run.log -dpi -quiet 40 sample.ps
run_case log-is-folder "mkdir logdir" -log logdir -dpi 20 sample.ps
echo "$fails different"
