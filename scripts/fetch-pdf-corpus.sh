#!/usr/bin/env bash
# Puts a corpus of good real PDFs into the folder given (default
# build/pdf-corpus): the documentation that Debian's packages ship, taken
# from the packages themselves (apt-get download, no installation), so that
# the damage rule can be run over files nobody made to break it. Beside
# manuals of text and vector drawings, image-heavy ones: JPEG photographs
# and screenshots (the ReportLab guide, beamer's examples, LaTeX guides),
# plots (Octave's manuals), and pdf.js's own sample paper.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/pdf-corpus}
packages=(xorg-docs asymptote-doc fonts-lmodern tex-gyre gnuplot-doc
  python-reportlab-doc octave-doc texlive-latex-recommended-doc dblatex-doc maxima-doc libjs-pdf)
if [ -f "$folder/.complete" ]; then exit 0; fi
work=$(mktemp -d "${TMPDIR:-/tmp}/pagelark-corpus-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download "${packages[@]}" >/dev/null 2>&1) || {
  echo "fetch-pdf-corpus: apt-get download failed; the corpus test will be skipped" >&2
  exit 0
}
for package in "$work"/*.deb; do dpkg -x "$package" "$work/tree"; done
rm -rf "$folder"
mkdir -p "$folder"
# One copy of each file, under its own name (the same manual is often
# shipped twice).
find "$work/tree" -type f -name '*.pdf' | sort | while read -r pdf; do
  cp -n "$pdf" "$folder/$(basename "$pdf")"
done
find "$work/tree" -type f -name '*.pdf.gz' | sort | while read -r pdf; do
  name=$(basename "${pdf%.gz}")
  [ -e "$folder/$name" ] || gunzip -c "$pdf" > "$folder/$name"
done
touch "$folder/.complete"
echo "fetch-pdf-corpus: $(ls "$folder" | wc -l) PDFs in $folder"
