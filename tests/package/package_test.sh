#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Builds the library with install directories no default would give
# (CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR), installs it into a
# scratch prefix, checks what was installed, then builds and runs the
# consumer, copied out of the source tree, twice: through find_package(ZelUtils)
# as C++11 (the header's promise, which a target forcing a newer standard on
# its consumers would break without a word) and through pkg-config, each of
# which must find those directories itself. Then the versions find_package
# accepts, and the same install with both directories absolute, as
# distributions pass them. The build properties consumers rely on are checked
# on the installed files: no absolute source path in the debug information,
# a version file that refuses a consumer of another pointer size, and the
# build's diagnostic sink (SINK, "none" unless given) working once installed,
# Debian's liblog found for "android".
# Usage: package_test.sh SOURCE_DIR CONSUMER_DIR WORK CXX [CXX_FLAGS [SINK]]
#   (needs cmake, ninja, pkg-config, readelf; android-liblog-dev for SINK android)
# Needs: cmake ninja pkg-config readelf objdump
set -euo pipefail
source_dir=$1 consumer=$2 work=$3 cxx=$4 cxx_flags=${5:-} sink=${6:-none}
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
cp -r "$consumer" "$work/src"
# The release being tested, as project(VERSION) says it: the file names and
# the versions the package answers follow from it.
release=$(grep -Eo '^project\([A-Za-z]+ VERSION [0-9.]+' "$source_dir/CMakeLists.txt" | grep -Eo '[0-9.]+$')
IFS=. read -r major minor _ <<<"$release"

# install NAME PREFIX LIBDIR INCLUDEDIR CMAKE_ARGS...: builds the library in
# $work/NAME-build with those directories and installs it into PREFIX.
install() {
  local name=$1 prefix=$2 libdir=$3 includedir=$4 build=$work/$1-build
  shift 4
  echo "-- $name: build with CMAKE_INSTALL_LIBDIR=$libdir CMAKE_INSTALL_INCLUDEDIR=$includedir"
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELUTILS_BUILD_TESTS=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" "-DCMAKE_CXX_FLAGS=$cxx_flags" "-DCMAKE_INSTALL_PREFIX=$prefix" \
    "-DZELUTILS_LOG_SINK=$sink" \
    "-DCMAKE_INSTALL_LIBDIR=$libdir" "-DCMAKE_INSTALL_INCLUDEDIR=$includedir" "$@" >"$build.log" 2>&1 &&
    cmake --build "$build" >>"$build.log" 2>&1 || { cat "$build.log"; die "$name: the build"; }
  echo "-- $name: install into $prefix"
  cmake --install "$build" --prefix "$prefix" >"$work/$name-install.log"
}

# configure NAME PACKAGE_DIR CMAKE_ARGS...: the consumer, configured in $work/NAME.
configure() {
  cmake -S "$work/src" -B "$work/$1" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    "-DCMAKE_CXX_FLAGS=$cxx_flags" "-DZelUtils_DIR=$2" "${@:3}"
}

