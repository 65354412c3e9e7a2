#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Writes the program at the top of README.md to DIR/example.cpp and the output
# the README shows for it to DIR/want.txt: the first ```cpp block, and the
# first ```text block after it. The readme_example test and the Debian
# package's autopkgtests build that program; this is where both find it.
# Usage: readme_program.sh README DIR
# Needs: bash
set -euo pipefail
readme=$1 dir=$2
rm -f "$dir/example.cpp" "$dir/want.txt"
awk -v dir="$dir" '
  !done && /^```cpp$/ { out = dir "/example.cpp"; next }
  code && !done && /^```text$/ { out = dir "/want.txt"; next }
  out && /^```$/ { if (out ~ /want/) done = 1; code = 1; out = ""; next }
  out { print > out }
' "$readme"
if [[ ! -s $dir/example.cpp || ! -s $dir/want.txt ]]; then
  echo "no cpp block followed by a text block in $readme" >&2
  exit 1
fi
