#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/platform/symbols_test.sh on small libraries and maps made here: the library
# that matches its map passes; one more or one fewer symbol on either side,
# a wrong SONAME, symbols without the version or bound to another node
# than the map's, and a visibility-only library
# that leaks a helper each fail, with the line that names the fault. A check
# that diffs the map with itself, or reads the wrong file, fails here.
# Usage: symbols_selftest.sh CXX NM READELF (needs binutils)
# Needs: c++filt
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
cxx=$1 nm=$2 readelf=$3
check=$tests_dir/platform/symbols_test.sh

cat >"$work/fixture.cpp" <<'CPP'
#define API __attribute__((visibility("default")))
namespace fix {
API int alpha() { return 1; }
API int beta(int x) { return x; }
#ifdef EXTRA
API int gamma() { return 3; }
#endif
int helper() { return 4; }
}  // namespace fix
extern "C" API int tzel_format_log_msg() { return fix::helper(); }
CPP
# map NAME SYMBOL...: a version script in the form of cmake/zelutils.map.
map() {
  local name=$1 symbol
  shift
  {
    echo "ZELUTILS_1 {"
    echo "  global:"
    echo "    tzel_format_log_msg;"
    echo "    extern \"C++\" {"
    for symbol in "$@"; do echo "      \"$symbol\";"; done
    echo "    };"
    echo "  local:"
    echo "    *;"
    echo "};"
  } >"$work/$name.map"
}
map api "fix::alpha()" "fix::beta(int)"
map short "fix::alpha()"
map extra "fix::alpha()" "fix::beta(int)" "fix::gamma()"
# split.map: beta in a node of its own, as a minor version adds one.
sed 's/^ *"fix::beta(int)";//' "$work/api.map" >"$work/split.map"
printf 'ZELUTILS_1.2 {\n  global:\n    extern "C++" {\n      "fix::beta(int)";\n    };\n} ZELUTILS_1;\n' >>"$work/split.map"
printf 'ZELUTILS_1 {\n  local:\n    *;\n};\n' >"$work/empty.map"
# library NAME FLAGS...: the fixture as a shared library.
library() {
  local name=$1
  shift
  "$cxx" -shared -fPIC -fvisibility=hidden -o "$work/$name.so" "$work/fixture.cpp" "$@" ||
    die "could not build the fixture $name.so"
}
soname=-Wl,-soname,libzelutils.so.1
library good "$soname" "-Wl,--version-script=$work/api.map"
library extra -DEXTRA "$soname" "-Wl,--version-script=$work/extra.map"
library soname2 -Wl,-soname,libzelutils.so.2 "-Wl,--version-script=$work/api.map"
library split "$soname" "-Wl,--version-script=$work/split.map"
library unversioned "$soname"
library leaky "$soname" -fvisibility=default

symbols() { bash "$check" "$nm" "$readelf" "$@"; }
verdict accept "the library its map describes" '^0 failed$' symbols "$work/api.map" "$work/good.so"
verdict accept "the same, with a visibility-only copy that keeps to the list" '^0 failed$' \
  symbols "$work/api.map" "$work/good.so" --visibility-only "$work/unversioned.so"
verdict accept "a visibility-only library alone" '^0 failed$' symbols "$work/api.map" --visibility-only "$work/unversioned.so"
verdict reject "a short map: the library exports one more" '^FAIL good.so exports other symbols' \
  symbols "$work/short.map" "$work/good.so"
verdict reject "a map with one more: the library lacks it" '^FAIL good.so exports other symbols' \
  symbols "$work/extra.map" "$work/good.so"
verdict reject "an extra export the map does not list" '^> fix::gamma\(\)$' symbols "$work/api.map" "$work/extra.so"
verdict reject "a map with no symbols" '^FAIL no symbols read' symbols "$work/empty.map" "$work/good.so"
verdict reject "SONAME libzelutils.so.2" '^FAIL SONAME' symbols "$work/api.map" "$work/soname2.so"
verdict reject "exports without the version" '^FAIL [0-9]+ exported symbols not bound to their node' \
  symbols "$work/api.map" "$work/unversioned.so"
verdict reject "an export bound to another node than the map's" '^< fix::beta\(int\) ZELUTILS_1\.2$' \
  symbols "$work/split.map" "$work/good.so"
verdict accept "a library with a second node as its map says" '^0 failed$' \
  symbols "$work/split.map" "$work/split.so"
verdict reject "a visibility-only library that exports a helper" \
  '^FAIL the library built without the version script exports other' \
  symbols "$work/api.map" "$work/good.so" --visibility-only "$work/leaky.so"
verdict reject "a visibility-only library alone that exports a helper" '^> fix::helper\(\)$' \
  symbols "$work/api.map" --visibility-only "$work/leaky.so"
finish
