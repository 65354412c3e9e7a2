#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/platform/abi_policy.py on a project history of its own, made here in
# a scratch git repository (never the tree's map, symbols file or
# CHANGELOG.md, whose state moves with every change and release): releases
# 1.0.0, 1.1.0, ... up to the one CONTRIBUTING.md's "An enumeration" builds
# on, each a commit adding its dated CHANGELOG.md heading, and no tag.
#
# Accepted: the history as made; a new kind exactly as that section spells
# its node and symbols, with its "## Unreleased" entry; the release of it
# being made and made. Rejected, the line naming the symbol or node: the
# kind without an entry, its node named for another version than the next
# minor one, its symbols moved into the newest released node (map and
# symbols file agreeing), a symbol added to a node once a later commit has
# shipped it, a new node in a patch release, and a shallow clone; a tag
# anywhere changes none of that. Then the file-level rules on copies of the
# fixture's pair: a symbol planted in a released node, a released node
# renamed or dropped, a symbol moved between nodes, a new node named or
# chained otherwise than the policy says, one for a version already
# released, and a symbols file that disagrees with the script.
# Usage: abi_policy_selftest.sh SOURCE_DIR (needs python3 and git)
# Needs: python3 git
set -u
# shellcheck source=tests/machinery/common.sh
. "$(dirname "$0")/common.sh"
root=$1
check=$tests_dir/platform/abi_policy.py
command -v python3 >/dev/null || skip python3 "abi_policy.py is python3"
command -v git >/dev/null || skip git "the fixture history is a git repository"

