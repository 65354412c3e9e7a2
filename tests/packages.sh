#!/usr/bin/env bash
# Prints the Debian packages that the named suites (or groups: build, bench,
# all) need, one per line, from tests/suites.tsv. "build" is always included.
# Usage: tests/packages.sh [all|build|bench|SUITE...]
set -euo pipefail
table=$(dirname "$0")/suites.tsv
[[ $# -gt 0 ]] || set -- build
awk -F'\t' -v wanted=" build $* " '
  /^#/ || NF < 3 || $3 == "-" { next }
  wanted ~ / all / || index(wanted, " " $1 " ") { if (!seen[$3]++) print $3 }
' "$table"