# consumers NAME LIBDIR INCLUDEDIR: both consumers against the package whose
# directories are LIBDIR and INCLUDEDIR (absolute).
consumers() {
  local name=$1 libdir=$2 includedir=$3 flags
  echo "-- $name: find_package(ZelUtils 1.0 CONFIG REQUIRED), the consumer as C++11"
  configure "$name-cmake" "$libdir/cmake/ZelUtils" -DZELUTILS_CONSUMER_STD=11 >"$work/$name-cmake.log" 2>&1 &&
    cmake --build "$work/$name-cmake" >>"$work/$name-cmake.log" 2>&1 || { cat "$work/$name-cmake.log"; die "$name: find_package consumer"; }
  "$work/$name-cmake/consumer" 2>"$work/$name-cmake.stderr" || die "$name: the find_package consumer"
  sink_line "$name: the find_package consumer" "$work/$name-cmake.stderr"

  echo "-- $name: pkg-config --cflags --libs zelutils"
  export PKG_CONFIG_PATH=$libdir/pkgconfig
  flags=$(pkg-config --cflags --libs zelutils) || die "$name: pkg-config does not find zelutils"
  [[ $(pkg-config --modversion zelutils) == "$release" ]] || die "$name: pkg-config version"
  # The paths may come through ${pcfiledir} (a relocatable prefix): what
  # counts is the directory they lead to.
  same_dir "$name: pkg-config libdir" "$(pkg-config --variable=libdir zelutils)" "$libdir"
  same_dir "$name: pkg-config includedir" "$(pkg-config --variable=includedir zelutils)" "$includedir"
  same_dir "$name: pkg-config --cflags $flags" "$(flag_value -I "$flags")" "$includedir"
  same_dir "$name: pkg-config --libs $flags" "$(flag_value -L "$flags")" "$libdir"
  # shellcheck disable=SC2086  # the flags are words for the compiler
  "$cxx" $cxx_flags "$work/src/consumer.cpp" $flags -o "$work/$name-pkg-config-consumer"
  LD_LIBRARY_PATH=$libdir "$work/$name-pkg-config-consumer" 2>"$work/$name-pkg-config.stderr" ||
    die "$name: the pkg-config consumer"
  sink_line "$name: the pkg-config consumer" "$work/$name-pkg-config.stderr"
  ok "$name: the package, through find_package (C++11) and pkg-config"
}

# same_dir WHAT GOT WANT: GOT names the directory WANT (absolute) is.
same_dir() {
  [[ -n $2 && -d $2 && $(realpath "$2") == "$(realpath "$3")" ]] || die "$1 $2, not $3"
}
# flag_value FLAG FLAGS: the value of the one FLAG (-I or -L) among FLAGS.
flag_value() {
  local word found=()
  for word in $2; do [[ $word != "$1"* ]] || found+=("${word#"$1"}"); done
  [[ ${#found[@]} == 1 ]] && echo "${found[0]}"
}

# sink_line WHAT STDERR: the consumer's one miss (rat 99) went where the
# build's sink sends it, and nothing else did.
sink_line() {
  local miss="zel_rat_type=99 string value is not known" got
  got=$(cat "$2")
  case $sink in
    none) [[ -z $got ]] || die "$1: the none sink wrote: $got" ;;
    stderr) [[ $got == "zelutils: $miss" ]] || die "$1: the stderr sink wrote '$got', not 'zelutils: $miss'" ;;
    android) [[ $got =~ ^ZelUtils\ W\ .*\ $miss$ ]] || die "$1: liblog wrote '$got', not 'ZelUtils W ... $miss'" ;;
    *) die "unknown sink $sink" ;;
  esac
}

# Neither is what GNUInstallDirs picks; the package, one level deeper than
# usual, must still find its prefix from where it lies.
prefix=$work/prefix libdir=lib/zel-libdir includedir=include/zelutils-1
install relative "$prefix" "$libdir" "$includedir"
for file in "$includedir/zelutils/ZelUtils.h" bin/zelname "$libdir/libzelutils.so.$release" \
  "$libdir/cmake/ZelUtils/ZelUtilsConfig.cmake" "$libdir/cmake/ZelUtils/ZelUtilsConfigVersion.cmake" \
  "$libdir/pkgconfig/zelutils.pc" share/man/man1/zelname.1 share/bash-completion/completions/zelname; do
  [[ -f $prefix/$file ]] || die "$file was not installed"
done
[[ $(readlink "$prefix/$libdir/libzelutils.so") == libzelutils.so.1 ]] || die "libzelutils.so does not link to the SONAME"
[[ $(readlink "$prefix/$libdir/libzelutils.so.1") == "libzelutils.so.$release" ]] || die "libzelutils.so.1 does not link to the library"
objdump -p "$prefix/$libdir/libzelutils.so.$release" | grep -E 'SONAME +libzelutils\.so\.1$' >/dev/null || die "installed SONAME"
[[ $("$prefix/bin/zelname" msg 6) == ZEL_REQUEST_BRING_RAT_UP_MSG ]] || die "the installed zelname does not run"
# The installed completion as bash runs it, completing the installed zelname.
bash "$(dirname "$0")/../zelname/zelname_completion_test.sh" "$prefix/share/bash-completion/completions/zelname" \
  "$prefix/bin/zelname" >"$work/completion.log" 2>&1 || { cat "$work/completion.log"; die "the installed completion"; }
