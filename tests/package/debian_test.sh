#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The Debian packaging, from a clean copy of the tree (the files git tracks or
# would track, as they are in the work tree, and nothing it ignores):
#  - dpkg-buildpackage builds the source and binary packages, running the
#    CTest suite and dpkg-gensymbols at check level 4 on the way;
#  - lintian, pedantic and informational tags included, reports nothing;
#  - a second build of another copy, at another path, in another time zone and
#    a year later under libfaketime, gives the same files bit for bit;
#  - the autopkgtests of debian/tests pass in a throwaway Debian 12 testbed:
#    autopkgtest's unshare runner over a minbase tarball made by mmdebstrap
#    from this machine's apt sources, so the host's packages stay as they are;
#  - and the checks above reject what they must: a symbols file one symbol
#    short or one too long, a package missing its copyright file, a package
#    changed by one byte or left out.
# Everything but the testbed runs as any user. The testbed needs root, as
# fresh-machine does (mmdebstrap, and the user ids that the unshare runner
# maps from /etc/subuid, given it in a private mount namespace only); where it
# cannot be made the rest still runs, and the script then exits 77 with the
# reason on its last line.
# Usage: tests/package/debian_test.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
work=${1:-$repo/build/debian}
# shellcheck source=tests/lib.sh
. tests/lib.sh
umask 022
export LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=parallel=4

