#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A suite's row of tests/suites.tsv installs what the suite runs: each file
# it uses that a Debian package owns (dpkg -S, following a symlink the
# alternatives system made) belongs to a package of the row or of the build
# row, or to one those depend on, installed. What a suite uses is, for a
# CMake suite, every program and package directory its configure found (the
# FILEPATH and *_DIR entries of CMakeCache.txt, of CMake's own only the
# compilers and the build tool), and what its shell tests find on PATH at
# run time: the programs the "# Needs:" lines of each script a test of the
# suite runs name (the suite's own list of tests, its test preset's filter
# applied, as the manifest reads it), and a script without such a line
# fails; for a script suite, the programs its runner's "# Needs:" lines
# name. Files no package owns (a tool of the user's own) are listed and
# pass, and so do those of the Essential packages every Debian system has.
# Usage: suite_packages.sh SUITE BUILD_DIR      a CMake suite's configured build
#        suite_packages.sh SUITE --needs SCRIPT  a script suite's runner
#   Needs dpkg and tests/packages.sh; skips (77) where there is no dpkg.
# Needs: dpkg-query cmake ctest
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

# needs SCRIPT: what the "# Needs:" lines of SCRIPT's header (the comment
# lines it starts with) name, one a line.
needs() {
  awk 'NR > 1 && !/^#/ { exit } /^# *Needs:/ { sub(/^# *Needs: */, ""); print }' "$1" | tr ' ,' '\n\n' | grep . | sort -u
}

# What the suite uses: one absolute path a line, then a tab and, for what a
# script's "# Needs:" line names, that script.
if [[ ${1:-} == --needs ]]; then
  script=${2:?a script}
  [[ -r $script ]] || die "no script $script"
  needs "$script" >"$work/programs"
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
  # The scripts the suite's tests run: the suite's own list (its test
  # preset's, with the preset's filter, for the preset's build).
  build=$(cd "$1" && pwd)
  if [[ $build == "$source_dir/build/$suite" ]]; then list=(--preset "$suite"); else list=(--test-dir "$build"); fi
  (cd "$source_dir" && ctest "${list[@]}" -N --show-only=json-v1) >"$work/tests.json" 2>"$work/tests.err" ||
    die "ctest ${list[*]} -N: $(cat "$work/tests.err")"
  cmake -DJSON="$work/tests.json" -DOUT="$work/tests" -P "$tests_dir/machinery/ctest_lines.cmake" ||
    die "ctest_lines.cmake"
  rs=$'\x1e' us=$'\x1f'
  while IFS=$rs read -r name words _ disabled; do
    [[ $disabled == disabled ]] && continue
    IFS=$us read -r -a command <<<"$words"
    after=
    for word in "${command[@]}"; do
      # suite_packages.sh --needs SCRIPT reads another suite's runner.
      [[ $after != --needs && ($word == *.sh || $word == *.py) && -f $word ]] && printf '%s\t%s\n' "$word" "$name"
      after=$word
    done
  done <"$work/tests" | sort -t$'\t' -u -k1,1 >"$work/scripts"
  while IFS=$'\t' read -r script name; do
    shown=${script#"$source_dir"/}
    needs "$script" >"$work/programs"
    if [[ ! -s $work/programs ]]; then
      fail "$shown, which the test $name runs, says in no '# Needs:' line what it runs"
      continue
    fi
    while read -r program; do
      if [[ $program == /* ]]; then
        path=$program
        [[ -e $path ]] || path=
      else
        path=$(type -P "$program") || path=
      fi
      if [[ -n $path ]]; then
        printf '%s\t%s\n' "$path" "$shown" >>"$work/used"
      else
        ok "$program ($shown): not here, so the test that runs it skips or fails by itself"
      fi
    done <"$work/programs"
  done <"$work/scripts"
  # One line a path, with every script that names it.
  sort "$work/used" | awk -F'\t' '
    $1 != path { if (NR > 1) print line; path = $1; line = $0; next }
    $2 != "" { line = line (line ~ /\t./ ? ", " : "") $2 }
    END { if (NR > 0) print line }' >"$work/used.each"
  mv "$work/used.each" "$work/used"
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
while IFS=$'\t' read -r path script; do
  package=$(owner "$path")
  by=${script:+ (named by the # Needs: lines of $script)}
  if [[ -z $package ]]; then
    ok "$path: no Debian package's, so no row's$by"
  elif grep -Fxq "$package" "$work/closure"; then
    ok "$path: $package, which the $suite row installs$by"
  else
    fail "$path is Debian's $package, which neither the $suite row ($(tr '\n' ' ' <"$work/row" | sed 's/ $//')) nor its dependencies install$by"
  fi
done <"$work/used"
finish
