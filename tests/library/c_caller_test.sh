#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A C program against the built library: c_caller.c, compiled as C (STD,
# c99 or c11) with -Wall -Wextra -Wpedantic and the format checks made
# errors, linked and run. A header that only C++ can read, a formatter
# missing from C, a wrapper's arguments lost on their way to
# tzel_vformat_log_msg or a truncation rule broken in either formatter
# fails here, the program naming the case.
# Usage: c_caller_test.sh CC STD SOURCE_DIR LIBRARY_DIR (gcc or clang; the
#   library built)
# Needs: bash
set -uo pipefail
if [[ $# -ne 4 ]]; then
  echo "usage: c_caller_test.sh CC STD SOURCE_DIR LIBRARY_DIR" >&2
  exit 2
fi
cc=$1 std=$2 root=$3 libdir=$4
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work
# Each compiler's way of telling a wrapper that it passes its format on
# unchecked: c_caller.c's wrapper has its attribute, so both stay silent.
if "$cc" --version | grep clang >/dev/null; then
  format_checks=(-Wformat=2 -Wformat-nonliteral)
else
  format_checks=(-Wformat=2 -Wsuggest-attribute=format)
fi
flags=(-std="$std" -Wall -Wextra -Wpedantic -Werror "${format_checks[@]}")
run_check "c_caller.c builds with $(basename "$cc") ${flags[*]}" \
  "$cc" "${flags[@]}" -I"$root/include" -I"$root/src" "$(dirname "$0")/c_caller.c" -L"$libdir" -lzelutils \
  -Wl,-rpath,"$libdir" -o "$work/c_caller"
if [[ -x $work/c_caller ]]; then
  run_check "both formatters keep their rules when called from C" "$work/c_caller"
fi
finish
