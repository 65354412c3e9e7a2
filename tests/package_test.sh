#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Builds the library with install directories no default would give
# (CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR), installs it into a
# scratch prefix, checks what was installed, then builds and runs the
# consumer, copied out of the source tree, twice: through find_package(ZelUtils)
# and through pkg-config, each of which must find those directories itself.
# Usage: package_test.sh SOURCE_DIR CONSUMER_DIR WORK CXX [CXX_FLAGS]
set -euo pipefail
source_dir=$1 consumer=$2 work=$3 cxx=$4 cxx_flags=${5:-}
# Neither is what GNUInstallDirs picks; the package, one level deeper than
# usual, must still find its prefix from where it lies.
libdir=lib/zel-libdir includedir=include/zelutils-1
prefix=$work/prefix
build=$work/build
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"

echo "-- build with CMAKE_INSTALL_LIBDIR=$libdir CMAKE_INSTALL_INCLUDEDIR=$includedir"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELUTILS_BUILD_TESTS=OFF \
  -DCMAKE_CXX_COMPILER="$cxx" "-DCMAKE_CXX_FLAGS=$cxx_flags" \
  "-DCMAKE_INSTALL_LIBDIR=$libdir" "-DCMAKE_INSTALL_INCLUDEDIR=$includedir" >"$work/build.log" 2>&1 &&
  cmake --build "$build" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; die "the build"; }
echo "-- install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
for file in "$includedir/zelutils/ZelUtils.h" bin/zelname "$libdir/libzelutils.so.1.0.0" \
  "$libdir/cmake/ZelUtils/ZelUtilsConfig.cmake" "$libdir/cmake/ZelUtils/ZelUtilsConfigVersion.cmake" \
  "$libdir/pkgconfig/zelutils.pc" share/man/man1/zelname.1; do
  [[ -f $prefix/$file ]] || die "$file was not installed"
done
[[ $(readlink "$prefix/$libdir/libzelutils.so") == libzelutils.so.1 ]] || die "libzelutils.so does not link to the SONAME"
[[ $(readlink "$prefix/$libdir/libzelutils.so.1") == libzelutils.so.1.0.0 ]] || die "libzelutils.so.1 does not link to the library"
objdump -p "$prefix/$libdir/libzelutils.so.1.0.0" | grep -Eq 'SONAME +libzelutils\.so\.1$' || die "installed SONAME"
[[ $("$prefix/bin/zelname" msg 6) == ZEL_REQUEST_BRING_RAT_UP_MSG ]] || die "the installed zelname does not run"

cp -r "$consumer" "$work/src"
configure() {
  cmake -S "$work/src" -B "$work/$1" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    "-DCMAKE_CXX_FLAGS=$cxx_flags" "-DZelUtils_DIR=$prefix/$libdir/cmake/ZelUtils" "${@:2}"
}

echo "-- find_package(ZelUtils 1.0 CONFIG REQUIRED)"
configure cmake-build >"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log"; die "configure"; }
cmake --build "$work/cmake-build" >>"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log"; die "build"; }
"$work/cmake-build/consumer" || die "the find_package consumer"

echo "-- find_package(ZelUtils 2.0) must refuse 1.0.0"
if configure cmake-v2 -DZELUTILS_WANTED_VERSION=2.0 >"$work/cmake-v2.log" 2>&1; then
  die "a 2.0 request accepted version 1.0.0"
fi
grep -q 'version: 1\.0\.0' "$work/cmake-v2.log" || { cat "$work/cmake-v2.log"; die "the refusal does not name the version"; }

echo "-- pkg-config --cflags --libs zelutils"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
flags=$(pkg-config --cflags --libs zelutils) || die "pkg-config does not find zelutils"
[[ $(pkg-config --modversion zelutils) == 1.0.0 ]] || die "pkg-config version"
[[ " $flags " == *" -I$prefix/$includedir "* ]] || die "pkg-config --cflags $flags: not -I$prefix/$includedir"
[[ " $flags " == *" -L$prefix/$libdir "* ]] || die "pkg-config --libs $flags: not -L$prefix/$libdir"
# shellcheck disable=SC2086  # the flags are words for the compiler
"$cxx" $cxx_flags "$work/src/consumer.cpp" $flags -o "$work/pkg-config-consumer"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir zelutils) "$work/pkg-config-consumer" || die "the pkg-config consumer"
ok "the package, through find_package and pkg-config"
finish
