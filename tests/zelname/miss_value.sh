#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Prints the first value past the last one the transcription lists for KIND:
# a miss that a new row at the end of the enumeration moves along, for tests
# that need one (zelname_test.sh). With "gap", the first value between the
# kind's first and last rows that has none (a hole in the table, which a
# lookup must tell from a row), or the first past the last if the kind has
# no hole: a row filling that hole moves it along too. An unknown kind is an
# error.
# Usage: miss_value.sh TRANSCRIPTION KIND [gap]
# Needs: bash
set -euo pipefail
awk -F'\t' -v kind="${2:?usage: miss_value.sh TRANSCRIPTION KIND [gap]}" -v gap="${3:-}" '
  $1 == kind {
    value = $2 + 0
    row[value] = 1
    if (!found || value > last) last = value
    if (!found || value < first) first = value
    found = 1
  }
  END {
    if (!found) { print "miss_value.sh: no rows of kind \047" kind "\047 in " FILENAME > "/dev/stderr"; exit 1 }
    if (gap == "gap")
      for (value = first + 1; value < last; value++)
        if (!(value in row)) { print value; exit }
    print last + 1
  }' "${1:?usage: miss_value.sh TRANSCRIPTION KIND [gap]}"
