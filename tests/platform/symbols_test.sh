#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The built library exports exactly the symbols of the version script, which
# is the one list of the API, and has the SONAME libzelutils.so.1. A library
# built without the version script (as mini-soong builds it) is given with
# --visibility-only: visibility alone must keep its exports to the API.
# Usage: symbols_test.sh NM READELF MAP [LIBRARY] [--visibility-only LIBRARY]
#   (the mini-soong library, built without the script, comes as --visibility-only)
set -uo pipefail
nm=$1 readelf=$2 map=$3 library=${4:-} visibility_only=
if [[ $library == --visibility-only ]]; then
  library='' visibility_only=${5:-}
else
  visibility_only=${6:-}
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

grep -Eo '"[^"]+";|^ *tzel_format_log_msg' "$map" | tr -d '"; ' | sort >"$work/api"
[[ -s $work/api ]] || die "no symbols read from $map"

# exports LIBRARY NAME: its defined dynamic symbols, demangled, without
# version suffixes, the version definition itself or the section bounds lld
# exports from a library without a version script, against the map.
exports() {
  # Demangled after the version suffix is gone: llvm-nm leaves a versioned
  # name mangled.
  "$nm" -D --defined-only "$1" | sed -E 's/^[0-9a-f]+ [A-Za-z] //; s/@+ZELUTILS_[0-9.]+$//' |
    grep -Evx 'ZELUTILS_[0-9.]*|__bss_start|_edata|_end' | c++filt | tr -d ' ' | sort >"$work/exported"
  if diff "$work/api" "$work/exported" >"$work/diff"; then
    ok "$2 exports the $(wc -l <"$work/api") symbols of $(basename "$map") and nothing else"
  else
    fail "$2 exports other symbols than $(basename "$map") lists (< only in the map, > only exported):"
    cat "$work/diff"
  fi
}

if [[ -n $library ]]; then
  exports "$library" "$(basename "$library")"
  # The version script also names the version every symbol is bound to.
  # (A minor version's additions come in a node of their own, ZELUTILS_1.N.)
  version=$(grep -Eo '^[A-Z0-9_.]+ *\{' "$map" | tr -d ' {' | paste -sd '|')
  unversioned=$("$nm" -D --defined-only "$library" | awk '$2 != "A"' | grep -vcE "@@($version)\$")
  if [[ $unversioned == 0 ]]; then
    ok "every exported symbol has the version $version"
  else
    fail "$unversioned exported symbols without the version $version"
  fi
  if "$readelf" -dW "$library" | grep -Eq '\(SONAME\).*\[libzelutils\.so\.1\]'; then
    ok "SONAME libzelutils.so.1"
  else
    fail "SONAME: $("$readelf" -dW "$library" | grep SONAME)"
  fi
fi
[[ -z $visibility_only ]] || exports "$visibility_only" "the library built without the version script"
finish