consumers relative "$prefix/$libdir" "$prefix/$includedir"

# The prefix moved elsewhere, as an unpacked or relocated install is: the
# .pc file finds it from its own place (${pcfiledir}), so a consumer built
# with nothing but pkg-config --cflags --libs from the moved file compiles,
# links and runs against the moved library, with the old prefix gone.
echo "-- the prefix moved: pkg-config from the moved zelutils.pc"
moved=$work/moved-prefix
mv "$prefix" "$moved"
flags=$(PKG_CONFIG_PATH=$moved/$libdir/pkgconfig pkg-config --cflags --libs zelutils) ||
  die "pkg-config does not read the moved zelutils.pc"
[[ $flags != *"$prefix/"* ]] || die "the moved zelutils.pc still names $prefix: $flags"
same_dir "the moved prefix's --cflags $flags" "$(flag_value -I "$flags")" "$moved/$includedir"
# shellcheck disable=SC2086  # the flags are words for the compiler
"$cxx" $cxx_flags "$work/src/consumer.cpp" $flags -o "$work/moved-consumer" || die "the consumer of the moved prefix does not build"
LD_LIBRARY_PATH=$moved/$libdir "$work/moved-consumer" 2>"$work/moved-consumer.stderr" || die "the consumer of the moved prefix"
sink_line "the consumer of the moved prefix" "$work/moved-consumer.stderr"
mv "$moved" "$prefix"
ok "the prefix moved: pkg-config --cflags --libs from the moved zelutils.pc builds a consumer that runs"

# The debug information of a plain RelWithDebInfo build names its sources
# relative to the checkout: an absolute path would tie the installed files,
# and the ABI baselines made from them, to the directory it was built in.
library=$prefix/$libdir/libzelutils.so.$release
sections=$(readelf -S "$library")
grep -q '\.debug_info' <<<"$sections" || die "the RelWithDebInfo library has no debug information"
# The attributes and line tables that name files; not DW_AT_producer, where
# clang's -grecord-command-line keeps the command as given (the hardening
# check reads its flags there), with no prefix map applied.
dwarf=$(readelf --debug-dump=info --debug-dump=line "$library" 2>/dev/null | grep -v DW_AT_producer)
grep -q 'names\.cpp' <<<"$dwarf" || die "the debug information names no source file"
if grep -qF "$source_dir/" <<<"$dwarf"; then
  fail "the library's debug information holds absolute source paths: $(grep -oF "$source_dir/" <<<"$dwarf" | head -n 1)..."
else
  ok "the library's debug information names its sources without $source_dir/"
fi

echo "-- find_package(ZelUtils 2.0) must refuse $release"
if configure cmake-v2 "$prefix/$libdir/cmake/ZelUtils" -DZELUTILS_WANTED_VERSION=2.0 >"$work/cmake-v2.log" 2>&1; then
  die "a 2.0 request accepted version $release"
fi
grep -qF "version: $release" "$work/cmake-v2.log" || { cat "$work/cmake-v2.log"; die "the refusal does not name the version"; }

# The version file: the same major version, no older than asked. One
# project without a compiler asks for each version in turn.
echo "-- the versions find_package accepts"
mkdir -p "$work/versions"
cat >"$work/versions/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(versions NONE)
foreach(version IN LISTS VERSIONS)
  # A refusal leaves ZelUtils_DIR-NOTFOUND behind: each request starts afresh.
  set(ZelUtils_DIR ${PACKAGE_DIR} CACHE PATH "" FORCE)
  find_package(ZelUtils ${version} CONFIG QUIET)
  if(ZelUtils_FOUND)
    message(STATUS "ZelUtils ${version}: accepted")
  else()
    message(STATUS "ZelUtils ${version}: refused")
  endif()
