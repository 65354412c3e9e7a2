#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Reads tests/suites.tsv, the one list of suites and their Debian packages.
# Usage: tests/packages.sh [all|build|bench|release|SUITE...]
#          the packages those suites need (build always included), one per
#          line, optional ones too (for .ci/run and the README's Quick start)
#        tests/packages.sh --suites         the suites, in the order they run
#        tests/packages.sh --marked SUITE   its packages and build's, optional ones marked ?
#        tests/packages.sh --lost PACKAGE   what a suite loses without an optional package
set -euo pipefail
table=$(dirname "$0")/suites.tsv
case ${1:-} in
  --suites) exec awk -F'\t' '!/^[#?]/ && $1 != "build" && $1 != "bench" && $1 != "release" { print $1 }' "$table" ;;
  --marked) exec awk -F'\t' -v s="${2:?}" '!/^#/ && ($1 == s || $1 == "build") { print $2 }' "$table" ;;
  --lost) exec awk -F'\t' -v p="?${2:?}" '$1 == p { print $2 }' "$table" ;;
esac
awk -F'\t' -v wanted=" build $* " '
  /^#/ || /^\?/ { next }
  wanted ~ / all / || index(wanted, " " $1 " ") {
    n = split($2, names, " ")
    for (i = 1; i <= n; i++) { sub(/\?$/, "", names[i]); if (!seen[names[i]]++) print names[i] }
  }
' "$table"
