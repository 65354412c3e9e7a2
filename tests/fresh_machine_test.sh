#!/usr/bin/env bash
# The README's Quick start on a bare Debian 12: a minbase root made by
# mmdebstrap from this machine's apt sources, with git and nothing else added.
# Inside it the repository is cloned with that git, the two commands are taken
# from the clone's README.md (so the check and the text cannot drift) and run
# as written, as root: the first must print every row of the transcription, the second a passing
# summary. The second runs the suites in ZELUTILS_FRESH_SUITES (default:
# native minimal), never this one. The root is thrown away afterwards.
# Tests what is committed: the clone takes HEAD, not the work tree.
# Usage: tests/fresh_machine_test.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
work=${1:-$repo/build/fresh-machine}
suites=${ZELUTILS_FRESH_SUITES:-native minimal}
[[ " $suites " != *" fresh-machine "* ]] || { echo "FAIL: fresh-machine cannot run itself"; exit 1; }

rm -rf "$work"
mkdir -p "$work/tmp"
git clone -q --bare "$repo" "$work/origin.git"

# Runs inside the root, where the clone is /root/libzelutils.
cat >"$work/inner.sh" <<INNER
#!/bin/bash
set -u
fail() { echo "FAIL: \$*"; exit 1; }
git clone -q /tmp/origin.git /root/libzelutils || fail "git clone"
cd /root/libzelutils
mapfile -t commands < <(awk '/^## Quick start/ { q = 1; next } q && /^\`\`\`sh/ { b = 1; next }
                             b && /^\`\`\`/ { exit } b && NF { print }' README.md)
[[ \${#commands[@]} == 2 ]] || fail "README.md's Quick start has \${#commands[@]} commands, not 2"
echo "-- 1: \${commands[0]}"
bash -ec "\${commands[0]}" >/tmp/first.out 2>/tmp/first.err || { tail -n 30 /tmp/first.err; fail "the first command"; }
rows=\$(grep -cP '^[a-z]+\t-?[0-9]+\t[^\t]+\$' /tmp/first.out || true)
echo "   \$rows rows"
want=\$(grep -c . tests/data/display_texts.tsv)
[[ \$rows == \$want ]] || { tail -n 5 /tmp/first.out; fail "\$want rows expected"; }
echo "-- 2: \${commands[1]}   (ZELUTILS_SUITES='$suites')"
ZELUTILS_SUITES='$suites' bash -ec "\${commands[1]}" >/tmp/second.out 2>&1 || { tail -n 40 /tmp/second.out; fail "the second command"; }
summary=\$(tail -n 1 /tmp/second.out)
grep -A20 '^PASS\|^FAIL\|^SKIP' /tmp/second.out | grep -v '^==' || true
[[ \$summary =~ ^suites:\ [1-9][0-9]*\ passed,\ 0\ failed,\ 0\ skipped\$ ]] || fail "summary: \$summary"
echo "fresh machine ok"
INNER

# The machine's own apt sources, in whichever form it keeps them.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && grep -Eq '^[^#]' "$file" && sources+=("$file")
done
[[ ${#sources[@]} -gt 0 ]] || { echo "FAIL: no apt sources on this machine"; exit 1; }

echo "-- mmdebstrap --variant=minbase --include=git bookworm (sources: ${sources[*]})"
TMPDIR=$work/tmp mmdebstrap --variant=minbase --include=git --format=null \
  --customize-hook="cp -r '$work/origin.git' \"\$1/tmp/origin.git\" && cp '$work/inner.sh' \"\$1/tmp/inner.sh\"" \
  --customize-hook='chroot "$1" bash /tmp/inner.sh' \
  bookworm /dev/null "${sources[@]}"
rm -rf "$work"
