#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# tests/platform/abi_policy.py on a project tree of its own, made here
# (never the tree's map, symbols file, records or CHANGELOG.md, whose state
# moves with every change and release): releases 1.0.0, 1.1.0, ... up to the
# one CONTRIBUTING.md's "An enumeration" builds on, each a dated CHANGELOG.md
# heading and its record abi/released/X.Y.Z.map written by the checker's
# --record, as the release step writes it; no git history and no tag.
#
# Accepted: the tree as made; a new kind exactly as that section spells its
# node and symbols, with its "## Unreleased" entry; the release of it being
# made and recorded. Rejected, the line naming the symbol, node or record:
# the kind without an entry (one line for the whole change), the header,
# src/kinds.h or the version script changed alone with no entry, the kind's
# node named for another version than the next minor one, its symbols moved
# into the newest released node (map and symbols file agreeing), a symbol
# added to the kind's node once recorded, a new node in a patch release, a
# record edited (an older one, by the next one's hash; a version script
# against its own hash), dropped, garbled or for a release CHANGELOG.md
# lacks. In a git repository of the tree: a newest record edited with its
# hashes made to agree, against the commit that added it, and a release
# shipped without its record; tags change no verdict, and a shallow clone
# and a tarball unpacked inside another repository pass. Then the file-level
# rules on copies of the fixture's pair: a symbol planted in a released
# node, a released node renamed or dropped, a symbol moved between nodes, a
# new node named or chained otherwise than the policy says, one for a
# version already released, and a symbols file that disagrees with the
# script.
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

tree=$work/tree
mkdir -p "$tree/cmake" "$tree/debian" "$tree/include/zelutils" "$tree/src"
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
# heading M: release 1.M.0's CHANGELOG.md heading.
heading() { printf '## 1.%s.0 - 2026-12-%02d' "$1" $((10 + $1)); }
record() { python3 "$check" --record "$1" "$2" >/dev/null || die "abi_policy.py --record $1 $2"; }
echo "$first_node" >"$tree/cmake/zelutils.map"
echo "$first_symbols" >"$tree/debian/libzelutils1.symbols"
printf '// The fixture'"'"'s header.\nint zel_format;\n' >"$tree/include/zelutils/ZelUtils.h"
printf 'X(cmd, zel_cmd_enum_type, getZelCmdStr, cmd)\n' >"$tree/src/kinds.h"
body=
for ((minor = 0; minor <= last_minor; minor++)); do
  if ((minor == last_minor)); then
    printf '\n%s {\n  global:\n    tzel_vformat_log_msg;\n} ZELUTILS_1;\n' "$second" >>"$tree/cmake/zelutils.map"
    printf ' %s@%s %s\n tzel_vformat_log_msg@%s %s\n' "$second" "$second" "$second_version" "$second" \
      "$second_version" >>"$tree/debian/libzelutils1.symbols"
    echo 'int zel_vformat;' >>"$tree/include/zelutils/ZelUtils.h"
  fi
  body="$(heading "$minor")"$'\n\n'"- Release 1.$minor.0."$'\n\n'"$body"
  printf '# Changelog\n\n%s' "$body" >"$tree/CHANGELOG.md"
  record "$tree" "1.$minor.0"
done
newest_heading=$(heading "$last_minor")
newest_record=abi/released/$second_version.map

# case: $c, a fresh copy of the fixture tree, and its files' names.
c=$work/case
case_tree() {
  rm -rf "$c" && cp -r "$tree" "$c" || die "copy of $tree"
  map=$c/cmake/zelutils.map symbols=$c/debian/libzelutils1.symbols changelog=$c/CHANGELOG.md
}
policy() { python3 "$check" "${1:-$c}"; }
# alone: policy, which must say what is wrong in one line: more than one
# passes, so that a reject fails.
alone() {
  local out status
  out=$(policy "$@")
  status=$?
  printf '%s\n' "$out"
  if (($(grep -c . <<<"$out") > 1)); then
    echo "abi_policy_selftest: more than one line for one fault"
    return 0
  fi
  return $status
}
unreleased() { sed -i -E "s/^(## 1\\.$last_minor\\.0 - )/## Unreleased\\n\\n- A new kind, bands.\\n\\n\\1/" "$changelog"; }
# kind NODE_LINE NODE VERSION: the kind's node appended to the map and its
# symbols to the symbols file, as "An enumeration" steps 4 and 8 say, and
# the kind in the header and src/kinds.h (steps 1 and 2).
kind() {
  printf '\n%s\n' "$1" >>"$map"
  printf ' %s@%s %s\n' "$2" "$2" "$3" >>"$symbols"
  kind_symbols "$2" "$3" >>"$symbols"
  echo 'enum zel_band_type { ZEL_BAND_ONE = 1 };' >>"$c/include/zelutils/ZelUtils.h"
  echo 'X(band, zel_band_type, getZelBandStr, band)' >>"$c/src/kinds.h"
}

case_tree
verdict accept "the fixture tree, its releases read from their records" \
  "^ok: .* 1\\.0\\.0, 1\\.1\\.0, .*$second_version frozen by abi/released\$" policy