# Why the testbed cannot be made here, or nothing.
no_testbed() {
  [[ $(id -u) == 0 ]] || { echo "the autopkgtest testbed needs root (mmdebstrap, /etc/subuid for the unshare runner)"; return; }
  [[ -f /etc/subuid && -f /etc/subgid ]] || { echo "no /etc/subuid and /etc/subgid to lend the unshare runner ids through"; return; }
  local log
  if ! log=$(with_subids unshare --map-auto --map-root-user --user --mount --pid --fork true 2>&1); then
    echo "cannot make a user namespace with mapped ids here (a container?): $log"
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

# Copies the tree git knows of into DIR/libzelutils.
clean_copy() {
  mkdir -p "$1/libzelutils"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -C "$1/libzelutils" -xf -
}

# Builds source and binary packages in DIR/libzelutils, with the rest of the
# command line run in front of dpkg-buildpackage (env, faketime).
build() {
  local dir=$1
  shift
  clean_copy "$dir"
  (cd "$dir/libzelutils" && "$@" dpkg-buildpackage -us -uc) >"$dir/build.log" 2>&1 ||
    { tail -n 40 "$dir/build.log"; return 1; }
}

# The files every build must make: the source package, and each binary
# package of debian/control with its debug symbols where it has compiled code.
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
expected=(libzelutils_"$version".dsc libzelutils_"$version".tar.xz)
for package in $(sed -n 's/^Package: //p' debian/control); do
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

# Succeeds where the command fails.
fails() { ! "$@"; }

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
mkdir -p "$work"
testbed_missing=$(no_testbed)
tarball=$work/bookworm.tar
if [[ -z $testbed_missing ]]; then
  # The machine's own apt sources, in whichever form it keeps them.
  sources=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] && grep -Eq '^[^#]' "$file" && sources+=("$file")
  done
  if [[ ${#sources[@]} == 0 ]]; then
    testbed_missing="no apt sources on this machine to make a testbed from"
  else
    # Made while the packages build: it waits on the network, they on the CPU.
    echo "-- mmdebstrap --variant=minbase bookworm $tarball (sources: ${sources[*]})"
    mkdir -p "$work/tmp"
    TMPDIR=$work/tmp mmdebstrap --variant=minbase --quiet bookworm "$tarball" "${sources[@]}" \
      >"$work/mmdebstrap.log" 2>&1 &
    mmdebstrap_pid=$!
    # shellcheck disable=SC2064  # the process of now
    trap "kill $mmdebstrap_pid 2>/dev/null || true" EXIT
  fi
fi

first=$work/first second=$work/other/path/for/a/second/build
echo "-- dpkg-buildpackage -us -uc in $first/libzelutils"
build "$first" env || die "the package build"
grep -E 'tests passed|tests failed' "$first/build.log" || die "the package build ran no tests"
ok "source and binary packages built: ${expected[*]}"

echo "-- RUNPATH"
# lintian lets an $ORIGIN RUNPATH pass; in /usr/bin it only overrides the
# loader's own search of /usr/lib/<triple>.
unpacked=$work/unpacked
for package in libzelutils1 zelname; do dpkg-deb -x "$first/${package}_${version}_$arch.deb" "$unpacked"; done
library=$(find "$unpacked" -name 'libzelutils.so.*.*')
for file in "$unpacked/usr/bin/zelname" "$library"; do
  run_check "${file#"$unpacked"} has no RUNPATH" no_runpath "$file"
done
built=$first/libzelutils/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/bin/zelname
run_check "the build tree's zelname has one, and it is seen" test -n "$(search_paths "$built")"

echo "-- lintian --pedantic --info"
run_check "lintian reports nothing" lint "$first/libzelutils_${version}_$arch.changes"

echo "-- dpkg-buildpackage again in $second/libzelutils, TZ=Pacific/Kiritimati, a year later"
# NO_FAKE_STAT: files keep their real times, which ninja compares with the
# ones it wrote down, and only the clock moves.
build "$second" env TZ=Pacific/Kiritimati NO_FAKE_STAT=1 faketime -f +365d || die "the second package build"
run_check "the second build's files are the first's, bit for bit" same_files "$first" "$second"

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

dpkg-deb -R "$first/zelname_${version}_$arch.deb" "$broken/zelname"
rm "$broken/zelname/usr/share/doc/zelname/copyright"
sed -i '/copyright$/d' "$broken/zelname/DEBIAN/md5sums"
dpkg-deb --root-owner-group -b "$broken/zelname" "$broken/zelname_${version}_$arch.deb" >/dev/null
status=0
lint "$broken/zelname_${version}_$arch.deb" >"$broken/lintian.log" || status=$?
[[ $status != 0 ]] && grep -q 'no-copyright-file' "$broken/lintian.log"
result "lintian fails a zelname package without its copyright file"

cp -r "$second" "$broken/changed"
printf 'x' | dd of="$broken/changed/zelname_${version}_$arch.deb" bs=1 seek=100 conv=notrunc status=none
run_check "a package changed by one byte is not the same" fails same_files "$first" "$broken/changed"
rm "$broken/changed/libzelutils-dev_${version}_$arch.deb"
run_check "a package left out is not the same" fails same_files "$second" "$broken/changed"

if [[ -n $testbed_missing ]]; then
  echo "$failures failed"
  [[ $failures == 0 ]] || exit 1
  echo "skipped the autopkgtests: $testbed_missing"
  exit 77
fi
wait "$mmdebstrap_pid" || { cat "$work/mmdebstrap.log"; die "mmdebstrap"; }
tests=$(sed -n 's/^Tests: //p' debian/tests/control | wc -w)
echo "-- autopkgtest (the $tests tests of debian/tests/control) -- unshare --tarball $tarball"
debs=()
for name in "${expected[@]}"; do [[ $name != *-dbgsym_* && $name == *.deb ]] && debs+=("$first/$name"); done
# The tests run from the source package as built, unpacked afresh.
dpkg-source -x "$first/libzelutils_$version.dsc" "$work/source" >/dev/null
status=0
with_subids autopkgtest --apt-upgrade --no-built-binaries --output-dir="$work/autopkgtest" \
  "${debs[@]}" "$work/source/" -- unshare --tarball "$tarball" --prefix "$work/tmp/testbed-" \
  >"$work/autopkgtest.log" 2>&1 || status=$?
summary=$work/autopkgtest/summary
if [[ -f $summary ]]; then
  grep -h '^ok\|^FAIL\|failed$\|prints what' "$work"/autopkgtest/*-stdout || true
  cat "$summary"
else
  tail -n 40 "$work/autopkgtest.log"
fi
[[ $status == 0 && $(grep -c ' PASS$' "$summary" 2>/dev/null) == "$tests" ]]
result "autopkgtest: all $tests tests pass in the testbed (exit status $status)"
finish
