#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Android.bp: bpfmt's canonical formatting, its paths and test modules against
# the tree, then the library built from it by Debian's mini-soong and linked by
# the consumer program.
# Usage: tests/android_bp_test.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${1:-$root/build/android-bp}
# shellcheck source=tests/lib.sh
. tests/lib.sh

echo "-- bpfmt -d Android.bp"
diff=$(bpfmt -d Android.bp)
[[ -z $diff ]] || { echo "$diff"; die "Android.bp is not in bpfmt's format"; }

echo "-- paths, modules and properties"
python3 tests/android_bp_check.py "$root" || die "Android.bp does not match the tree"

# mini-soong reads the recipe in the current directory and builds there, so it
# gets a copy of what the library module uses.
rm -rf "$work"
mkdir -p "$work"
cp -r Android.bp include src cmake "$work/"
cd "$work"
version=$(grep -Eo 'project\(ZelUtils VERSION [0-9.]+' "$root/CMakeLists.txt" | grep -Eo '[0-9.]+$')

echo "-- mini-soong Android.bp Makefile && make libzelutils.so"
mini-soong Android.bp Makefile 2>mini-soong.log || { cat mini-soong.log; die "mini-soong"; }
make libzelutils.so "libzelutils_soversion=$version" >make.log 2>&1 || { cat make.log; die "make"; }
cat make.log
# The generated makefile drops -Werror, so warnings are caught here.
if grep -q 'warning:' make.log; then die "the build warned"; fi
objdump -p "libzelutils.so.$version" | grep -Eq "SONAME +libzelutils\.so\.${version%%.*}\$" || die "SONAME"

echo "-- exported symbols are the API of cmake/zelutils.map"
# mini-soong ignores version_script, so visibility alone has to hold the line.
bash "$root/tests/symbols_test.sh" nm readelf cmake/zelutils.map --visibility-only "libzelutils.so.$version" ||
  die "exported symbols"

echo "-- consumer linked against the mini-soong library"
c++ -std=c++11 -Wall -Wextra -Werror -Iinclude "$root/tests/consumer/consumer.cpp" -L. -lzelutils -o consumer
LD_LIBRARY_PATH=$PWD ./consumer || die "the consumer"
ok "Android.bp"
finish
