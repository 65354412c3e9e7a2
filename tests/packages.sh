#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Prints the Debian packages that the named suites (or build, bench, all) need,
# one per line, from tests/suites.tsv; "build" is always included and
# optional packages are printed too.
# Usage: tests/packages.sh [all|build|bench|SUITE...]
set -euo pipefail
awk -F'\t' -v wanted=" build $* " '
  /^#/ || /^\?/ { next }
  wanted ~ / all / || index(wanted, " " $1 " ") {
    n = split($2, names, " ")
    for (i = 1; i <= n; i++) { sub(/\?$/, "", names[i]); if (!seen[names[i]]++) print names[i] }
  }
' "$(dirname "$0")/suites.tsv"
