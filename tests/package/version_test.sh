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
# release_state). That is the one check of the tree: a place left behind is
# one failure, naming the place and the release step that mends it.
#
# Then the check itself is shown to work on a tree of its own, made here at
# a known release (1.4.0) and never read from the source tree, so that
# whatever state the source tree is in (between releases, at one, drifted)
# these cases say the same: each way of a place drifting is planted and must
# be rejected, naming the place; the states the release steps and
# CONTRIBUTING.md's "Submitting a change" make must pass, with and without a
# git history.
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

# PLACE VERSION, one line for each place under DIR (and ZELNAME...); VERSION
# is empty where the place does not say one.
versions() {
  local dir=$1
  shift
  echo "CMakeLists.txt $(grep -Eo '^project\([A-Za-z]+ VERSION [0-9.]+' "$dir/CMakeLists.txt" | grep -Eo '[0-9.]+$')"
  echo "CHANGELOG.md $(newest_heading "$dir" | sed -En 's/^## ([0-9.]+) - .*/\1/p')"
  # Without the epoch and the Debian revision a non-native version would
  # carry; "unknown" is what dpkg-parsechangelog makes of an entry it cannot
  # read.
  echo "debian/changelog $(dpkg-parsechangelog -l "$dir/debian/changelog" -S Version 2>/dev/null | grep -vx unknown | sed -E 's/^[0-9]+://; s/-[^-]*$//')"
  echo "Android.bp $(grep -Eo 'ZELUTILS_VERSION=\\"[^\\]*' "$dir/Android.bp" | cut -d'"' -f2)"
  echo "zelname.1 $(sed -En '/^\.TH /{s/.*"libzelutils ([^"]*)".*/\1/p;q}' "$dir/tools/zelname/zelname.1")"
  [[ $# == 0 ]] || echo "zelname $("$@" --version | sed -En '1s/^zelname \(libzelutils\) //p')"
}
# The newest "## X.Y.Z - YYYY-MM-DD" heading of DIR's CHANGELOG.md: the
# newest release.
newest_heading() {
  grep -Em 1 '^## [0-9]+\.[0-9]+\.[0-9]+ - [0-9]{4}-[0-9]{2}-[0-9]{2}$' "$1/CHANGELOG.md"
}

# The release step that sets PLACE to VERSION (CONTRIBUTING.md, "Making a
# release").
mend() {
  case $1 in
  CMakeLists.txt) echo "project(ZelUtils VERSION $2 ...) (Making a release, step 3)" ;;
  CHANGELOG.md) echo "its newest heading ## $2 - DATE (Making a release, step 2)" ;;
  debian/changelog) echo "a released top entry for $2: dch -v $2 ... && dch -r \"\" (Making a release, step 5)" ;;
  Android.bp) echo "zelname's -DZELUTILS_VERSION=\\\"$2\\\" (Making a release, step 4)" ;;
  zelname.1) echo "tools/zelname/make-man.sh build/native/bin/zelname tools/zelname/zelname.1 after a build (Making a release, step 6)" ;;
  zelname) echo "a zelname built from this tree: configure and build again" ;;
  esac
}