endforeach()
CMAKE
# A consumer of another pointer size must be refused: a version file marked
# ARCH_INDEPENDENT would hand a 32-bit build this 64-bit library (and the
# reverse), to fail at link time or worse.
cat >>"$work/versions/CMakeLists.txt" <<'CMAKE'
foreach(size IN ITEMS 4 8)
  set(CMAKE_SIZEOF_VOID_P ${size})
  set(ZelUtils_DIR ${PACKAGE_DIR} CACHE PATH "" FORCE)
  find_package(ZelUtils 1.0 CONFIG QUIET)
  if(ZelUtils_FOUND)
    message(STATUS "ZelUtils for ${size}-byte pointers: accepted")
  else()
    message(STATUS "ZelUtils for ${size}-byte pointers: refused")
  endif()
endforeach()
CMAKE
# Any older release of the same major version is accepted; the next minor,
# and the next major, are not.
versions="0.9:refused 1:accepted 1.0:accepted 1.0.0:accepted $major.$minor:accepted $release:accepted $major.$((minor + 1)):refused 2:refused 2.0:refused 1.0...<2.0:accepted 2.0...<3.0:refused"
cmake -S "$work/versions" -B "$work/versions/build" "-DPACKAGE_DIR=$prefix/$libdir/cmake/ZelUtils" \
  "-DVERSIONS=$(sed 's/:[a-z]*//g; s/ /;/g' <<<"$versions")" >"$work/versions.log" 2>&1 || { cat "$work/versions.log"; die "the version requests"; }
for entry in $versions; do
  version=${entry%:*} want=${entry##*:}
  got=$(sed -n "s/^-- ZelUtils $version: //p" "$work/versions.log" | head -n 1)
  if [[ $got == "$want" ]]; then ok "find_package(ZelUtils $version) $want"; else fail "find_package(ZelUtils $version) ${got:-not asked}, want $want"; fi
done
case $(readelf -h "$library" | sed -n 's/^ *Class: *//p') in
  ELF64) pointer=8 other=4 ;;
  ELF32) pointer=4 other=8 ;;
  *) die "readelf gives no ELF class for $library" ;;
esac
for entry in "$pointer:accepted" "$other:refused"; do
  size=${entry%:*} want=${entry##*:}
  got=$(sed -n "s/^-- ZelUtils for $size-byte pointers: //p" "$work/versions.log")
  if [[ $got == "$want" ]]; then
    ok "a consumer with $size-byte pointers $want by a $pointer-byte install"
  else
    fail "a consumer with $size-byte pointers ${got:-not asked} by a $pointer-byte install, want $want"
  fi
done

# A distribution's install under /usr (staged with DESTDIR, as packages are
# made): its zelutils.pc says prefix=/usr itself, so pkg-config recognises
# /usr/include as the system's and leaves it out of --cflags.
echo "-- the prefix /usr, staged with DESTDIR: prefix=/usr in zelutils.pc"
cmake "-DCMAKE_INSTALL_PREFIX=/usr" "$work/relative-build" >>"$work/relative-build.log" 2>&1 &&
  DESTDIR=$work/staged cmake --install "$work/relative-build" >"$work/staged-install.log" ||
  { cat "$work/relative-build.log"; die "the install staged with DESTDIR"; }
staged_pc=$work/staged/usr/$libdir/pkgconfig/zelutils.pc
if [[ $(sed -n 's/^prefix=//p' "$staged_pc") == /usr ]]; then
  ok "an install under /usr names prefix=/usr in zelutils.pc"
else
  fail "an install under /usr: $(grep '^prefix=' "$staged_pc"), not prefix=/usr"
fi

# Absolute directories, as distributions pass them: the .pc file and the
# package must name them as they are, not with the prefix put in front.
abs_prefix=$work/abs-prefix
install absolute "$abs_prefix" "$abs_prefix/lib/zel-abs-libdir" "$abs_prefix/include/zelutils-abs" -DZELUTILS_BUILD_TOOLS=OFF
consumers absolute "$abs_prefix/lib/zel-abs-libdir" "$abs_prefix/include/zelutils-abs"
finish