# The guide's example node, on one line, and the node it inherits: the
# fixture's newest release is the one that shipped that node.
example=$(grep -Eo '`ZELUTILS_1\.[0-9]+ \{ global: .*\} ZELUTILS_1\.[0-9]+;`' "$root/CONTRIBUTING.md" | tr -d '`')
[[ -n $example ]] || die "no one-line example node (\`ZELUTILS_1.N { global: ... } ZELUTILS_1.M;\`) in CONTRIBUTING.md's \"An enumeration\""
kind_node=${example%% *}
second=${example##* }
second=${second%;}
last_minor=${second#ZELUTILS_1.}
[[ $last_minor =~ ^[0-9]+$ && $last_minor -ge 2 && ${kind_node#ZELUTILS_1.} == $((last_minor + 1)) ]] ||
  die "CONTRIBUTING.md's example node $kind_node inherits $second: not the next minor node after a 1.M, M >= 2"
second_version=1.$last_minor.0
kind_version=${kind_node#ZELUTILS_}.0
# kind_symbols NODE VERSION: the symbols file's lines of the example's
# symbols in NODE, as "An enumeration" step 8 writes them.
kind_symbols() {
  grep -Eo '"[^"]+"' <<<"$example" | sed 1d | tr -d '"' |
    while IFS= read -r symbol; do printf ' (c++)"%s@%s" %s\n' "$symbol" "$1" "$2"; done
}
[[ $(kind_symbols x x | wc -l) -ge 1 ]] || die "no symbol read from CONTRIBUTING.md's example node: $example"

repo=$work/repo
gitc=(git -C "$repo" -c user.name=t -c user.email=t@example.com)
mkdir -p "$repo/cmake" "$repo/debian"
# The fixture's files: the first node as 1.0.0 released it, the newest as
# 1.M.0 did.
first_node='ZELUTILS_1 {
  global:
    tzel_format_log_msg;
    extern "C++" {
      "ZelUtils::init()";
      "ZelUtils::getZelCmdStr(zel_cmd_enum_type)";
      "ZelUtils::cmd";
    };
  local:
    *;
};'
first_symbols='libzelutils.so.1 libzelutils1 #MINVER#
* Build-Depends-Package: libzelutils-dev
 ZELUTILS_1@ZELUTILS_1 1.0.0
 (c++)"ZelUtils::init()@ZELUTILS_1" 1.0.0
 (c++)"ZelUtils::getZelCmdStr(zel_cmd_enum_type)@ZELUTILS_1" 1.0.0
 (c++)"ZelUtils::cmd@ZELUTILS_1" 1.0.0
 tzel_format_log_msg@ZELUTILS_1 1.0.0'
map=$repo/cmake/zelutils.map symbols=$repo/debian/libzelutils1.symbols changelog=$repo/CHANGELOG.md
# heading M: release 1.M.0's CHANGELOG.md heading.
heading() { printf '## 1.%s.0 - 2026-12-%02d' "$1" $((10 + $1)); }
commit() { "${gitc[@]}" add -A && "${gitc[@]}" commit -qm "$1" || die "git commit in $repo"; }
"${gitc[@]}" init -q || die "git init $repo"
echo "$first_node" >"$map"
echo "$first_symbols" >"$symbols"
body=
for ((minor = 0; minor <= last_minor; minor++)); do
  if ((minor == last_minor)); then
    printf '\n%s {\n  global:\n    tzel_vformat_log_msg;\n} ZELUTILS_1;\n' "$second" >>"$map"
    printf ' %s@%s %s\n tzel_vformat_log_msg@%s %s\n' "$second" "$second" "$second_version" "$second" \
      "$second_version" >>"$symbols"
    printf '# Changelog\n\n## Unreleased\n\n- tzel_vformat_log_msg.\n\n%s' "$body" >"$changelog"
    commit "a change: tzel_vformat_log_msg"
  fi
  body="$(heading "$minor")"$'\n\n'"- Release 1.$minor.0."$'\n\n'"$body"
  printf '# Changelog\n\n%s' "$body" >"$changelog"
  commit "release: 1.$minor.0"
done
echo "A fix after the release." >"$repo/NOTES"
commit "a fix after the release"
newest_heading=$(heading "$last_minor")

policy() { python3 "$check" "$repo"; }
# reset: the fixture's work tree as its HEAD has it, tags dropped.
reset() {
  "${gitc[@]}" reset -q --hard "$1" && "${gitc[@]}" clean -qfd
  "${gitc[@]}" tag -l | xargs -r "${gitc[@]}" tag -d >/dev/null
}
fixture_head=$("${gitc[@]}" rev-parse HEAD)
unreleased="s/^(## 1\\.$last_minor\\.0 - )/## Unreleased\\n\\n- A new kind, bands.\\n\\n\\1/"
# kind NODE_LINE NODE VERSION: the kind's node appended to the map and its
# symbols to the symbols file, as "An enumeration" steps 4 and 8 say.
kind() {
  printf '\n%s\n' "$1" >>"$map"
  printf ' %s@%s %s\n' "$2" "$2" "$3" >>"$symbols"
  kind_symbols "$2" "$3" >>"$symbols"
}

reset "$fixture_head"
verdict accept "the fixture history, its releases read from their CHANGELOG.md headings" \
  "^ok: .* 1\\.0\\.0, 1\\.1\\.0, .*$second_version frozen\$" policy
kind "$example" "$kind_node" "$kind_version"
sed -i -E "$unreleased" "$changelog"
verdict accept "a new kind as \"An enumeration\" spells it, with its ## Unreleased entry" '^ok: ' policy
"${gitc[@]}" tag -a "v$second_version" -m release HEAD~1 && "${gitc[@]}" tag "v$kind_version"
verdict accept "the same with tags of the releases lying about" '^ok: ' policy
reset "$fixture_head"
kind "$example" "$kind_node" "$kind_version"
verdict reject "a new kind with no ## Unreleased entry" \
  "^CHANGELOG.md: no ## Unreleased section, but .* has new since $second_version: $kind_node \\(.*; open ## Unreleased above $newest_heading" policy
reset "$fixture_head"
kind "${example/#$kind_node /ZELUTILS_1.7 }" ZELUTILS_1.7 1.7.0
sed -i -E "$unreleased" "$changelog"
verdict reject "the kind's node named ZELUTILS_1.7" \
  "^node ZELUTILS_1.7 of .*: after $second_version the new node is $kind_node" policy
# The kind's symbols in the newest released node instead, the map and the
# symbols file agreeing: only the heading's commit says that node shipped.
for tags in "no tag" "a tag v$second_version on HEAD"; do
  reset "$fixture_head"
  [[ $tags == "no tag" ]] || "${gitc[@]}" tag "v$second_version"
  cpp=$(grep -Eo '"[^"]+"' <<<"$example" | sed 1d | sed 's/$/;/' | paste -sd' ')
  awk -v add="    extern \"C++\" { $cpp };" '{ print } /^ *tzel_vformat_log_msg;/ { print add }' "$map" >"$work/moved"
  mv "$work/moved" "$map"
  kind_symbols "$second" "$second_version" >>"$symbols"
  sed -i -E "$unreleased" "$changelog"
  verdict reject "the kind's symbols moved into $second, $tags" \
    "^ZelUtils::[A-Za-z]+.*: added to $second, which $second_version released without it" policy
done

# The release of the kind: the steps done, the release commit, then a
# later commit that changes its node.
reset "$fixture_head"
kind "$example" "$kind_node" "$kind_version"
sed -i -E "s/^(## 1\\.$last_minor\\.0 - )/## $kind_version - 2027-01-20\\n\\n- A new kind, bands.\\n\\n\\1/" "$changelog"
verdict accept "the release of $kind_version being made" "^ok: .*; $kind_version being made" policy
commit "release: $kind_version"
verdict accept "the release commit of $kind_version" "^ok: .*; $kind_version being made" policy
sed -i -E "/^$kind_node /s/\"; \\}/\"; \"ZelUtils::late\"; }/" "$map"
printf ' (c++)"ZelUtils::late@%s" %s\n' "$kind_node" "$kind_version" >>"$symbols"
sed -i -E "0,/^## 1/s/^(## 1)/## Unreleased\\n\\n- A late symbol.\\n\\n\\1/" "$changelog"
commit "a change after the release"
verdict reject "a symbol added to $kind_node once a later commit has shipped it" \
  "^ZelUtils::late: added to $kind_node, which $kind_version released without it" policy
reset "$fixture_head"
kind "$example" "$kind_node" "$kind_version"
sed -i -E "s/^(## 1\\.$last_minor\\.0 - )/## 1.$last_minor.1 - 2027-01-20\\n\\n- A new kind, bands.\\n\\n\\1/" "$changelog"
verdict reject "a new node in the patch release 1.$last_minor.1" \
  "^node $kind_node: new in the release being made, 1.$last_minor.1, which it makes $kind_version" policy
reset "$fixture_head"
git clone -q --depth 1 "file://$repo" "$work/shallow" 2>/dev/null || die "git clone --depth 1 of $repo"
verdict reject "a shallow clone" 'a shallow clone: .*git fetch --unshallow' python3 "$check" "$work/shallow"

# The file-level rules, on copies of the fixture's pair as HEAD has it.
reset "$fixture_head"
cp "$map" "$work/fixture.map"
cp "$symbols" "$work/fixture.symbols"
map=$work/fixture.map symbols=$work/fixture.symbols
# first.map: the script with its first node alone, as 1.0.0 and 1.1.0
# released it.
echo "$first_node" >"$work/first.map"
second_symbol=tzel_vformat_log_msg

# fixture NAME MAP_SED SYMBOLS_SED: $work/NAME.map and $work/NAME.symbols,
# the fixture's with the sed scripts applied (each must change something).
fixture() {
  sed -E "$2" "$map" >"$work/$1.map"
  sed -E "$3" "$symbols" >"$work/$1.symbols"
  if [[ -n $2 ]] && cmp -s "$map" "$work/$1.map"; then die "fixture $1: the map's edit changed nothing"; fi
  if [[ -n $3 ]] && cmp -s "$symbols" "$work/$1.symbols"; then die "fixture $1: the symbols' edit changed nothing"; fi
}
files() {
  local name=$1
  shift
  python3 "$check" --map "$work/$name.map" --symbols "$work/$name.symbols" "$@"
}
old=(--released 1.0.0="$work/first.map" --released 1.1.0="$work/first.map")
all=("${old[@]}" --released "$second_version=$map")
next=$kind_node

fixture tree '' ''
verdict accept "the fixture's script and symbols file, its newest node not yet released" '^ok: ' files tree "${old[@]}"
verdict accept "the same once its newest node is released" '^ok: ' files tree "${all[@]}"
fixture next_minor "\$a $next {\n  global:\n    tzel_next_minor;\n} $second;" \
  "\$a\\ $next@$next ${next#ZELUTILS_}.0\n tzel_next_minor@$next ${next#ZELUTILS_}.0"
verdict accept "a new node for the next minor version" '^ok: ' files next_minor "${all[@]}"
verdict reject "the same with no ## Unreleased section" "^CHANGELOG.md: no ## Unreleased section, but .*: $next \\(tzel_next_minor\\)" \
  files next_minor "${all[@]}" --no-unreleased
verdict accept "the same as the release being made" '^ok: ' files next_minor "${all[@]}" --no-unreleased --making "$kind_version"

fixture planted 's/^( *)tzel_format_log_msg;/&\n\1tzel_planted;/' '$a\ tzel_planted@ZELUTILS_1 1.0.0'
verdict reject "a symbol planted in ZELUTILS_1, which 1.0.0 released" \
  '^tzel_planted: added to ZELUTILS_1, which 1.0.0 released without it' files planted "${old[@]}"
fixture planted_new "s/^( *)$second_symbol;/&\n\1tzel_planted;/" "\$a\\ tzel_planted@$second $second_version"
verdict reject "a symbol planted in $second once it is released" \
  "^tzel_planted: added to $second, which $second_version released without it" files planted_new "${all[@]}"
verdict accept "the same before $second_version is released" '^ok: ' files planted_new "${old[@]}"
fixture renamed "s/$second\b/ZELUTILS_1.9/g" "s/$second\b/ZELUTILS_1.9/g; s/ $second_version\$/ 1.9.0/"
verdict reject "a released node renamed" "^node $second: released in $second_version, missing" files renamed "${all[@]}"
fixture misnamed "s/$second\b/ZELUTILS_1_NEW/g" "s/$second\b/ZELUTILS_1_NEW/g"
verdict reject "a new node misnamed" '^node ZELUTILS_1_NEW of .*not ZELUTILS_MAJOR or ZELUTILS_MAJOR.MINOR' \
  files misnamed "${old[@]}"
fixture skipped "s/$second\b/ZELUTILS_1.7/g" "s/$second\b/ZELUTILS_1.7/g; s/ $second_version\$/ 1.7.0/"
verdict reject "a new node past the next minor version" '^node ZELUTILS_1.7 of .*: after 1.1.0 the new node is ZELUTILS_1.2' \
  files skipped "${old[@]}"
fixture dropped "/^$second \\{/,/^\\}/d" "/@$second\\b/d"
verdict reject "a released node dropped" "^node $second: released in $second_version, missing" \
  files dropped "${all[@]}"
fixture moved "s/^( *)tzel_format_log_msg;//; s/^( *)$second_symbol;/&\n\1tzel_format_log_msg;/" \
  "s/^ tzel_format_log_msg@ZELUTILS_1 1.0.0/ tzel_format_log_msg@$second $second_version/"
verdict reject "a symbol moved from ZELUTILS_1 to $second" \
  "^tzel_format_log_msg: moved from ZELUTILS_1, as 1.0.0 released it, to $second" files moved "${old[@]}"
fixture orphan "s/\\} ZELUTILS_1;/};/" ''
verdict reject "a new node that inherits nothing" "^node $second of .*inherits nothing, not ZELUTILS_1" \
  files orphan "${old[@]}"
fixture released_minor "s/$second\b/ZELUTILS_1.1/g" "s/$second\b/ZELUTILS_1.1/g; s/ $second_version\$/ 1.1.0/"
verdict reject "a node for 1.1.0, released without it" '^node ZELUTILS_1.1: for 1.1.0, but 1.1.0 is released' \
  files released_minor "${old[@]}"
fixture unlisted '' "/^ $second_symbol@/d"
verdict reject "a symbol of the script missing from the symbols file" \
  "^$second_symbol: in $second of .*, not in .*symbols" files unlisted "${old[@]}"
fixture misdated '' "s/^( $second_symbol@$second) .*/\\1 1.1.0/"
verdict reject "a new symbol dated by another version than its node's" \
  "^$second_symbol: .* gives it 1.1.0, but its node $second is $second_version's" files misdated "${old[@]}"
verdict reject "the files disagree: the fixture's symbols file, the script of a moved symbol" \
  '^tzel_format_log_msg: in ZELUTILS_1\.[0-9]+ of moved.map, in ZELUTILS_1 of ' \
  python3 "$check" --map "$work/moved.map" --symbols "$symbols" "${old[@]}"
finish
