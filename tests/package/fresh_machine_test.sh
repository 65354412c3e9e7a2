#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The README's Quick start on a bare Debian 12: a minbase root made by
# mmdebstrap from this machine's apt sources, with git and nothing else added.
# Inside it the repository is cloned with that git and the two commands are
# taken from the clone's README.md (so the check and the text cannot drift)
# and run as written, as root. The first must print every row of the
# transcription without a CMake warning; then the plain CMake steps (default
# generator, build, install to a prefix) must work with only what the first
# installed, with the tests off and said so; the second command must end with
# a passing summary. The second runs the suites in ZELUTILS_FRESH_SUITES
# (default: native minimal), never this one. The root is thrown away afterwards.
# Tests what is committed: the clone takes HEAD, not the work tree.
# Exits 77 (run_all.sh: skipped) where no working root can be made: not root,
# or inside a container or chroot that cannot mount /proc and /dev for it.
# Usage: tests/package/fresh_machine_test.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
work=${1:-$repo/build/fresh-machine}
suites=${ZELUTILS_FRESH_SUITES:-native minimal}
# shellcheck source=tests/lib.sh
. tests/lib.sh
[[ " $suites " != *" fresh-machine "* ]] || die "fresh-machine cannot run itself"

cannot() {
  echo "$*"
  exit 77
}
[[ $(id -u) == 0 ]] || cannot "needs root to build a Debian root with mmdebstrap"
# mmdebstrap mounts /proc and binds /dev inside the root it makes; try both in
# a private mount namespace first, so nothing outlives the probe.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
mkdir "$probe/proc" "$probe/dev"
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --mount --propagation private sh -c '
  mount -t proc proc "$1/proc" && test -r "$1/proc/self/status" &&
    mount --rbind /dev "$1/dev" && test -c "$1/dev/null"' probe "$probe" >"$probe.log" 2>&1 ||
  cannot "cannot mount /proc and /dev in a new root here (a container or chroot?): $(tr '\n' ' ' <"$probe.log")"
rm -f "$probe.log"

rm -rf "$work"
mkdir -p "$work/tmp"
git clone -q --bare "$repo" "$work/origin.git"

# Runs inside the root, where the clone is /root/libzelutils. Temporary files,
# not process substitution: the root may have no /dev/fd.
cat >"$work/inner.sh" <<INNER
#!/bin/bash
set -u
git clone -q /tmp/origin.git /root/libzelutils || { echo "FAIL git clone"; exit 1; }
cd /root/libzelutils
. tests/lib.sh
awk '/^## Quick start/ { q = 1; next } q && /^\`\`\`sh/ { b = 1; next }
     b && /^\`\`\`/ { exit } b && NF { print }' README.md >/tmp/commands
[[ \$(wc -l </tmp/commands) == 2 ]] || die "README.md's Quick start has \$(wc -l </tmp/commands) commands, not 2"
first=\$(sed -n 1p /tmp/commands) second=\$(sed -n 2p /tmp/commands)
echo "-- 1: \$first"
bash -ec "\$first" >/tmp/first.out 2>/tmp/first.err || { tail -n 30 /tmp/first.err; die "the first command"; }
rows=\$(grep -cP '^[a-z]+\t-?[0-9]+\t[^\t]+\$' /tmp/first.out || true)
echo "   \$rows rows"
want=\$(grep -c . tests/data/display_texts.tsv)
[[ \$rows == \$want ]] || { tail -n 5 /tmp/first.out; die "\$want rows expected"; }
! grep -A5 'CMake Warning' /tmp/first.out /tmp/first.err || die "the first command printed a CMake warning"

echo "-- plain CMake with only those packages: cmake -S . -B /tmp/plain && cmake --build /tmp/plain && cmake --install /tmp/plain --prefix /tmp/prefix"
{ cmake -S . -B /tmp/plain && cmake --build /tmp/plain && cmake --install /tmp/plain --prefix /tmp/prefix; } >/tmp/plain.out 2>&1 ||
  { tail -n 30 /tmp/plain.out; die "the plain CMake steps"; }
grep -x -- '-- Tests: off, GTest not found (Debian.s libgtest-dev turns them on)' /tmp/plain.out || die "no line saying the tests are off"
! grep -A5 'CMake Warning' /tmp/plain.out || die "the plain configure warned"
[[ \$(/tmp/prefix/bin/zelname msg 6) == ZEL_REQUEST_BRING_RAT_UP_MSG ]] || die "the installed zelname"

echo "-- 2: \$second   (ZELUTILS_SUITES='$suites')"
ZELUTILS_SUITES='$suites' bash -ec "\$second" >/tmp/second.out 2>&1 || { tail -n 40 /tmp/second.out; die "the second command"; }
summary=\$(tail -n 1 /tmp/second.out)
grep -A20 '^PASS\|^FAIL\|^SKIP' /tmp/second.out | grep -v '^==' || true
[[ \$summary =~ ^suites:\ [1-9][0-9]*\ passed,\ 0\ failed,\ 0\ skipped\$ ]] || die "summary: \$summary"
ok "fresh machine"
finish
INNER

# The machine's own apt sources, in whichever form it keeps them.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && grep -Eq '^[^#]' "$file" && sources+=("$file")
done
[[ ${#sources[@]} -gt 0 ]] || cannot "no apt sources on this machine to build a Debian root from"

echo "-- mmdebstrap --variant=minbase --include=git bookworm (sources: ${sources[*]})"
TMPDIR=$work/tmp mmdebstrap --variant=minbase --include=git --format=null \
  --customize-hook="cp -r '$work/origin.git' \"\$1/tmp/origin.git\" && cp '$work/inner.sh' \"\$1/tmp/inner.sh\"" \
  --customize-hook='chroot "$1" bash /tmp/inner.sh' \
  bookworm /dev/null "${sources[@]}"
rm -rf "$work"
