#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The Debian packaging, from a clean copy of the tree (the files git tracks or
# would track, as they are in the work tree, and nothing it ignores), built
# as Debian's build daemons build it:
#  - in a bare Debian 12 root made by mmdebstrap (the buildd variant: the
#    required packages and build-essential) from this machine's apt sources,
#    into which apt-get build-dep installs the Build-Depends and nothing else,
#    dpkg-buildpackage builds the source and binary packages as a user,
#    running the CTest suite and dpkg-gensymbols at check level 4 on the way;
#  - in the same root before that, with only the Build-Depends the nocheck
#    profile leaves (no GoogleTest), the build with that profile alone, at
#    another path, in another time zone and a year later under libfaketime:
#    no test runs and the files are the full build's, bit for bit;
#  - on this machine, with everything it has installed (clang, Google
#    Benchmark, ...), the build runs the same tests with the same results and
#    its packages hold the same files; and every test the native suite runs
#    (built here from the same copy) but those it lists with their reasons,
#    with the same generator;
#  - the packaged files: no RUNPATH, the documents the manual names installed,
#    the description naming each of zelname's modes; lintian, pedantic and
#    informational tags included, reports nothing;
#  - the autopkgtests of debian/tests pass in a throwaway Debian 12 testbed
#    (autopkgtest's unshare runner over a minbase tarball made by mmdebstrap),
#    and each of them fails on packages broken for it;
#  - and the checks above reject what they must: a symbols file one symbol
#    short, in the package build and to dpkg-gensymbols, or one too long, a
#    package missing its copyright file, a package changed by one byte or
#    left out; and the package build's test step fails on a failing test
#    planted in the build tree.
# The roots need root (mmdebstrap, and the user ids that the unshare runner
# maps from /etc/subuid, given it in a private mount namespace only); where
# they cannot be made, the build on this machine and its checks still run,
# and the script then exits 77 with the reason on its last line.
# Usage: tests/package/debian_test.sh [WORK_DIR]   (tests/run_all.sh debian runs it)
# Needs: dpkg-buildpackage dpkg-gensymbols dpkg-parsechangelog dh lintian autopkgtest mmdebstrap newuidmap
# Needs: git make unshare help2man jq man pkg-config python3 /usr/lib/x86_64-linux-gnu/cmake/GTest
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
work=${1:-$repo/build/debian}
# shellcheck source=tests/lib.sh
. tests/lib.sh
umask 022
export LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=parallel=4

# Why no root can be made here, or nothing.
no_roots() {
  [[ $(id -u) == 0 ]] || { echo "the bare build root and the autopkgtest testbed need root (mmdebstrap, /etc/subuid for the unshare runner)"; return; }
  [[ -f /etc/subuid && -f /etc/subgid ]] || { echo "no /etc/subuid and /etc/subgid to lend the unshare runner ids through"; return; }
  local log
  if ! log=$(with_subids unshare --map-auto --map-root-user --user --mount --pid --fork true 2>&1); then
    echo "cannot make a user namespace with mapped ids here (a container?): $log"
    return
  fi
  # The hooks run in the root with /proc and /dev mounted.
  if ! log=$(unshare --mount --propagation private sh -c 'mount -t proc proc /proc' 2>&1); then
    echo "cannot mount /proc in a new root here (a container or chroot?): $log"
  fi
}

# Runs a command in a private mount namespace whose /etc/subuid and
# /etc/subgid give root 65536 ids, which the unshare runner maps into its
# testbed; the host's files are left as they are.
with_subids() {
  printf 'root:1000000:65536\n' >"$work/subids"
  # shellcheck disable=SC2016  # expanded by the inner shell
  unshare --mount --propagation private sh -c '
    mount --bind "$0" /etc/subuid && mount --bind "$0" /etc/subgid && exec "$@"' "$work/subids" "$@"
}

