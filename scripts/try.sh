#!/usr/bin/env bash
# Installs what is missing, builds, and converts the shipped sample file
# with the real Ghostscript (scripts/try-sample.sh), leaving the user's own
# settings alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
scripts/try-sample.sh build/app/pagelark
