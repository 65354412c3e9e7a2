#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A suite's row of tests/suites.tsv installs what the suite runs: each file
# it uses that a Debian package owns (dpkg -S, following a symlink the
# alternatives system made) belongs to a package of the row or of the build
# row, or to one those depend on, installed. What a suite uses is, for a
# CMake suite, every program and package directory its configure found (the
# FILEPATH and *_DIR entries of CMakeCache.txt, of CMake's own only the
# compilers and the build tool); for a script suite, the
# programs its runner's "Needs:" comment lines name. Files no package owns
# (a tool of the user's own) are listed and pass, and so do those of the
# Essential packages every Debian system has.
# Usage: suite_packages.sh SUITE BUILD_DIR      a CMake suite's configured build
#        suite_packages.sh SUITE --needs SCRIPT  a script suite's runner
#   Needs dpkg and tests/packages.sh; skips (77) where there is no dpkg.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
suite=${1:?usage: suite_packages.sh SUITE BUILD_DIR | SUITE --needs SCRIPT}
shift
if ! "$tests_dir/packages.sh" --suites | grep -Fxq -- "$suite"; then
  echo "skipped: $suite is no suite of tests/suites.tsv, so it has no row to hold"
  exit 77
fi
if ! command -v dpkg-query >/dev/null; then
  echo "skipped: no dpkg-query, so no Debian packages to hold the row to"
  exit 77
fi
work=
scratch_dir work

# What the suite uses: one absolute path a line.
if [[ ${1:-} == --needs ]]; then
  script=${2:?a script}
  [[ -r $script ]] || die "no script $script"
  sed -n 's/^# *Needs: *//p' "$script" | tr ' ,' '\n\n' | grep . | sort -u >"$work/programs"
  [[ -s $work/programs ]] || die "$script has no '# Needs:' line naming what it runs"
  missing=()
  while read -r program; do
    if [[ $program == /* ]]; then
      [[ -e $program ]] && echo "$program" && continue
    else
      command -v "$program" && continue
    fi
    missing+=("$program")
  done <"$work/programs" >"$work/used"
  if [[ ${#missing[@]} -gt 0 ]]; then
    message="$suite needs ${missing[*]}, not here: install its row ($("$tests_dir/packages.sh" "$suite" | tr '\n' ' '| sed 's/ $//'))"
    [[ ${CI:-} == true ]] && die "$message; CI=true installs every row"
    echo "skipped: $message"
    exit 77
  fi
else
  cache=${1:?a build directory}/CMakeCache.txt
  [[ -r $cache ]] || die "no $cache"
  source_dir=$(cd "$tests_dir/.." && pwd)
  # CMake's own probes for archivers, linkers and binary tools take what is
  # there and fall back to binutils; the compilers and the build tool it
  # must have.
  sed -En -e '/^CMAKE_/{/^CMAKE_(C|CXX)_COMPILER:|^CMAKE_MAKE_PROGRAM:/!d}' \
    -e 's/^[A-Za-z0-9_]+(:FILEPATH|_DIR:PATH)=(\/.*)$/\2/p' "$cache" | grep -v -e "^$source_dir/" -e "^${1%/}/" |
    sort -u >"$work/used"
  [[ -s $work/used ]] || die "$cache names no program the configure found"
fi

# The row's packages and everything installed they depend on, alternatives
# and virtual packages included: a breadth-first walk of dpkg's database.
dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\t${Essential}\n' >"$work/db" ||
  die "dpkg-query -W"
"$tests_dir/packages.sh" "$suite" | sed 's/?$//' >"$work/row" || die "tests/packages.sh $suite"
awk -F'\t' '
  FILENAME == ARGV[1] {
    if ($1 != "installed") next
    installed[$2] = 1
    # What every Debian system has, no row names.
    if ($5 == "yes") queue[++tail] = $2
    deps[$2] = $4
    n = split($3, provides, / *, */)
    for (i = 1; i <= n; i++) { sub(/ .*/, "", provides[i]); if (provides[i] != "") providers[provides[i]] = providers[provides[i]] " " $2 }
    next
  }
  { queue[++tail] = $1 }
  END {
    while (head < tail) {
      p = queue[++head]
      if (p in seen) continue
      seen[p] = 1
      if (p in providers) { m = split(providers[p], names, " "); for (i = 1; i <= m; i++) queue[++tail] = names[i] }
      if (!(p in installed)) continue
      print p
      n = split(deps[p], alternatives, / *[,|] */)
      for (i = 1; i <= n; i++) {
        d = alternatives[i]
        sub(/ .*/, "", d); sub(/:.*/, "", d)
        if (d != "") queue[++tail] = d
      }
    }
  }' "$work/db" "$work/row" | sort -u >"$work/closure"

# owner PATH: the package that installed PATH, or, for a symlink no package
# owns (/usr/bin/c++, through /etc/alternatives), the one its target's is.
owner() {
  local owner
  owner=$(dpkg-query -S "$1" 2>/dev/null | sed -n '1s/:.*//p' | sed 's/,.*//')
  if [[ -z $owner && -L $1 ]]; then
    owner=$(dpkg-query -S "$(readlink -f "$1")" 2>/dev/null | sed -n '1s/:.*//p' | sed 's/,.*//')
  fi
  echo "$owner"
}
while read -r path; do
  package=$(owner "$path")
  if [[ -z $package ]]; then
    ok "$path: no Debian package's, so no row's"
  elif grep -Fxq "$package" "$work/closure"; then
    ok "$path: $package, which the $suite row installs"
  else
    fail "$path is Debian's $package, which neither the $suite row ($(tr '\n' ' ' <"$work/row" | sed 's/ $//')) nor its dependencies install"
  fi
done <"$work/used"
finish