# background NAME COMMAND...: runs COMMAND, its output in $work/NAME.log and
# its exit status written to $work/NAME.status when it ends. await NAME waits
# for that file. Not bash's wait: with pid_max at 32768 a build forks enough
# to reuse the pid of a job that ended long ago, and bash then forgets that
# job's status ("wait: pid N is not a child of this shell").
background() {
  local name=$1
  shift
  (
    status=0
    "$@" >"$work/$name.log" 2>&1 || status=$?
    echo "$status" >"$work/$name.status.new"
    mv "$work/$name.status.new" "$work/$name.status"
  ) &
  echo "$!" >"$work/$name.pid"
}
await() {
  local file=$work/$1.status
  while [[ ! -f $file ]]; do
    if ! kill -0 "$(cat "$work/$1.pid")" 2>/dev/null; then
      [[ -f $file ]] || { echo "$1 ended without an exit status"; return 1; }
    fi
    sleep 1
  done
  return "$(cat "$file")"
}
# The background jobs still running when the script ends, and what they
# started, are stopped.
stop_background() {
  local pid_file pid
  for pid_file in "$work"/*.pid; do
    [[ -f $pid_file && ! -f ${pid_file%.pid}.status ]] || continue
    pid=$(cat "$pid_file")
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
}

# Copies the tree git knows of into DIR/libzelutils.
clean_copy() {
  mkdir -p "$1/libzelutils"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -C "$1/libzelutils" -xf -
}

# Builds source and binary packages in DIR/libzelutils on this machine.
build_here() {
  local dir=$1
  clean_copy "$dir"
  (cd "$dir/libzelutils" && dpkg-buildpackage -us -uc) >"$dir/build.log" 2>&1 ||
    { tail -n 40 "$dir/build.log"; return 1; }
}

# The files every build must make: the source package, and each binary
# package of debian/control with its debug symbols where it has compiled code.
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
packages=$(sed -n 's/^Package: //p' debian/control)
expected=(libzelutils_"$version".dsc libzelutils_"$version".tar.xz)
for package in $packages; do
  expected+=("${package}_${version}_$arch.deb")
  [[ $package == *-dev ]] || expected+=("$package-dbgsym_${version}_$arch.deb")
done

# Whether DIR2 holds each expected file of DIR1, identical; says which not.
same_files() {
  local name status=0
  for name in "${expected[@]}"; do
    if [[ ! -f $1/$name || ! -f $2/$name ]]; then
      echo "  $name: missing from $( [[ -f $1/$name ]] && echo "$2" || echo "$1")"
      status=1
    elif ! cmp -s "$1/$name" "$2/$name"; then
      echo "  $name differs"
      status=1
    fi
  done
  return $status
}

# Whether each binary package of DIR2 holds the paths of DIR1's, and no other.
same_contents() {
  local package status=0
  for package in $packages; do
    dpkg-deb -c "$1/${package}_${version}_$arch.deb" | awk '{ print $6 }' | sort >"$work/contents.1"
    dpkg-deb -c "$2/${package}_${version}_$arch.deb" | awk '{ print $6 }' | sort >"$work/contents.2"
    diff -u "$work/contents.1" "$work/contents.2" || { echo "  $package differs (above)"; status=1; }
  done
  return $status
}

# The CTest tests a build log shows, one line each: NAME RESULT.
tests_run() {
  sed -En 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+ *(\*\*\*)?([A-Za-z]+).*/\1 \3/p' "$1" | sort
}
same_tests() {
  tests_run "$1" >"$work/tests.1"
  tests_run "$2" >"$work/tests.2"
  [[ -s $work/tests.1 ]] || { echo "  no tests in $1"; return 1; }
  diff -u "$work/tests.1" "$work/tests.2"
}

