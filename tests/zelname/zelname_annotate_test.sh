#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname --annotate: the log comes back byte for byte with (TEXT) after each
# field that has one, live, in flat memory; and its errors.
# Usage: zelname_annotate_test.sh TRANSCRIPTION KINDS_H README [EMULATOR...] ZELNAME
set -u
transcription=$1 kinds_h=$2 readme=$3
shift 3
zelname=("$@")
emulated=$(($# > 1))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

# same NAME EXPECTED_FILE [ARGS...]: stdin from $work/in; stdout must be the
# file's bytes exactly, stderr empty, status 0.
same() {
  local name=$1 want=$2
  shift 2
  "${zelname[@]}" --annotate "$@" <"$work/in" >"$work/out" 2>"$work/err"
  local status=$?
  if [[ $status == 0 ]] && cmp -s "$work/out" "$want" && [[ ! -s $work/err ]]; then
    ok "$name"
  else
    fail "$name"
    echo "  status $status; stderr: $(head -c 300 "$work/err")"
    cmp "$work/out" "$want" | head -n 1
  fi
}

# table [KEY...] <<<"INPUT<TAB>EXPECTED" lines: each INPUT line through
# zelname --annotate KEY... must give EXPECTED (a row's name is its input).
table() {
  local what=$1 input want
  shift
  while IFS=$'\t' read -r input want; do
    [[ -z $input || $input == '#'* ]] && continue
    printf '%s\n' "$input" >"$work/in"
    printf '%s\n' "$want" >"$work/want"
    same "$what: $input" "$work/want" "$@"
  done
}

# A field's text goes right after its number; near misses stay as they are.
table "field" <<'EOF'
cmd=5 rat=1, xcmd=1 rat=1ms cmd=	cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1(rat_wlan), xcmd=1 rat=1ms cmd=
state=5	state=5(unknown or invalid)
zel_rat_type=0x1	zel_rat_type=0x1(rat_wlan)
# before the key: a word byte joins it to a longer word, anything else does not
_cmd=1 1cmd=1 Xcmd=1	_cmd=1 1cmd=1 Xcmd=1
.cmd=1 -cmd=1 [cmd=1]	.cmd=1(ZEL_REQUEST_INIT_CMD) -cmd=1(ZEL_REQUEST_INIT_CMD) [cmd=1(ZEL_REQUEST_INIT_CMD)]
cmd=cmd=1	cmd=cmd=1(ZEL_REQUEST_INIT_CMD)
# after the number
cmd=1a cmd=1_ cmd=1x2	cmd=1a cmd=1_ cmd=1x2
cmd=1. cmd=1;cmd=1-	cmd=1(ZEL_REQUEST_INIT_CMD). cmd=1(ZEL_REQUEST_INIT_CMD);cmd=1(ZEL_REQUEST_INIT_CMD)-
cmd = 1 cmd= 1 cmd =1	cmd = 1 cmd= 1 cmd =1
# signs
ret=-1 ret=+1 ret=-0x1	ret=-1(ZEL_RET_ERROR) ret=+1(ZEL_RET_OK) ret=-0x1(ZEL_RET_ERROR)
ret=--1 ret=+-1 ret=- ret=+	ret=--1 ret=+-1 ret=- ret=+
state=-0	state=-0(connecting)
# hexadecimal; a leading 0 is decimal
subtype=0x14 subtype=0X15 subtype=0xF subtype=0x0f	subtype=0x14(subtype_wlan_b) subtype=0X15(subtype_wlan_g) subtype=0xF(subtype_hspap) subtype=0x0f(subtype_hspap)
cmd=010 cmd=0x cmd=0xg cmd=1e3 cmd=00x5	cmd=010(ZEL_NOTIFY_RAT_CONNECT_STATUS_CMD) cmd=0x cmd=0xg cmd=1e3 cmd=00x5
# the 32-bit range, and values without a text
cmd=2147483647 cmd=-2147483648 cmd=29 subtype=16 state=6 ret=0	cmd=2147483647 cmd=-2147483648 cmd=29 subtype=16 state=6 ret=0
cmd=4294967301 cmd=0x100000005 ret=-4294967297	cmd=4294967301 cmd=0x100000005 ret=-4294967297
cmd=0000000000000000000000000000000000000000000000000005	cmd=0000000000000000000000000000000000000000000000000005(ZEL_REQUEST_DEREG_ROLE_CMD)
# keys are exact words, case and all
CMD=1 Cmd=1 cmdx=1 cm=1 zel_rat=1 ZelRetType_=1	CMD=1 Cmd=1 cmdx=1 cm=1 zel_rat=1 ZelRetType_=1
EOF

# The README's example: the log line of its command gives the line it shows.
mapfile -t example < <(grep -A1 -m1 -- "^\$ printf '.*\\\\n' | zelname --annotate\$" "$readme")
if ((${#example[@]} == 2)); then
  line=${example[0]#"\$ printf '"}
  printf '%s\n' "${line%"\\n' | zelname --annotate"}" >"$work/in"
  printf '%s\n' "${example[1]}" >"$work/want"
  same "the README's example" "$work/want"
else
  fail "the README shows a command \$ printf 'LINE\\n' | zelname --annotate and its output"
fi

# KEY operands: exactly those keys; KEY=KIND gives a log's own name a kind.
table "request=cmd tech=rat" request=cmd tech=rat <<'EOF'
request=5 tech=1 cmd=5 rat=1	request=5(ZEL_REQUEST_DEREG_ROLE_CMD) tech=1(rat_wlan) cmd=5 rat=1
EOF
table "cmd" cmd <<'EOF'
cmd=5 rat=1 zel_cmd_enum_type=5	cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1 zel_cmd_enum_type=5
EOF
table "ZelRetType" ZelRetType <<'EOF'
ZelRetType=-1 ret=-1	ZelRetType=-1(ZEL_RET_ERROR) ret=-1
EOF
table "cmd=rat" cmd=rat <<'EOF'
cmd=1	cmd=1(rat_wlan)
EOF
table "a repeated key" cmd cmd x=msg x=msg <<'EOF'
cmd=1 x=6	cmd=1(ZEL_REQUEST_INIT_CMD) x=6(ZEL_REQUEST_BRING_RAT_UP_MSG)
EOF

# Every row of the transcription under both of its default keys, decimal and
# hexadecimal; the enumeration names come from src/kinds.h.
declare -A enum_of
while read -r kind enum; do enum_of[$kind]=$enum; done < <(sed -n 's/^ *X(\([a-z]*\), *\([A-Za-z_]*\),.*/\1 \2/p' "$kinds_h")
[[ ${#enum_of[@]} == "$(cut -f1 "$transcription" | sort -u | wc -l)" ]] || fail "kinds.h and the transcription list the same kinds"
: >"$work/in"
: >"$work/want"
while IFS=$'\t' read -r kind value text; do
  hex=$(printf '0x%x' "${value#-}")
  [[ $value == -* ]] && hex=-$hex
  printf 'x %s=%s, %s=%s\n' "$kind" "$value" "${enum_of[$kind]}" "$hex" >>"$work/in"
  printf 'x %s=%s(%s), %s=%s(%s)\n' "$kind" "$value" "$text" "${enum_of[$kind]}" "$hex" "$text" >>"$work/want"
done <"$transcription"
same "every row of the transcription, by kind and by enumeration name" "$work/want"

# The bytes logs carry: NUL, CR, ill-formed UTF-8, no final newline.
printf 'a\0cmd=1\0b\r\ncmd=2\r\n\377\376rat=1\303(\355\240\200 \ncmd=3' >"$work/in"
printf 'a\0cmd=1(ZEL_REQUEST_INIT_CMD)\0b\r\ncmd=2(ZEL_REQUEST_REG_ROLE_CMD)\r\n\377\376rat=1(rat_wlan)\303(\355\240\200 \ncmd=3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD)' >"$work/want"
same "NUL, CR, ill-formed UTF-8 and a last line without a newline" "$work/want"
# shellcheck disable=SC2059  # each byte's octal escape is the format
for byte in {0..255}; do printf "\\$(printf %03o "$byte")"; done >"$work/bytes"
for _ in {1..12}; do cat "$work/bytes" "$work/bytes" >"$work/in" && mv "$work/in" "$work/bytes"; done
mv "$work/bytes" "$work/in"
same "a megabyte of every byte value and no field: the same bytes" "$work/in"
: >"$work/in"
same "empty input, empty output" "$work/in"

# A line longer than a read block, with fields at its start, across the
# block boundaries and at its end; a number of two million digits.
long_line() {  # the line with these three annotations
  printf 'cmd=1%s ' "$1"
  head -c 3000000 /dev/zero | tr '\0' a
  printf ' rat=2%s ' "$2"
  head -c 2000000 /dev/zero | tr '\0' 0
  printf '13 subtype=13%s' "$3"
}
long_line '' '' '' >"$work/in"
long_line '(ZEL_REQUEST_INIT_CMD)' '(rat_any)' '(subtype_lte)' >"$work/want"
same "a 5 MB line with fields at its start, middle and end" "$work/want"
printf 'rat=' >"$work/in"
head -c 2000000 /dev/zero | tr '\0' 0 >>"$work/in"
printf '1\n' >>"$work/in"
{ head -c -1 "$work/in"; printf '(rat_wlan)\n'; } >"$work/want"
same "a number of 2 million digits, one of them significant" "$work/want"

# Flat memory: a 256 MB line costs no more than a small one.
if ((emulated)); then
  ok "flat memory: not measured under an emulator"
elif command -v python3 >/dev/null; then
  python3 - "${zelname[@]}" <<'EOF'
import resource, subprocess, sys
proc = subprocess.Popen(sys.argv[1:] + ["--annotate"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
block = b"cmd=1 " + b"a" * (1 << 20)
for _ in range(256):
    proc.stdin.write(block)
proc.stdin.close()
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss if proc.wait() == 0 else None
print("  peak resident size %s KiB for a 256 MB line" % peak)
sys.exit(0 if peak is not None and peak < 96 * 1024 else 1)
EOF
  result "flat memory: a 256 MB line in less than 96 MB"
else
  echo "skip flat memory: python3 not found (Debian package python3)"
fi

# Live: each line comes out before the next is read, as from adb logcat.
mkfifo "$work/to" "$work/from"
"${zelname[@]}" --annotate <"$work/to" >"$work/from" 2>&1 &
live=$!
exec {to}>"$work/to" {from}<"$work/from"
first='' second=''
printf 'I zel: cmd=5 x\n' >&"$to"
IFS= read -r -t 5 first <&"$from"
printf 'I zel: rat=1\n' >&"$to"
IFS= read -r -t 5 second <&"$from"
exec {to}>&-
wait "$live"
status=$?
exec {from}<&-
[[ $first == "I zel: cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) x" && $second == "I zel: rat=1(rat_wlan)" && $status == 0 ]]
result "a live pipe: each line written before the next one arrives"

# Errors: usage errors (status 2), then read and write errors (status 1).
try="Try 'zelname --help' for more information."
kinds="cmd msg state rat subtype ret"
error() {
  local name=$1 want_status=$2 want_err=$3
  shift 3
  "${zelname[@]}" "$@" </dev/null >"$work/out" 2>"$work/err"
  local status=$?
  if [[ $status == "$want_status" && ! -s $work/out && $(cat "$work/err") == "$want_err" ]]; then
    ok "$name"
  else
    fail "$name"
    echo "  status $status (want $want_status); stderr: $(cat "$work/err")"
    echo "  want: $want_err"
  fi
}
nl=$'\n'
error "a KEY alone that is no KIND" 2 "zelname: unknown key 'request' (a KIND: $kinds; an enumeration name; or KEY=KIND)$nl$try" --annotate cmd request
error "an unknown KIND in KEY=KIND" 2 "zelname: unknown kind 'command' in 'request=command' (one of: $kinds)$nl$try" --annotate request=command
error "a KEY of other bytes" 2 "zelname: invalid key 'a.b' in 'a.b=cmd' (1 to 64 ASCII letters, digits and _)$nl$try" --annotate a.b=cmd
error "one KEY, two kinds" 2 "zelname: key 'x=rat' given as cmd and as rat$nl$try" --annotate x=cmd x=rat
error "--annotate with --list" 2 "zelname: --annotate and --list are exclusive$nl$try" --list --annotate
error "--annotate with --json" 2 "zelname: --annotate writes the log as it came, not JSON: drop --json$nl$try" --annotate --json
"${zelname[@]}" --annotate <"$work" >"$work/out" 2>"$work/err"
[[ $? == 1 && ! -s $work/out && $(cat "$work/err") == "zelname: read error: Is a directory" ]]
result "read error with its cause"
if [[ -w /dev/full ]]; then
  printf 'cmd=1\n' | "${zelname[@]}" --annotate >/dev/full 2>"$work/err"
  [[ $? == 1 && $(cat "$work/err") == "zelname: write error: No space left on device" ]]
  result "write error with its cause"
fi
yes 'cmd=1 rat=1' | head -n 200000 | "${zelname[@]}" --annotate 2>"$work/err" | head -n 1 >/dev/null
[[ ${PIPESTATUS[2]} == 141 && ! -s $work/err ]]
result "broken pipe: ended by SIGPIPE, no message"

finish
