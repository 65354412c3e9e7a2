#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The configure's check of src/kinds.h against cmake/zelutils.map, on copies
# of the tree's build files with one fault each: a table or a lookup of a kind
# missing from the map (named), a lookup in the map whose kind src/kinds.h
# lacks (src/kinds.h named), a line of src/kinds.h not of the form X(...).
# The copy as it is must configure. Configures only: nothing is built.
# Usage: kinds_map_selftest.sh SOURCE_DIR CXX (needs cmake)
# Needs: cmake
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
source_dir=$1 cxx=$2

# tree N FILE SED: a copy of the files the library's configure reads, with
# SED applied to FILE ("" for none); prints its path.
tree() {
  local dir=$work/tree$1
  mkdir -p "$dir"
  cp -r "$source_dir/CMakeLists.txt" "$source_dir/cmake" "$source_dir/src" "$source_dir/include" "$dir/"
  [[ -z $2 ]] || sed -i "$3" "$dir/$2"
  echo "$dir"
}
configure() {
  cmake -S "$1" -B "$1/build" -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF \
    -DZELUTILS_BUILD_TOOLS=OFF -DZELUTILS_INSTALL=OFF
}
verdict accept "the tree's kinds and map" "" configure "$(tree 0 "" "")"
verdict reject "a table missing from the map" 'cmake/zelutils.map does not export "ZelUtils::ratType"' \
  configure "$(tree 1 cmake/zelutils.map '/"ZelUtils::ratType";/d')"
verdict reject "a lookup missing from the map" \
  '"ZelUtils::getZelRetTypeStr\(ZelRetType\)", which src/kinds.h lists' \
  configure "$(tree 2 cmake/zelutils.map '/getZelRetTypeStr/d')"
verdict reject "a lookup of the map without its kind" \
  'cmake/zelutils.map exports ZelUtils::getZelRetTypeStr\(ZelRetType\), which' \
  configure "$(tree 3 src/kinds.h '/X(ret,/d; s/\(X(subtype.*)\) *\\$/\1/')"
verdict reject "a kind line not of the form X(...)" "src/kinds.h: 'X\(rat, zel_rat_type getZelRatStr, ratType\)' is not" \
  configure "$(tree 4 src/kinds.h 's/X(rat, zel_rat_type, getZelRatStr, ratType)/X(rat, zel_rat_type getZelRatStr, ratType)/')"
finish