kind "$example" "$kind_node" "$kind_version"
unreleased
verdict accept "a new kind as \"An enumeration\" spells it, with its ## Unreleased entry" '^ok: ' policy
case_tree
kind "$example" "$kind_node" "$kind_version"
verdict reject "a new kind with no ## Unreleased entry, in one line" \
  "^CHANGELOG.md: no ## Unreleased section, but include/zelutils/ZelUtils.h, src/kinds.h, cmake/zelutils.map changed since $second_version \\($newest_record\\): open ## Unreleased above $newest_heading" alone
for changed in include/zelutils/ZelUtils.h src/kinds.h cmake/zelutils.map; do
  case_tree
  echo '/* A comment. */' >>"$c/$changed"
  verdict reject "$changed changed alone, with no ## Unreleased entry" \
    "^CHANGELOG.md: no ## Unreleased section, but $changed changed since $second_version " alone
  unreleased
  verdict accept "the same with its ## Unreleased entry" '^ok: ' policy
done
case_tree
kind "${example/#$kind_node /ZELUTILS_1.7 }" ZELUTILS_1.7 1.7.0
unreleased
verdict reject "the kind's node named ZELUTILS_1.7" \
  "^node ZELUTILS_1.7 of .*: after $second_version the new node is $kind_node" policy
# The kind's symbols in the newest released node instead, the map and the
# symbols file agreeing: only the record says that node shipped without them.
case_tree
cpp=$(grep -Eo '"[^"]+"' <<<"$example" | sed 1d | sed 's/$/;/' | paste -sd' ')
awk -v add="    extern \"C++\" { $cpp };" '{ print } /^ *tzel_vformat_log_msg;/ { print add }' "$map" >"$work/moved"
mv "$work/moved" "$map"
kind_symbols "$second" "$second_version" >>"$symbols"
unreleased
verdict reject "the kind's symbols moved into $second" \
  "^ZelUtils::[A-Za-z]+.*: added to $second, which $second_version released without it" policy

# The release of the kind: the steps done and its record written, then a
# later change to its node.
case_tree
kind "$example" "$kind_node" "$kind_version"
sed -i -E "s/^(## 1\\.$last_minor\\.0 - )/## $kind_version - 2027-01-20\\n\\n- A new kind, bands.\\n\\n\\1/" "$changelog"
verdict accept "the release of $kind_version being made" "^ok: .*; $kind_version being made" policy
record "$c" "$kind_version"
verdict accept "the release of $kind_version recorded" "^ok: .*, $kind_version frozen by abi/released\$" policy
sed -i -E "/^$kind_node /s/\"; \\}/\"; \"ZelUtils::late\"; }/" "$map"
printf ' (c++)"ZelUtils::late@%s" %s\n' "$kind_node" "$kind_version" >>"$symbols"
sed -i -E "0,/^## 1/s/^(## 1)/## Unreleased\\n\\n- A late symbol.\\n\\n\\1/" "$changelog"
verdict reject "a symbol added to $kind_node once its release is recorded" \
  "^ZelUtils::late: added to $kind_node, which $kind_version released without it" policy
verdict reject "--record over a record" "exists, and a released record is never rewritten" \
  python3 "$check" --record "$c" "$kind_version"
verdict reject "--record of a version older than the newest record" "1.2.0 already recorded|$kind_version already recorded" \
  python3 "$check" --record "$c" "1.$last_minor.1"
case_tree
kind "$example" "$kind_node" "$kind_version"
sed -i -E "s/^(## 1\\.$last_minor\\.0 - )/## 1.$last_minor.1 - 2027-01-20\\n\\n- A new kind, bands.\\n\\n\\1/" "$changelog"
verdict reject "a new node in the patch release 1.$last_minor.1" \
  "^node $kind_node: new in the release being made, 1.$last_minor.1, which it makes $kind_version" policy

# The records themselves. edit_record FILE SED: the record with its
# version script edited and its own sha256 line made to agree, as a
# careful hand would.
edit_record() {
  local file=$c/$1 sum
  sed -i -E "$2" "$file"
  sum=$(sed '1,/^\*\/$/d' "$file" | sha256sum | cut -d' ' -f1)
  sed -i -E "s|^(   sha256 cmake/zelutils.map ).*|\\1$sum|" "$file"
}
case_tree
edit_record abi/released/1.0.0.map 's/^( *)tzel_format_log_msg;/&\n\1tzel_planted;/'
sed -i -E 's/^( *)tzel_format_log_msg;/&\n\1tzel_planted;/' "$map"
echo ' tzel_planted@ZELUTILS_1 1.0.0' >>"$symbols"
verdict reject "1.0.0's record edited with the map and symbols file, its own hash agreeing" \
  "^abi/released/1.0.0.map: edited after its release \\(1.1.0's record gives it" policy
case_tree
edit_record abi/released/1.0.0.map '$a /* A note added later. */'
verdict reject "1.0.0's record given a comment, its own hash agreeing, in one line" \
  "^abi/released/1.0.0.map: edited after its release \\(1.1.0's record gives it" alone