# What the native suite runs and the package build does not, and why: each
# a glob of test names. debian/rules pins the package build's options, and
# the native preset turns on more; every other test of native must run in
# the package build, and each row here must still match one of native's.
native_only='
*_selftest	ZELUTILS_SELFTEST (native): the test machinery'"'"'s own tests, not a property of the build
elf_selftest_*	ZELUTILS_SELFTEST (native): the ELF checks'"'"' own tests, with clang and the ARM cross compiler
suite_packages_*	ZELUTILS_SELFTEST (native): the rows of the script suites, not of this build
shellcheck	ZELUTILS_SELFTEST (native): the tree'"'"'s scripts, not the build
memcheck_*	ZELUTILS_MEMCHECK (native): valgrind is no Build-Depends
abi_compatible	ZELUTILS_ABI_CHECK (native): abigail-tools is no Build-Depends
zelname_rsyslog	ZELUTILS_SUITE (native): rsyslog is no Build-Depends, and the package build is no place for a daemon
mmexternal_bench_*	ZELUTILS_SUITE (native): the rsyslog benchmark'"'"'s runs, rsyslogd like zelname_rsyslog
bench_smoke	ZELUTILS_BUILD_BENCH off (debian/rules): Google Benchmark is no Build-Depends
clang_format	ZELUTILS_SOURCE_CHECKS (native): the tree'"'"'s formatting, not the build
doc_figures	ZELUTILS_SOURCE_CHECKS (native): the documents, not the build
doc_figures_planted	ZELUTILS_SOURCE_CHECKS (native): the documents, not the build
doc_commands	ZELUTILS_SOURCE_CHECKS (native): the documents'"'"' commands, not the build
abi_policy	ZELUTILS_SOURCE_CHECKS (native): the tree against the releases'"'"' records under abi/released
zelname_units*	ZELUTILS_SOURCE_CHECKS (native): the lists of zelname'"'"'s units against its files, not the build
'
# native_tests DIR: the tests the native preset runs, its build made in DIR
# from a clean copy (as CI has it, with the native row's packages).
native_tests() {
  clean_copy "$1"
  (cd "$1/libzelutils" && cmake --preset native -B "$1/build" && cmake --build "$1/build" &&
    ctest --test-dir "$1/build" -N) >"$1/native.log" 2>&1 || { tail -n 20 "$1/native.log"; return 1; }
  sed -En 's/^ *Test +#[0-9]+: ([^ ]+).*/\1/p' "$1/native.log" | sort
}
# same_as_native NATIVE_NAMES PACKAGE_LOG: the package build ran every test
# of native but those native_only names, and none native lacks.
same_as_native() {
  local status=0 name glob why reasoned
  tests_run "$2" | cut -d' ' -f1 | sort >"$work/package.names"
  while read -r name; do
    grep -Fxq -- "$name" "$work/package.names" && continue
    reasoned=
    while IFS=$'\t' read -r glob why; do
      # shellcheck disable=SC2053  # the row is a glob
      [[ -n $glob && $name == $glob ]] && reasoned=$why
    done <<<"$native_only"
    [[ -n $reasoned ]] || { echo "  $name: native runs it, the package build does not" && status=1; }
  done <"$1"
  comm -13 "$1" "$work/package.names" | sed 's/^/  the package build runs what native does not: /' | grep . && status=1
  while IFS=$'\t' read -r glob why; do
    [[ -z $glob ]] && continue
    # shellcheck disable=SC2053
    while read -r name; do [[ $name == $glob ]] && continue 2; done <"$1"
    echo "  the exception $glob ($why) matches no test of native: drop it"
    status=1
  done <<<"$native_only"
  return $status
}
# same_generator NATIVE_BUILD PACKAGE_BUILD: both CMake builds made by one generator.
same_generator() {
  local native package
  native=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$1/CMakeCache.txt")
  package=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$2/CMakeCache.txt")
  [[ -n $native && $native == "$package" ]] || { echo "  native: '$native', the package build: '$package'"; return 1; }
}

# Succeeds where the command fails.
fails() { ! "$@"; }
# both COMMAND... -- COMMAND...: succeeds where both do. Every check goes
# through run_check: under set -e a failing command before lib.sh's result
# would end the script without its FAIL line or the count.
both() {
  local one=()
  while [[ $1 != -- ]]; do one+=("$1") && shift; done
  shift
  "${one[@]}" && "$@"
}

# The RUNPATH and RPATH entries of an ELF file; fails where readelf cannot
# read it.
search_paths() {
  local dynamic
  dynamic=$(readelf -d "$1") || return
  grep -E '\((RUN)?PATH\)' <<<"$dynamic" || true
}
no_runpath() {
  local paths
  paths=$(search_paths "$1") && [[ -z $paths ]] || { echo "$paths"; return 1; }
}

# lintian with every tag shown that is not experimental; any tag fails.
lint() {
  lintian --pedantic --info --fail-on error,warning,info,pedantic "$@" 2>&1 |
    grep -v '^running with root privileges is not recommended!$'
  return "${PIPESTATUS[0]}"
}