# Succeeds when every line of the listing (PLACE VERSION) gives one version;
# otherwise one line for each place that gives none or another than most of
# the places (project(VERSION) where they split evenly), with its mend.
one_version() {
  local listing=$1 place value want status=0
  want=$(awk 'NF == 2 { n[$2]++; if (NR == 1) first = $2 }
    END { best = first; for (v in n) if (n[v] > n[best]) best = v; print best }' <<<"$listing")
  while read -r place value; do
    if [[ -z $value ]]; then
      echo "$place: no version found; want $want: $(mend "$place" "$want")"
      status=1
    elif [[ $value != "$want" ]]; then
      echo "$place: $value, where the other places say $want: $(mend "$place" "$want")"
      status=1
    fi
  done <<<"$listing"
  return $status
}
# The newest release heading's date must be the newest debian/changelog
# entry's day (UTC).
one_date() {
  local heading stamp day
  heading=$(newest_heading "$1" | sed -En 's/^## [0-9.]+ - //p')
  stamp=$(dpkg-parsechangelog -l "$1/debian/changelog" -S Date 2>/dev/null)
  [[ -z $stamp ]] || day=$(date -u -d "$stamp" +%F)
  [[ -n $heading && ${day:-} == "$heading" ]] && return
  echo "the dates differ: CHANGELOG.md's newest heading ${heading:-none}, debian/changelog's newest entry ${day:-none}:" \
    "both are the release's day in UTC, date -u +%F (Making a release, steps 2 and 5)"
  return 1
}

# release_state DIR: the state of DIR's changelogs, legal between releases
# or at one; nothing here reads a tag, since only the branch reaches a clone:
# a release is its dated CHANGELOG.md heading, and its commit the one that
# added the heading.
# - Always: debian/changelog's newest entry is a released one (UNRELEASED
#   is a release half made: dch -v without dch -r), and "## Unreleased", if
#   there, is the first heading, given once, never empty.
# - Between releases, "## Unreleased" collects what was merged since the
#   newest release (the first change after a release opens it).
# - At a release there is none: its entries became the release's section.
#   Where the git history is at hand that is checked for the release being
#   made: its heading not yet committed (the steps in progress) or added by
#   HEAD (the release commit). A heading committed before HEAD is a shipped
#   release, whose notes are never edited again, so nothing here asks that.
# A tree without its history (a tarball, a package build) is held to the
# rules both states share.
release_state() {
  local dir=$1 problems=() headings first unreleased line newest version release state=
  local gitc=(git -C "$dir")
  [[ $(dpkg-parsechangelog -l "$dir/debian/changelog" -S Distribution 2>/dev/null) != UNRELEASED ]] ||
    problems+=("debian/changelog: its newest entry, $(dpkg-parsechangelog -l "$dir/debian/changelog" -S Version 2>/dev/null), is UNRELEASED, a release half made: dch -r \"\" (Making a release, step 5)")
  headings=$(grep -nE '^## ' "$dir/CHANGELOG.md")
  first=$(head -n 1 <<<"$headings")
  unreleased=$(grep -iE '^[0-9]+:## *\[?unreleased\]?' <<<"$headings")
  if [[ -n $unreleased ]]; then
    line=${unreleased%%:*}
    (($(wc -l <<<"$unreleased") == 1)) ||
      problems+=("CHANGELOG.md: $(wc -l <<<"$unreleased") Unreleased headings, lines $(cut -d: -f1 <<<"$unreleased" | paste -sd,): keep the first, with all their entries")
    [[ ${first%%:*} == "$line" ]] ||
      problems+=("CHANGELOG.md:$line: ## Unreleased below ${first#*:}: move it, with its entries, above it: it is the first section")
    sed -n "$((line + 1)),\$p" "$dir/CHANGELOG.md" | sed '/^## /,$d' | grep '[^[:space:]]' >/dev/null ||
      problems+=("CHANGELOG.md:$line: an empty ## Unreleased: give it the change's entry, or remove it")
  fi
  newest=$(newest_heading "$dir")
  version=$(sed -En 's/^## ([0-9.]+) - .*/\1/p' <<<"$newest")
  if [[ -n $version ]] && command -v git >/dev/null &&
    [[ $("${gitc[@]}" rev-parse --show-toplevel 2>/dev/null) == "$(cd "$dir" && pwd -P)" ]] &&
    [[ $("${gitc[@]}" rev-parse --is-shallow-repository) == false ]] &&
    "${gitc[@]}" rev-parse -q --verify HEAD >/dev/null; then
    if ! "${gitc[@]}" show HEAD:CHANGELOG.md 2>/dev/null | grep "^## ${version//./\\.} - " >/dev/null; then
      state="at the release of $version, being made: its heading is not committed yet"
      [[ -z $unreleased ]] ||
        problems+=("CHANGELOG.md:$line: ## Unreleased kept above $newest, the release being made: rename it to that heading, one section with its entries (Making a release, step 2)")
    else
      # The first commit whose CHANGELOG.md holds the heading: -S lists
      # the commits that change how often it occurs, oldest last.
      release=$("${gitc[@]}" log --format=%H -S"## $version - " -- CHANGELOG.md | tail -n 1)
      if [[ $release == "$("${gitc[@]}" rev-parse HEAD)" ]]; then
        state="at the release of $version: HEAD adds its heading"
        if "${gitc[@]}" show HEAD:CHANGELOG.md | grep -iE '^## *\[?unreleased\]?' >/dev/null; then
          problems+=("CHANGELOG.md: HEAD, the commit that adds $newest, keeps an ## Unreleased: rename it to that heading, one section, and amend the commit (Making a release, step 2)")
        elif [[ -n $unreleased ]]; then
          state="between releases: HEAD releases $version, ## Unreleased opened above it"
        fi
      else
        state="released $version in ${release:0:12}"
        if [[ -n $unreleased ]]; then
          state="between releases: $state, ## Unreleased above it"
        else
          state="at a release: $state, nothing unreleased since"
        fi
      fi
    fi
  fi
  told=${state:-no git history here: the rules of both states}
  if [[ ${#problems[@]} -gt 0 ]]; then
    printf '%s\n' "${problems[@]}"
    return 1
  fi
}
# agree DIR [ZELNAME...]: every rule above, each problem once, or the state
# the tree is in.
agree() {
  local status=0 told=
  one_version "$(versions "$@")" || status=1
  one_date "$1" || status=1
  release_state "$1" || status=1
  [[ $status != 0 ]] || echo "$told"
  return $status
}

versions "$root" "${zelname[@]}"
places="CMakeLists.txt, CHANGELOG.md, debian/changelog, Android.bp, zelname.1${zelname:+ and zelname --version}"
# One line for the tree, saying what is wrong and the step that mends it.
if report=$(agree "$root" "${zelname[@]}"); then
  ok "$places give one version, and the changelogs one date and a legal state: $report"
else
  fail "$(paste -sd'|' <<<"$report" | sed 's/|/; and /g')"
fi

# The check's own cases, on a tree made here: releases 1.3.0 and 1.4.0, its
# five files as the release steps leave them.
releases=("1.3.0 2027-02-01" "1.4.0 2027-03-01")
# tree DIR N: DIR holds the tree at the release releases[N] (0 or 1).
tree() {
  local dir=$1 n=$2 version day i
  read -r version day <<<"${releases[$n]}"
  rm -rf "$dir"
  mkdir -p "$dir/debian" "$dir/tools/zelname"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(ZelUtils VERSION %s LANGUAGES CXX)\n' "$version" >"$dir/CMakeLists.txt"
  printf 'cc_binary {\n    name: "zelname",\n    cflags: ["-DZELUTILS_VERSION=\\"%s\\""],\n}\n' "$version" >"$dir/Android.bp"
  printf '.TH ZELNAME "1" "%s" "libzelutils %s" "User Commands"\n.SH NAME\nzelname\n' \
    "$(date -u -d "$day" '+%B %Y')" "$version" >"$dir/tools/zelname/zelname.1"
  {
    printf '# Changelog\n\n'
    for ((i = n; i >= 0; i--)); do
      read -r version day <<<"${releases[$i]}"
      printf '## %s - %s\n\n- What %s brought.\n\n' "$version" "$day" "$version"
    done
  } >"$dir/CHANGELOG.md"
  for ((i = n; i >= 0; i--)); do
    read -r version day <<<"${releases[$i]}"
    printf 'libzelutils (%s) unstable; urgency=medium\n\n  * What %s brought.\n\n -- A Maintainer <maintainer@example.com>  %s\n\n' \
      "$version" "$version" "$(date -u -R -d "$day 12:00 UTC")"
  done >"$dir/debian/changelog"
}
# A zelname of the release, and one of another.
printf '#!/bin/sh\necho "zelname (libzelutils) 1.4.0"\n' >"$work/zelname"
printf '#!/bin/sh\necho "zelname (libzelutils) 0.9.0"\n' >"$work/old-zelname"
chmod +x "$work/zelname" "$work/old-zelname"

# case_of VERDICT WHAT SAID DIR [ZELNAME]: agree on DIR must pass (accept)
# or fail (reject), and its output say SAID.
case_of() {
  local verdict=$1 what=$2 said=$3 status
  shift 3
  agree "$@" >"$work/out"
  status=$?
  message=$(tr '\n' ' ' <"$work/out")
  if [[ $verdict == accept ]]; then
    [[ $status == 0 && $message == *"$said"* ]]
    result "accepted: $what: $message"
  else
    [[ $status != 0 && $message == *"$said"* ]]
    result "rejected: $what: $message"
  fi
}
unreleased='0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n- A change merged since.\n\n\1/'

# VERDICT|WHAT|FILE|SED|SAID: the tree at 1.4.0 with FILE edited by the sed
# script (none: as made); agree must give VERDICT, and its output say SAID.
while IFS='|' read -r verdict what file edit said; do
  tree "$work/tree" 1
  if [[ -n $file ]]; then
    cp "$work/tree/$file" "$work/before"
    sed -i -E "$edit" "$work/tree/$file"
    if cmp -s "$work/before" "$work/tree/$file"; then
      fail "planting '$what' changed nothing in $file"
      continue
    fi
  fi
  case_of "$verdict" "$what" "$said" "$work/tree" "$work/zelname"
done <<CASES
accept|the tree as a release leaves it|||no git history here
accept|an Unreleased section opened above the newest release, as the first change after it does|CHANGELOG.md|$unreleased|no git history here
reject|project(VERSION) raised alone|CMakeLists.txt|s/^(project\([A-Za-z]+ VERSION )[0-9.]+/\19.9.9/|CMakeLists.txt: 9.9.9, where the other places say 1.4.0: project(ZelUtils VERSION 1.4.0
reject|a newer release heading above the current one|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9])/## 9.9.9 - 2027-03-01\n\n- A change.\n\n\1/|CHANGELOG.md: 9.9.9, where the other places say 1.4.0
reject|no release heading at all|CHANGELOG.md|s/^## [0-9].*/## Older/|CHANGELOG.md: no version found
reject|the newest release heading without its date|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9.]+) - .*/\1/|CHANGELOG.md: 1.3.0, where the other places say 1.4.0
reject|the newest release heading dated another day|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9.]+) - .*/\1 - 2027-03-02/|CHANGELOG.md's newest heading 2027-03-02, debian/changelog's newest entry 2027-03-01
reject|zelname's version in Android.bp left behind|Android.bp|s/(ZELUTILS_VERSION=\\\\")[^\\\\]*/\11.3.0/|Android.bp: 1.3.0, where the other places say 1.4.0: zelname's -DZELUTILS_VERSION
reject|a debian/changelog entry for another version on top|debian/changelog|1s/\(1\.4\.0\)/(9.9.9)/|debian/changelog: 9.9.9, where the other places say 1.4.0: a released top entry
reject|a debian/changelog entry dpkg cannot read|debian/changelog|1s/^([a-z0-9]+) \(/\1 /|debian/changelog: no version found
reject|the manual page made from an older zelname|tools/zelname/zelname.1|s/^(\.TH .*"libzelutils )[^"]*/\11.3.0/|zelname.1: 1.3.0, where the other places say 1.4.0: tools/zelname/make-man.sh
reject|a release with its debian/changelog entry left UNRELEASED (dch -r forgotten)|debian/changelog|1s/\) [a-z-]+;/) UNRELEASED;/|is UNRELEASED, a release half made: dch -r
reject|an Unreleased section below the newest release|CHANGELOG.md|0,/^## [0-9]/!{0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n- A change.\n\n\1/}|## Unreleased below ## 1.4.0 - 2027-03-01: move it
reject|an empty Unreleased heading left above the release|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n\1/|an empty ## Unreleased
reject|two Unreleased headings|CHANGELOG.md|0,/^## [0-9]/s/^(## [0-9])/## Unreleased\n\n- A change.\n\n## [Unreleased]\n\n- Another.\n\n\1/|2 Unreleased headings
CASES
tree "$work/tree" 1
case_of reject "a zelname that says another version" "zelname: 0.9.0, where the other places say 1.4.0" \
  "$work/tree" "$work/old-zelname"
