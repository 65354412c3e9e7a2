#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The built library exports exactly the symbols of the version script, which
# is the one list of the API, and has the SONAME libzelutils.so.1. A library
# built without the version script (as mini-soong builds it) is given with
# --visibility-only: visibility alone must keep its exports to the API.
# Usage: symbols_test.sh NM READELF MAP [LIBRARY] [--visibility-only LIBRARY]
#   (the mini-soong library, built without the script, comes as --visibility-only;
#   SONAME in the environment names another SONAME for LIBRARY, as Soong's)
# Needs: c++filt
set -uo pipefail
nm=$1 readelf=$2 map=$3 library=${4:-} visibility_only=
if [[ $library == --visibility-only ]]; then
  library='' visibility_only=${5:-}
else
  visibility_only=${6:-}
fi
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work

# SYMBOL NODE for each symbol of the map, spaces dropped from the C++ names:
# the quoted names of extern "C++" blocks and the plain names of global:
# sections, each under the node it is listed in.
awk '
  { sub(/\/\*.*\*\//, ""); sub(/\/\/.*/, "") }
  /^\/\*/, /\*\// { next }
  /^ *[A-Za-z0-9_.]+ *\{/ { node = $1; sub(/\{.*/, "", node); next }
  /local:/ { listing = 0; next }
  /global:/ { listing = 1; next }
  !listing { next }
  /extern "C\+\+"/ { next }
  /"/ { split($0, part, "\""); name = part[2]; gsub(/ /, "", name); print name, node; next }
  /^ *[A-Za-z_][A-Za-z0-9_]* *;/ { name = $1; sub(/;.*/, "", name); print name, node }
' "$map" | sort >"$work/api-nodes"
cut -d' ' -f1 "$work/api-nodes" >"$work/api"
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
  # The version script also names the node every symbol is bound to: a
  # minor version's additions come in a node of their own (ZELUTILS_1.N),
  # and a 1.0 symbol bound anywhere but ZELUTILS_1 would be a new symbol to
  # the programs built against 1.0. The defined dynamic symbols as SYMBOL
  # NODE, the node empty for one without a version.
  "$nm" -D --defined-only "$library" | awk '$2 != "A" { print $3 }' |
    sed -E 's/^([^@]*)(@+([A-Z0-9_.]+))?$/\1 \3/' |
    grep -Evx '(__bss_start|_edata|_end) ?' | while read -r name node; do
    echo "$(c++filt "$name" | tr -d ' ') $node"
  done | sort >"$work/exported-nodes"
  if diff "$work/api-nodes" "$work/exported-nodes" >"$work/diff"; then
    ok "every exported symbol is bound to its node of $(basename "$map"): $(cut -d' ' -f2 "$work/api-nodes" | sort -u | paste -sd ' ')"
  else
    fail "$(sed -En 's/^[<>] ([^ ]*).*/\1/p' "$work/diff" | sort -u | wc -l) exported symbols not bound to their node of $(basename "$map") (< SYMBOL NODE in the map, > in the library):"
    grep '^[<>]' "$work/diff"
  fi
  soname=${SONAME:-libzelutils.so.1}
  if "$readelf" -dW "$library" | grep -F "(SONAME)" >/dev/null && [[ $("$readelf" -dW "$library" | sed -En 's/.*\(SONAME\).*\[(.*)\]/\1/p') == "$soname" ]]; then
    ok "SONAME $soname"
  else
    fail "SONAME: $("$readelf" -dW "$library" | grep SONAME)"
  fi
fi
[[ -z $visibility_only ]] || exports "$visibility_only" "the library built without the version script"
finish