rm -rf "$work"
mkdir -p "$work/tmp"
trap stop_background EXIT
# Under set -e a step that fails outside run_check ends the script: it still
# says so as a FAIL line, with the count (errexit_selftest runs this trap).
trap 'fail "line $LINENO: $BASH_COMMAND exits $?" && echo "$failures failed"' ERR
roots_missing=$(no_roots)
sources=()
if [[ -z $roots_missing ]]; then
  # The machine's own apt sources, in whichever form it keeps them.
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] && grep -Eq '^[^#]' "$file" && sources+=("$file")
  done
  [[ ${#sources[@]} -gt 0 ]] || roots_missing="no apt sources on this machine to make a root from"
fi

bare=$work/bare
nocheck_path=other/path/for/a/second/build
if [[ -z $roots_missing ]]; then
  # Runs in the bare root as root, where the copy is /build/libzelutils: the
  # nocheck build, then the full one. Each step's status goes to a file, so
  # that the root's files come out whatever failed.
  clean_copy "$work/src"
  # The nocheck build is the one docs/library.md documents ("Without the
  # tests"), its two lines run as they stand: the first as root, the second
  # as the builder.
  bash tests/tree/doc_block.sh "$repo" "Without the tests" sh >"$work/src/nocheck.sh" ||
    die "no sh block under \"Without the tests\" in docs/library.md"
  [[ $(grep -c . "$work/src/nocheck.sh") == 2 ]] ||
    die "the \"Without the tests\" block is not two lines, the build dependencies' and the build's"
  cat >"$work/src/inner.sh" <<'INNER'
#!/bin/bash
set -u
export LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=parallel=4
cd /build
step() {
  local name=$1 status=0
  shift
  "$@" >"/build/$name.log" 2>&1 || status=$?
  echo "$status" >"/build/$name.status"
  return "$status"
}
installed() { dpkg-query -W -f '${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort >"$1"; }
build_deps() { apt-get build-dep -y -o APT::Install-Recommends=false "$@" /build/libzelutils; }
# A buildd's chroot has a devpts of its own, as sbuild mounts one: the
# tests that open a pseudo-terminal run here as on this machine.
# Unmounted on the way out, or mmdebstrap cannot remove the root.
mkdir -p /dev/pts && mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts &&
  ln -sf pts/ptmx /dev/ptmx && trap 'umount /dev/pts' EXIT
useradd --create-home builder
installed /build/base.packages
mkdir -p /build/NOCHECK
cp -a /build/libzelutils /build/NOCHECK/
chown -R builder /build
# The profile alone, without DEB_BUILD_OPTIONS=nocheck: debian/rules must
# honour it. faketime is the one package added that no Build-Depends names.
cd /build/NOCHECK/libzelutils
if step nocheck-deps bash -ec "$(sed -n 1p /build/nocheck.sh)" && step faketime apt-get install -y faketime; then
  installed /build/nocheck.packages
  step nocheck runuser -u builder -- env TZ=Pacific/Kiritimati NO_FAKE_STAT=1 faketime -f +365d \
    bash -ec "$(sed -n 2p /build/nocheck.sh)"
fi
cd /build
apt-get purge -y faketime libfaketime >/dev/null 2>&1
if step full-deps build_deps; then
  installed /build/full.packages
  cd /build/libzelutils && step full runuser -u builder -- dpkg-buildpackage -us -uc
fi
# The results come out of the root whatever failed.
exit 0
INNER
  sed -i "s|NOCHECK|$nocheck_path|g" "$work/src/inner.sh"
  mkdir -p "$bare"
  echo "-- mmdebstrap --variant=buildd bookworm: the builds in a bare root (sources: ${sources[*]})"
  # shellcheck disable=SC2016  # $1 is the root, given to each hook
  background bare env TMPDIR="$work/tmp" mmdebstrap --variant=buildd --format=null \
    --customize-hook="mkdir -p \"\$1/build\" && cp -a '$work/src/libzelutils' \"\$1/build/\" && cp '$work/src/inner.sh' '$work/src/nocheck.sh' \"\$1/build/\"" \
    --customize-hook='chroot "$1" bash /build/inner.sh' \
    --customize-hook="sync-out /build '$bare'" \
    bookworm /dev/null "${sources[@]}"
  # The autopkgtest testbed, made at the same time: all three wait on the
  # network or on each other, the build below on the CPU.
  tarball=$work/bookworm.tar
  echo "-- mmdebstrap --variant=minbase bookworm $tarball: the autopkgtest testbed"
  background testbed env TMPDIR="$work/tmp" mmdebstrap --variant=minbase --quiet bookworm "$tarball" "${sources[@]}"
fi

here=$work/here
echo "-- dpkg-buildpackage -us -uc on this machine, in $here/libzelutils"
build_here "$here" || die "the package build on this machine"
grep -E 'tests passed|tests failed' "$here/build.log" || die "the package build on this machine ran no tests"
echo "-- the native suite's tests, against the package build's"
native_tests "$work/native" >"$work/native.names" || die "the native preset's build, for its list of tests"
run_check "the package build runs every test native runs, but the native_only ones ($(wc -l <"$work/native.names") in native)" \
  same_as_native "$work/native.names" "$here/build.log"
run_check "the package build uses native's generator" \
  same_generator "$work/native/build" "$here/libzelutils/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)"

if [[ -n $roots_missing ]]; then
  # Without the bare root, the checks of the packages run on this machine's.
  first=$here
else
  first=$bare nocheck=$bare/$nocheck_path
  await bare || { tail -n 40 "$work/bare.log"; die "mmdebstrap of the build root"; }
  for step in nocheck-deps faketime nocheck full-deps full; do
    if [[ $(cat "$bare/$step.status" 2>/dev/null) != 0 ]]; then
      tail -n 40 "$bare/$step.log" 2>/dev/null || true
      die "in the bare root: $step (status $(cat "$bare/$step.status" 2>/dev/null || echo none))"
    fi
  done
  echo "-- the full build in the bare root"
  grep -E 'tests passed|tests failed' "$bare/full.log" || die "the package build in the bare root ran no tests"
  run_check "the full build's root has GoogleTest" grep -qx libgtest-dev "$bare/full.packages"
  run_check "the same tests, with the same results, as the build on this machine" \
    same_tests "$bare/full.log" "$here/build.log"
  run_check "the same files in each package as the build on this machine's" same_contents "$bare" "$here"

  echo "-- the nocheck build in the bare root: docs/library.md's \"Without the tests\" (the profile alone), at /build/$nocheck_path, TZ=Pacific/Kiritimati, a year later"
  run_check "the nocheck build's root has no GoogleTest" fails grep -qx libgtest-dev "$bare/nocheck.packages"
  # What the root holds beyond the buildd variant: the Build-Depends left by
  # the profile, and faketime.
  added=$(comm -13 "$bare/base.packages" "$bare/nocheck.packages" | tr '\n' ' ')
  echo "   the nocheck build's root added to the buildd variant: $added"
  run_check "the nocheck build ran no tests" fails grep -E 'Test +#|tests passed|tests failed' "$bare/nocheck.log"
  run_check "the nocheck build's files are the full build's, bit for bit" same_files "$bare" "$nocheck"
fi
ok "source and binary packages built: ${expected[*]}"

echo "-- RUNPATH"
# lintian lets an $ORIGIN RUNPATH pass; in /usr/bin it only overrides the
# loader's own search of /usr/lib/<triple>.
unpacked=$work/unpacked
for package in $packages; do dpkg-deb -x "$first/${package}_${version}_$arch.deb" "$unpacked"; done
library=$(find "$unpacked" -name 'libzelutils.so.*.*')
for file in "$unpacked/usr/bin/zelname" "$library"; do
  run_check "${file#"$unpacked"} has no RUNPATH" no_runpath "$file"
done
built=$first/libzelutils/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/bin/zelname
run_check "the build tree's zelname has one, and it is seen" test -n "$(search_paths "$built")"

echo "-- what the packages tell their user"
# Every document the manual page names under /usr/share/doc is in the
# zelname package, and the README and changelog are in both user-facing
# packages.
named=$(grep -Eo '/usr/share/doc/[A-Za-z0-9_./-]*[A-Za-z0-9_]' tools/zelname/zelname.1 | sort -u)
run_check "the manual page names the documents installed: $(tr '\n' ' ' <<<"$named")" test -n "$named"
for path in $named; do
  run_check "zelname installs $path" test -f "$unpacked$path"
done
for package in zelname libzelutils-dev; do
  for doc in README.md CHANGELOG.md; do
    run_check "$package installs /usr/share/doc/$package/$doc as it is in the source" \
      cmp -s "$unpacked/usr/share/doc/$package/$doc" "$first/libzelutils/$doc"
  done
done
# The package's description names each of zelname's modes, as the SYNOPSIS
# of its manual page gives them (--list, --annotate).
description=$(dpkg-deb -f "$first/zelname_${version}_$arch.deb" Description)
modes=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' tools/zelname/zelname.1 | sed 's/\\-/-/g' | grep -Eo -- '--[a-z]+' | sort -u || true)
run_check "the manual's SYNOPSIS gives zelname's modes: $(tr '\n' ' ' <<<"$modes")" test -n "$modes"
for mode in $modes; do
  run_check "the zelname package's description names $mode" grep -qF -- "$mode" <<<"$description"
done

echo "-- lintian --pedantic --info"
run_check "lintian reports nothing" lint "$first/libzelutils_${version}_$arch.changes"

echo "-- the checks reject what they must"
broken=$work/broken
mkdir -p "$broken"
gensymbols() {
  dpkg-gensymbols -c4 -plibzelutils1 -v"$version" -P"$unpacked" -e"$library" -I"$1" -O"$broken/out.symbols" \
    >"$broken/gensymbols.log" 2>&1
}
run_check "dpkg-gensymbols -c4 accepts debian/libzelutils1.symbols" gensymbols debian/libzelutils1.symbols
grep -v 'getUint16' debian/libzelutils1.symbols >"$broken/short.symbols"
run_check "dpkg-gensymbols -c4 rejects a symbols file without getUint16" fails gensymbols "$broken/short.symbols"
# dpkg-gensymbols counts a symbol as lost only when it is older than the
# version being built; one of 0.9 the library no longer has.
{ cat debian/libzelutils1.symbols; echo ' tzel_format_log_msg_v0@ZELUTILS_1 0.9'; } >"$broken/long.symbols"
run_check "dpkg-gensymbols -c4 rejects a symbols file with a symbol the library lacks" \
  fails gensymbols "$broken/long.symbols"

# The package build's test step stops the build when a test fails: run as
# dh runs it (debian/rules override_dh_auto_test, or dh_auto_test without an
# override) on this machine's build tree, its tests replaced for the run by
# planted ones: one that passes, and with "failing" one that fails. A step
# whose status make ignores, or that drops it, passes the failing test; the
# passing case shows that the failure is the planted test's.
planted_tests() {
  local obj status=0
  obj=$here/libzelutils/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
  cp "$obj/CTestTestfile.cmake" "$broken/CTestTestfile.cmake"
  echo 'add_test(planted_pass "true")' >"$obj/CTestTestfile.cmake"
  if [[ $1 == failing ]]; then
    echo 'add_test(planted_failure "sh" "-c" "echo the planted test fails; exit 1")' >>"$obj/CTestTestfile.cmake"
  fi
  (
    cd "$here/libzelutils"
    if grep -q '^override_dh_auto_test:' debian/rules; then debian/rules override_dh_auto_test; else dh_auto_test; fi
  ) >"$broken/test-$1.log" 2>&1 || status=$?
  cp "$broken/CTestTestfile.cmake" "$obj/CTestTestfile.cmake"
  if [[ $1 == failing ]]; then
    [[ $status != 0 ]] && grep -Eq 'planted_failure \.+\*\*\*Failed' "$broken/test-$1.log" && return
  else
    [[ $status == 0 ]] && grep -Eq 'planted_pass \.+ +Passed' "$broken/test-$1.log" && return
  fi
  echo "  exit status $status; the test step's output:"
  tail -n 20 "$broken/test-$1.log" | sed 's/^/    /'
  return 1
}
run_check "the package build's test step passes on a passing planted test" planted_tests passing
run_check "the package build's test step fails on a failing planted test" planted_tests failing

# The package build itself, with its own check level: the binary packages
# made again from this machine's build tree with a symbols file one symbol
# short must stop at dpkg-gensymbols, as a new symbol would.
rebuild_short() {
  (cd "$here/libzelutils" && cp "$broken/short.symbols" debian/libzelutils1.symbols &&
    debian/rules binary) >"$broken/rebuild.log" 2>&1 && return 1
  grep -q 'dpkg-gensymbols: error' "$broken/rebuild.log" || { tail -n 20 "$broken/rebuild.log"; return 1; }
}
run_check "debian/rules binary stops at dpkg-gensymbols on a symbol the symbols file lacks" rebuild_short

dpkg-deb -R "$first/zelname_${version}_$arch.deb" "$broken/zelname"
rm "$broken/zelname/usr/share/doc/zelname/copyright"
sed -i '/copyright$/d' "$broken/zelname/DEBIAN/md5sums"
dpkg-deb --root-owner-group -b "$broken/zelname" "$broken/zelname_${version}_$arch.deb" >/dev/null
status=0
lint "$broken/zelname_${version}_$arch.deb" >"$broken/lintian.log" || status=$?
run_check "lintian fails a zelname package without its copyright file" \
  both test "$status" != 0 -- grep -q 'no-copyright-file' "$broken/lintian.log"

if [[ -n $roots_missing ]]; then
  echo "$failures failed"
  [[ $failures == 0 ]] || exit 1
  echo "skipped the builds in a bare root and the autopkgtests: $roots_missing"
  exit 77
fi

cp -r "$nocheck" "$broken/changed"
printf 'x' | dd of="$broken/changed/zelname_${version}_$arch.deb" bs=1 seek=100 conv=notrunc status=none
run_check "a package changed by one byte is not the same" fails same_files "$first" "$broken/changed"
rm "$broken/changed/libzelutils-dev_${version}_$arch.deb"
run_check "a package left out is not the same" fails same_files "$nocheck" "$broken/changed"

await testbed || { tail -n 40 "$work/testbed.log"; die "mmdebstrap of the testbed"; }
tests=$(sed -n 's/^Tests: //p' debian/tests/control | wc -w)
# The tests run from the source package as built, unpacked afresh.
dpkg-source -x "$first/libzelutils_$version.dsc" "$work/source" >/dev/null
# autopkgtests DIR DEB...: the tests of debian/tests on those packages, the
# output in DIR; prints each test's result and the summary.
autopkgtests() {
  local out=$1 status=0
  shift
  with_subids autopkgtest --apt-upgrade --no-built-binaries --output-dir="$out" \
    "$@" "$work/source/" -- unshare --tarball "$tarball" --prefix "$work/tmp/testbed-" \
    >"$out.log" 2>&1 || status=$?
  if [[ -f $out/summary ]]; then
    grep -h '^ok\|^FAIL\|failed$\|prints what' "$out"/*-stdout || true
    cat "$out/summary"
  else
    tail -n 40 "$out.log"
  fi
  return $status
}
debs=()
for name in "${expected[@]}"; do [[ $name != *-dbgsym_* && $name == *.deb ]] && debs+=("$first/$name"); done
echo "-- autopkgtest (the $tests tests of debian/tests/control) -- unshare --tarball $tarball"
status=0
autopkgtests "$work/autopkgtest" "${debs[@]}" || status=$?
run_check "autopkgtest: all $tests tests pass in the testbed (exit status $status)" \
  both test "$status" == 0 -- test "$(grep -c ' PASS$' "$work/autopkgtest/summary" 2>/dev/null)" == "$tests"

# Packages broken so that every test has a fault to find: zelname leaves a
# file behind once purged (its postinst makes one no package owns) and lost
# its manual page; libzelutils-dev lost its pkg-config file and its CMake
# package.
echo "-- autopkgtest on broken packages: each test must fail"
for package in zelname libzelutils-dev; do
  dpkg-deb -R "$first/${package}_${version}_$arch.deb" "$broken/$package-tests"
done
printf '#!/bin/sh\nset -e\nmkdir -p /var/lib/zelname\necho planted >/var/lib/zelname/left-behind\n' \
  >"$broken/zelname-tests/DEBIAN/postinst"
chmod 755 "$broken/zelname-tests/DEBIAN/postinst"
rm "$broken/zelname-tests/usr/share/man/man1/zelname.1.gz"
rm -r "$broken/libzelutils-dev-tests/usr/lib/"*/pkgconfig "$broken/libzelutils-dev-tests/usr/lib/"*/cmake
for package in zelname libzelutils-dev; do
  sed -i '/zelname\.1\.gz$\|pkgconfig\/\|\/cmake\//d' "$broken/$package-tests/DEBIAN/md5sums"
  mkdir -p "$broken/debs"
  dpkg-deb --root-owner-group -b "$broken/$package-tests" "$broken/debs/${package}_${version}_$arch.deb" >/dev/null
done
status=0
autopkgtests "$broken/autopkgtest" "$first/libzelutils1_${version}_$arch.deb" "$broken/debs/"*.deb || status=$?
for test in $(sed -n 's/^Tests: //p' debian/tests/control); do
  run_check "autopkgtest $test fails on the broken packages" grep -Eq "^$test +FAIL" "$broken/autopkgtest/summary"
done
run_check "the purge test names the file left behind" \
  grep -q 'FAIL the file system differs after install and purge' "$broken/autopkgtest/purge-stdout"
finish