case_tree
sed -i -E 's/^( *)tzel_vformat_log_msg;/&\n\1tzel_planted;/' "$c/$newest_record"
verdict reject "the newest record's version script edited" \
  "^$newest_record: its version script is not the one it records" alone
case_tree
rm "$c/abi/released/1.1.0.map"
verdict reject "a record dropped" "^CHANGELOG.md: 1.1.0 has no record abi/released/1.1.0.map" policy
case_tree
echo 'ZELUTILS_1 { global: *; };' >"$c/abi/released/1.9.0.map"
verdict reject "a file under abi/released that is no record" "^abi/released/1.9.0.map: not a record of release 1.9.0" policy
case_tree
kind "$example" "$kind_node" "$kind_version"
unreleased
record "$c" "$kind_version"
verdict reject "a record of a release CHANGELOG.md has no heading for" \
  "^abi/released/$kind_version.map: records $kind_version, but CHANGELOG.md has no heading" policy

# In a git repository of the tree: the records against the commits that
# added them.
repo=$work/repo
gitc=(git -C "$repo" -c user.name=t -c user.email=t@example.com)
commit() { "${gitc[@]}" add -A && "${gitc[@]}" commit -qm "$1" || die "git commit in $repo"; }
rm -rf "$repo" && cp -r "$tree" "$repo" && "${gitc[@]}" init -q && commit "releases up to $second_version" ||
  die "git repository of $tree"
echo "A fix after the release." >"$repo/NOTES"
commit "a fix after the release"
fixture_head=$("${gitc[@]}" rev-parse HEAD)
"${gitc[@]}" tag -a "v$kind_version" -m "a tag lying" HEAD && "${gitc[@]}" tag "v1.0.0" HEAD
verdict accept "a clone of the tree, tags lying about" "^ok: .*$second_version frozen by abi/released\$" policy "$repo"
c=$repo map=$repo/cmake/zelutils.map symbols=$repo/debian/libzelutils1.symbols changelog=$repo/CHANGELOG.md
edit_record "$newest_record" "s/^( *)tzel_vformat_log_msg;/&\\n\\1tzel_planted;/"
sed -i -E 's/^( *)tzel_vformat_log_msg;/&\n\1tzel_planted;/' "$map"
echo " tzel_planted@$second $second_version" >>"$symbols"
verdict reject "the newest record edited, its hash, the map and the symbols file agreeing, not committed" \
  "^$newest_record: edited since [0-9a-f]+, the commit that added it; .*git checkout" alone "$repo"
commit "the planted symbol"
verdict reject "the same committed" "^$newest_record: edited since [0-9a-f]+, the commit that added it" policy "$repo"
"${gitc[@]}" reset -q --hard "$fixture_head"
kind "$example" "$kind_node" "$kind_version"
sed -i -E "s/^(## 1\\.$last_minor\\.0 - )/## $kind_version - 2027-01-20\\n\\n- A new kind, bands.\\n\\n\\1/" "$changelog"
commit "release: $kind_version, its record forgotten"
verdict accept "the release commit without its record: the release still being made" \
  "^ok: .*; $kind_version being made" policy "$repo"
echo "Later." >>"$repo/NOTES"
commit "a change after the release"
verdict reject "a release shipped without its record" \
  "^CHANGELOG.md: $kind_version shipped in [0-9a-f]+ without its record abi/released/$kind_version.map" policy "$repo"
"${gitc[@]}" reset -q --hard "$fixture_head"
kind "$example" "$kind_node" "$kind_version"
sed -i -E "s/^(## 1\\.$last_minor\\.0 - )/## $kind_version - 2027-01-20\\n\\n- A new kind, bands.\\n\\n\\1/" "$changelog"
record "$repo" "$kind_version"
commit "release: $kind_version"
verdict accept "the release commit with its record" "^ok: .*, $kind_version frozen by abi/released\$" policy "$repo"
echo '/* A fix. */' >>"$repo/include/zelutils/ZelUtils.h"
verdict reject "a fix to the header amended into the release, its record not written again" \
  "^CHANGELOG.md: no ## Unreleased section, but include/zelutils/ZelUtils.h changed since $kind_version .*: $kind_version is being released: remove abi/released/$kind_version.map and record it again" \
  alone "$repo"
"${gitc[@]}" reset -q --hard "$fixture_head"
git clone -q --depth 1 "file://$repo" "$work/shallow" 2>/dev/null || die "git clone --depth 1 of $repo"
verdict accept "a shallow clone" "^ok: .*$second_version frozen by abi/released\$" policy "$work/shallow"
mkdir "$repo/unpacked" && "${gitc[@]}" archive HEAD | tar -x -C "$repo/unpacked" || die "git archive of $repo"
verdict accept "a tarball unpacked inside another repository" "^ok: .*$second_version frozen by abi/released\$" \
  policy "$repo/unpacked"

# The file-level rules, on copies of the fixture's pair.
cp "$tree/cmake/zelutils.map" "$work/fixture.map"
cp "$tree/debian/libzelutils1.symbols" "$work/fixture.symbols"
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