# Android.bp left behind is one line, not one for each rule it also upsets.
tree "$work/tree" 1
sed -i 's/1\.4\.0/1.3.0/' "$work/tree/Android.bp"
agree "$work/tree" "$work/zelname" >"$work/out"
[[ $(wc -l <"$work/out") == 1 ]]
result "one place left behind is one line: $(tr '\n' ' ' <"$work/out")"

# The states told from the history, in a git repository made of the tree:
# the commits of the release steps and of the changes after them.
if command -v git >/dev/null; then
  gitc=(git -C "$work/repo" -c user.name=t -c user.email=t@example.com)
  # history: $work/repo with the release 1.3.0 committed, then 1.4.0.
  history() {
    tree "$work/repo" 0
    "${gitc[@]}" init -q && "${gitc[@]}" add -A && "${gitc[@]}" commit -qm "release: 1.3.0" || die "git in $work/repo"
    tree "$work/next" 1
    cp -r "$work/next/." "$work/repo/"
  }
  commit() { "${gitc[@]}" commit -qam "$1" || die "git commit in $work/repo"; }

  history
  case_of accept "the release steps done, not committed yet" "at the release of 1.4.0, being made" "$work/repo" "$work/zelname"
  commit "release: 1.4.0"
  case_of accept "the release commit" "at the release of 1.4.0: HEAD adds its heading" "$work/repo" "$work/zelname"
  sed -i -E "$unreleased" "$work/repo/CHANGELOG.md"
  case_of accept "the first change after the release, in the work tree" "between releases: HEAD releases 1.4.0" \
    "$work/repo" "$work/zelname"
  commit "a change"
  case_of accept "the first change after the release, committed" "between releases: released 1.4.0 in" \
    "$work/repo" "$work/zelname"
  history
  commit "release: 1.4.0"
  echo "A fix." >>"$work/repo/CMakeLists.txt"
  commit "a fix of the release"
  case_of accept "a fix after the release commit" "at a release: released 1.4.0 in" "$work/repo" "$work/zelname"

  # A new heading put under an Unreleased section left in place.
  history
  sed -i -E "$unreleased" "$work/repo/CHANGELOG.md"
  case_of reject "the release steps with ## Unreleased left above the new heading" \
    "## Unreleased kept above ## 1.4.0 - 2027-03-01, the release being made: rename it" "$work/repo" "$work/zelname"
  commit "release: 1.4.0"
  case_of reject "the release commit with ## Unreleased left above the new heading" \
    "HEAD, the commit that adds ## 1.4.0 - 2027-03-01, keeps an ## Unreleased" "$work/repo" "$work/zelname"
  # Every state here is the release of 1.4.0 or the time after it, and no
  # message asks to edit its notes once a later commit has shipped them.
  echo "A fix." >>"$work/repo/CMakeLists.txt"
  commit "a fix of the release"
  case_of accept "the same once a later commit is HEAD: 1.4.0 has shipped" "between releases: released 1.4.0 in" \
    "$work/repo" "$work/zelname"

  # A repository with no commit yet (git init over a tarball) has no
  # history to tell the states by.
  tree "$work/repo" 1
  rm -rf "$work/repo/.git"
  "${gitc[@]}" init -q || die "git init $work/repo"
  sed -i -E "$unreleased" "$work/repo/CHANGELOG.md"
  case_of accept "a repository without a commit, with an Unreleased section" "no git history here" \
    "$work/repo" "$work/zelname"
  # A shallow clone cannot say which commit added the heading: the rules
  # both states share.
  history
  commit "release: 1.4.0"
  git clone -q --depth 1 "file://$work/repo" "$work/shallow" 2>/dev/null || die "git clone --depth 1"
  case_of accept "a shallow clone" "no git history here" "$work/shallow" "$work/zelname"
  rm -rf "$work/repo/.git"
  sed -i -E "$unreleased" "$work/repo/CHANGELOG.md"
  case_of accept "a tree without its history, with an Unreleased section" "no git history here" \
    "$work/repo" "$work/zelname"
fi
finish
