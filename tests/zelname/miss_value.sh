#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Prints the first value past the last one the transcription lists for KIND:
# a miss that a new row at the end of the enumeration moves along, for tests
# that need one (zelname_test.sh). An unknown kind is an error.
# Usage: miss_value.sh TRANSCRIPTION KIND
# Needs: bash
set -euo pipefail
awk -F'\t' -v kind="${2:?usage: miss_value.sh TRANSCRIPTION KIND}" '
  $1 == kind { last = (found && last > $2 + 0) ? last : $2 + 0; found = 1 }
  END {
    if (!found) { print "miss_value.sh: no rows of kind \047" kind "\047 in " FILENAME > "/dev/stderr"; exit 1 }
    print last + 1
  }' "${1:?usage: miss_value.sh TRANSCRIPTION KIND}"
