#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The release's version is project(VERSION) in CMakeLists.txt; the newest
# "## X.Y.Z - DATE" heading of CHANGELOG.md, the newest entry of
# debian/changelog (as dpkg-parsechangelog reads it, without an epoch or a
# Debian revision), zelname's version in Android.bp, the built zelname's
# --version and the manual page's header must say the same, and the
# CHANGELOG.md heading's date must be the debian/changelog entry's; the
# changelogs must be in a state legal between releases or at one (see
# release_state: no UNRELEASED entry, an "## Unreleased" section only
# between releases). Then each way of one of them drifting is planted in a
# copy of the files (or in a stand-in zelname, or a git history made for the
# copy) and must be rejected, naming the place; the legal states must pass.
# Usage: version_test.sh SOURCE_DIR [EMULATOR...] [ZELNAME]
#   Without ZELNAME (a build without the tool) its --version is not checked.
# Needs: git dpkg-parsechangelog
set -uo pipefail
root=$1
shift
zelname=("$@")
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work
command -v dpkg-parsechangelog >/dev/null ||
  skip dpkg-dev "dpkg-parsechangelog not found: debian/changelog cannot be read as dpkg reads it"
files=(CMakeLists.txt CHANGELOG.md Android.bp debian/changelog tools/zelname/zelname.1)

# PLACE VERSION, one line for each place under DIR (and ZELNAME...); VERSION
# is empty where the place does not say one.
versions() {
  local dir=$1
  shift
  echo "CMakeLists.txt $(grep -Eo '^project\([A-Za-z]+ VERSION [0-9.]+' "$dir/CMakeLists.txt" | grep -Eo '[0-9.]+$')"
  echo "CHANGELOG.md $(sed -En 's/^## ([0-9]+\.[0-9]+\.[0-9]+) - [0-9]{4}-[0-9]{2}-[0-9]{2}$/\1/p' "$dir/CHANGELOG.md" | head -n 1)"
  # Without the epoch and the Debian revision a non-native version would
  # carry; "unknown" is what dpkg-parsechangelog makes of an entry it cannot
  # read.
  echo "debian/changelog $(dpkg-parsechangelog -l "$dir/debian/changelog" -S Version 2>/dev/null | grep -vx unknown | sed -E 's/^[0-9]+://; s/-[^-]*$//')"
  echo "Android.bp $(grep -Eo 'ZELUTILS_VERSION=\\"[^\\]*' "$dir/Android.bp" | cut -d'"' -f2)"
  echo "zelname.1 $(sed -En '/^\.TH /{s/.*"libzelutils ([^"]*)".*/\1/p;q}' "$dir/tools/zelname/zelname.1")"
  [[ $# == 0 ]] || echo "zelname $("$@" --version | sed -En '1s/^zelname \(libzelutils\) //p')"
}

# The date of the newest release heading of CHANGELOG.md, and the day
# (UTC) of debian/changelog's newest entry.
dates() {
  echo "CHANGELOG.md $(sed -En 's/^## [0-9]+\.[0-9]+\.[0-9]+ - ([0-9-]+)$/\1/p' "$1/CHANGELOG.md" | head -n 1)"
  local stamp
  stamp=$(dpkg-parsechangelog -l "$1/debian/changelog" -S Date 2>/dev/null)
  echo "debian/changelog $([[ -z $stamp ]] || date -u -d "$stamp" +%F)"
}

# Succeeds when every line of the listing (PLACE VALUE) gives one value;
# otherwise says which place gives none, or every place's value.
one_value() {
  local listing=$1 what=$2 place value listed=() missing=0
  while read -r place value; do
    [[ -n $value ]] || { echo "$place: no $what found"; missing=1; }
    listed+=("$place ${value:-none}")
  done <<<"$listing"
  [[ $missing == 0 && $(cut -d' ' -f2 <<<"$listing" | sort -u | wc -l) == 1 ]] && return
  local IFS=,
  echo "the ${what}s differ:${listed[*]/#/ }"
  return 1
}
# release_state DIR: the state of DIR's changelogs, legal between releases
# or at one. debian/changelog's newest entry is always a released one: an
# UNRELEASED one is a release half made (dch -v without dch -r). Between
# releases, CHANGELOG.md's "## Unreleased" collects what has been merged
# since the newest release: the first heading, given once, never empty (the
# first change after a release opens it). At a release there is none: its
# entries are the release's section now. DIR is at a release when it is the
# top of a git work tree with its history and project(VERSION) has no tag
# vX.Y.Z yet, or that tag is HEAD; a tree without that history (a tarball,
# a package build) is held to the rules both states share.
release_state() {
  local dir=$1 problems=() headings first unreleased line version tag state
  [[ $(dpkg-parsechangelog -l "$dir/debian/changelog" -S Distribution 2>/dev/null) != UNRELEASED ]] ||
    problems+=("debian/changelog: the newest entry is UNRELEASED, a release half made (dch -r)")
  headings=$(grep -nE '^## ' "$dir/CHANGELOG.md")
  first=$(head -n 1 <<<"$headings")
  unreleased=$(grep -iE '^[0-9]+:## *\[?unreleased\]?' <<<"$headings")
  if [[ -n $unreleased ]]; then
    line=${unreleased%%:*}
    (($(wc -l <<<"$unreleased") == 1)) ||
      problems+=("CHANGELOG.md: $(wc -l <<<"$unreleased") Unreleased headings, lines $(cut -d: -f1 <<<"$unreleased" | paste -sd,): keep one")
    [[ ${first%%:*} == "$line" ]] ||
      problems+=("CHANGELOG.md:$line: ## Unreleased below ${first#*:}: it is the first section")
    sed -n "$((line + 1)),\$p" "$dir/CHANGELOG.md" | sed '/^## /,$d' | grep -q '[^[:space:]]' ||
      problems+=("CHANGELOG.md:$line: an empty ## Unreleased: the first change after a release opens it")
  fi
  version=$(grep -Eo '^project\([A-Za-z]+ VERSION [0-9.]+' "$dir/CMakeLists.txt" | grep -Eo '[0-9.]+$')
  state="no git history here: the rules of both states"
  if command -v git >/dev/null && [[ $(git -C "$dir" rev-parse --show-toplevel 2>/dev/null) == "$(cd "$dir" && pwd -P)" ]] &&
    [[ $(git -C "$dir" rev-parse --is-shallow-repository) == false ]]; then
    tag=$(git -C "$dir" rev-parse -q --verify "refs/tags/v$version^{commit}")
    if [[ -n $tag && $tag != "$(git -C "$dir" rev-parse HEAD)" ]]; then
      state="between releases: v$version is an earlier commit"
    else
      state="at the release of $version: no tag v$version yet"
      [[ -z $tag ]] || state="at the release of $version: HEAD is v$version"
      [[ -z $unreleased ]] ||
        problems+=("CHANGELOG.md:$line: ## Unreleased at the release of $version (${state#*: }): its entries go in the $version section")
    fi
  fi
  if [[ ${#problems[@]} -gt 0 ]]; then
    printf '%s\n' "${problems[@]}"
    return 1
  fi
  echo "$state"
}
agree() {
  one_value "$(versions "$@")" version && one_value "$(dates "$1")" date && release_state "$1"
}

versions "$root" "${zelname[@]}"
dates "$root"
places="CMakeLists.txt, CHANGELOG.md, debian/changelog, Android.bp, zelname.1${zelname:+ and zelname --version}"
run_check "$places give one version, and the changelogs one date" agree "$root" "${zelname[@]}"
want=$(versions "$root" | sed -n 's/^CMakeLists.txt //p')

# copy: the files into $work/copy, to be planted in.
copy() {
  rm -rf "$work/copy"
  for each in "${files[@]}"; do
    mkdir -p "$work/copy/$(dirname "$each")"
    cp "$root/$each" "$work/copy/$each"
  done
}
# rejected WHAT SAID COMMAND...: COMMAND (agree on a planted copy) must fail
# and say SAID.
rejected() {
  local what=$1 said=$2
  shift 2
  if "$@" >"$work/out"; then
    fail "not rejected: $what"
  else
    message=$(tr '\n' ' ' <"$work/out")
    [[ $message == *"$said"* ]]
    result "rejected: $what: $message"
  fi
}

# WHAT|FILE|SED|SAID: FILE edited by the sed script so that it drifts; agree
# must fail, and its message say SAID.
while IFS='|' read -r what file edit said; do
  copy
  sed -i -E "$edit" "$work/copy/$file"
  if cmp -s "$root/$file" "$work/copy/$file"; then
    fail "planting '$what' changed nothing in $file"
  else
    rejected "$what" "$said" agree "$work/copy"
  fi
done <<CASES
project(VERSION) raised alone|CMakeLists.txt|s/^(project\([A-Za-z]+ VERSION )[0-9.]+/\19.9.9/|CMakeLists.txt 9.9.9
a newer release heading above the current one|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9])/## 9.9.9 - 2027-01-01\n\n\1/|CHANGELOG.md 9.9.9
no release heading at all|CHANGELOG.md|s/^## [0-9].*/## Older/|CHANGELOG.md: no version found
the newest release heading without its date|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9.]+) - .*/\1/|CHANGELOG.md
the newest release heading dated another day|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9.]+) - .*/\1 - 2027-01-01/|CHANGELOG.md 2027-01-01
zelname's version in Android.bp left behind|Android.bp|s/(ZELUTILS_VERSION=\\\\")[^\\\\]*/\10.9.0/|Android.bp 0.9.0
a debian/changelog entry for another version on top|debian/changelog|1s/\(${want//./\\.}\)/(9.9.9)/|debian/changelog 9.9.9
a debian/changelog entry dpkg cannot read|debian/changelog|1s/^([a-z0-9]+) \(/\1 /|debian/changelog: no version found
the manual page made from an older zelname|tools/zelname/zelname.1|s/^(\.TH .*"libzelutils )[^"]*/\10.9.0/|zelname.1 0.9.0
a release with its debian/changelog entry left UNRELEASED|debian/changelog|1s/\) [a-z-]+;/) UNRELEASED;/|the newest entry is UNRELEASED
an Unreleased section below the newest release|CHANGELOG.md|0,/^## [0-9]/!{0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n- A change.\n\n\1/}|## Unreleased below ## ${want}
an empty Unreleased heading left above the release|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n\1/|an empty ## Unreleased
two Unreleased headings|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n- A change.\n\n## [Unreleased]\n\n- Another.\n\n\1/|2 Unreleased headings
CASES

# Between releases and at one, told from the history: the copy made a git
# repository whose HEAD is, or is not, the release's tag. An Unreleased
# section with an entry is legal only between releases.
if command -v git >/dev/null; then
  # state_case WHAT VERDICT SAID TAG: the copy committed, with an Unreleased
  # section if SAID mentions one, tagged v$want at HEAD (TAG "head"), at
  # the commit before (TAG "before") or not at all ("none").
  state_case() {
    local what=$1 verdict=$2 said=$3 tag=$4 gitc=(git -C "$work/copy" -c user.name=t -c user.email=t@example.com)
    copy
    "${gitc[@]}" init -q && "${gitc[@]}" add -A && "${gitc[@]}" commit -qm release || die "git in $work/copy"
    [[ $tag != before ]] || "${gitc[@]}" tag -a "v$want" -m release
    sed -i -E '0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n- A change merged since.\n\n\1/' "$work/copy/CHANGELOG.md"
    "${gitc[@]}" commit -qam "a change"
    [[ $tag != head ]] || "${gitc[@]}" tag -a "v$want" -m release
    if [[ $verdict == accept ]]; then
      if agree "$work/copy" >"$work/out"; then
        message=$(tr '\n' ' ' <"$work/out")
        [[ $message == *"$said"* ]]
        result "accepted: $what: $message"
      else
        fail "not accepted: $what: $(tr '\n' ' ' <"$work/out")"
      fi
    else
      rejected "$what" "$said" agree "$work/copy"
    fi
  }
  state_case "an Unreleased section between releases" accept "between releases" before
  state_case "an Unreleased section at a release not yet tagged" reject "## Unreleased at the release of $want (no tag v$want yet)" none
  state_case "an Unreleased section on the release's tag" reject "## Unreleased at the release of $want (HEAD is v$want)" head
  rm -rf "$work/copy/.git"
  run_check "a copy without git history: a non-empty Unreleased section passes" agree "$work/copy"
fi

if [[ ${#zelname[@]} -gt 0 ]]; then
  # A zelname of another release: a stand-in that says so.
  copy
  printf '#!/bin/sh\necho "zelname (libzelutils) 0.9.0"\n' >"$work/zelname"
  chmod +x "$work/zelname"
  rejected "a zelname that says another version" "zelname 0.9.0" agree "$work/copy" "$work/zelname"
fi
finish
