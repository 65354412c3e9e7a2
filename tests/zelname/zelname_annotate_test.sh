#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname --annotate: the log comes back byte for byte with (TEXT) after each
# field that has one, live, in flat memory; the field forms from both sides,
# against a model of their rule on crafted and random logs; annotating twice
# is annotating once; the keys; and its errors. With --jq, only the README's
# JSON lines through jq instead; with --python, only the checks written in
# python3 (the model of the rule, a read error, flat memory): tests of their
# own, each skipped without its tool.
# Usage: zelname_annotate_test.sh [--jq|--python] TRANSCRIPTION KINDS_H README [EMULATOR...] ZELNAME
# Needs: jq python3
set -u
part=main
if [[ ${1:-} == --jq || ${1:-} == --python ]]; then
  part=${1#--}
  shift
fi
(($# >= 4)) || { echo "usage: $0 [--jq|--python] TRANSCRIPTION KINDS_H README [EMULATOR...] ZELNAME"; exit 2; }
transcription=$1 kinds_h=$2 readme=$3
shift 3
zelname=("$@")
emulated=$(($# > 1))
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work

if [[ $part == jq ]]; then
  # JSON lines: the README's jq program adds the texts as members, from the
  # table of zelname --list --json, and the document stays JSON.
  mapfile -t jq_example < <(grep -A1 -m1 -- "^\$ printf '{.*| jq " "$readme")
  if ! grep -qx -- '$ zelname --list --json >texts.json' "$readme" || ((${#jq_example[@]} != 2)); then
    fail "the README shows \$ zelname --list --json >texts.json and a jq command on a JSON line, with its output"
  elif ! command -v jq >/dev/null; then
    skip jq "the README's jq example: jq not found"
  else
    mkdir "$work/jq"
    "${zelname[@]}" --list --json >"$work/jq/texts.json"
    (cd "$work/jq" && bash -c "${jq_example[0]#"\$ "}") >"$work/out" 2>"$work/err"
    [[ $? == 0 && $(cat "$work/out") == "${jq_example[1]}" && ! -s $work/err ]] &&
      jq -e '.cmd_text == "ZEL_REQUEST_DEREG_ROLE_CMD" and .rat_text == "rat_wlan" and (has("ret_text") | not)' \
        "$work/out" >/dev/null
    result "the README's jq example: texts added as members of a JSON line"
  fi
  finish
fi

if [[ $part == python ]]; then
  ((emulated)) || command -v python3 >/dev/null || skip python3 "the --annotate checks in python3"

  # The rule of the field forms, written again in Python, against zelname on
  # crafted lines and on random ones made of the pieces the rule is about,
  # written to zelname's pipe in chunks of odd sizes; and zelname's output
  # annotated again is itself.
  if ((emulated)); then
    ok "the model of the rule: not run under an emulator"
  else
    "${zelname[@]}" --list >"$work/table"
    python3 - "$work/table" "$kinds_h" "${zelname[@]}" <<'EOF'
import random, re, subprocess, sys

table_path, kinds_h, zelname = sys.argv[1], sys.argv[2], sys.argv[3:]
texts = {}
for line in open(table_path, encoding="utf-8"):
    kind, value, text = line.rstrip("\n").split("\t")
    texts[(kind, int(value))] = text
keys = {}
for kind, enum in re.findall(r"^ *X\(([a-z]+), *([A-Za-z_]+),", open(kinds_h).read(), re.M):
    keys[kind] = kind
    keys[enum] = kind
# KEY operands as the test passes them: an added key, a default with
# another kind, and a key a number can be read as.
operands = {"x": "rat", "ret": "cmd", "5": "msg"}
keys.update(operands)
WORD = set(b"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_")

def number(text):
    m = re.fullmatch(rb"([+-]?)(0[xX][0-9a-fA-F]+|[0-9]+)", text)
    if not m:
        return None
    digits = m.group(2)
    n = int(digits, 16) if digits[:2].lower() == b"0x" else int(digits)
    n = -n if m.group(1) == b"-" else n
    return n if -2**31 <= n < 2**31 else None

# The field rule, as one regular expression tried from each place a KEY can
# start, leftmost first: KEY (after a byte that is no word byte) with blanks,
# '=' or ':', or "KEY" / 'KEY' with blanks and ':'; blanks; a NUMBER bare or
# alone in matching quotes; then no word byte, nor '.', ':', '-' or '/' and
# a digit.
W = rb"A-Za-z0-9_"
KEY = b"|".join(re.escape(k.encode()) for k in sorted(keys, key=len, reverse=True))
FIELD = re.compile(
    rb"(?:(?<![" + W + rb"])(?P<key>" + KEY + rb")[ \t]*[=:]"
    rb"|(?P<kq>[\"'])(?P<qkey>" + KEY + rb")(?P=kq)[ \t]*:)"
    rb"[ \t]*(?:(?P<nq>[\"'])(?P<qnum>[+-]?[" + W + rb"]*)(?P=nq)|(?P<num>[+-]?[" + W + rb"]+))"
    rb"(?![" + W + rb"])(?![.:/-][0-9])")

def model(log):
    out, copied, no_key_before, at = [], 0, 0, 0
    while True:
        m = FIELD.search(log, at)
        if m is None:
            break
        key = m.group("key") or m.group("qkey")
        key_start = m.start("key") if m.group("key") is not None else m.start("qkey")
        value = number(m.group("num") if m.group("num") is not None else m.group("qnum"))
        if key_start < no_key_before or value is None:
            at = m.start() + 1  # no field: any later place may start one
            continue
        end = m.end()
        no_key_before = end
        text = texts.get((keys[key.decode()], value))
        if text is not None:
            annotation = b"(" + text.encode() + b")"
            if log.startswith(annotation, end):
                no_key_before = end + len(annotation)
            else:
                out += [log[copied:end], annotation]
                copied = end
        # A quoted KEY's opening quote may be the byte before its start.
        at = no_key_before - 1
    return b"".join(out) + log[copied:]

rng = random.Random(28)
PIECES = [b"cmd", b"rat", b"ret", b"state", b"zel_rat_type", b"ZelRetType", b"x", b"5", b"xcmd", b"Cmd",
          b"=", b":", b": ", b":\t ", b"\"", b"'", b" ", b"\t", b",", b".", b"-", b"/", b"(", b")", b"{", b"\n",
          b"1", b"5", b"0x1", b"-1", b"+3", b"29", b"4294967296", b"1.5", b"1:30", b"3-5", b"1/2", b"a", b"_",
          b"(ZEL_REQUEST_INIT_CMD)", b"(rat_wlan)", b"(ZEL_RET_OK)", b"(connected)", b"\r", b"\xc3\xa9", b"\0",
          b" = ", b" : ", b"  \t", b"\"5\"", b"'1'", b"\"\""]
crafted = [b"cmd=5 \"rat\": 1 'ret':\t-1 ret=1.2.3 state=1:30 cmd=3-5 x=1/2 5=6\n",
           b"cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) x=1(rat_wlan x=1(rat_any) cmd=5=1 cmd=5:6\n",
           b"{\"cmd\": 1, \"x\":1, \"5\": 6, \"state\" :1, \"rat':1, ''rat':1}\n",
           b"cmd = 5 ret= -4 x =1 \"cmd\" : 5 \"cmd\"=5 cmd = = 5 cmd == 5 cmd =: 5 cmd =\n5\r\n",
           b"cmd=\"5\" 'x': '1' \"cmd\": \"0x5\" cmd=\"5 \" cmd=\"5' cmd=\"\" cmd=\"5\"(ZEL_REQUEST_DEREG_ROLE_CMD)\n"]
FORMS = [b"%s=", b"%s:", b"%s: \t", b"\"%s\":", b"'%s': ", b"\"%s':", b"%s :", b"%s= ", b"%s =", b"%s \t= ",
         b"%s\t:", b"\"%s\" :", b"'%s'\t: ", b"\"%s\" =", b"%s = =", b"%s ==", b"%s =:", b"%s \n="]
NUMBERS = [b"1", b"5", b"0", b"0x1", b"0X05", b"-1", b"+3", b"29", b"010", b"2147483648", b"1x", b"-",
           b"\"5\"", b"'1'", b"\"0x1\"", b"'-1'", b"\"5'", b"\"\"", b"\"5 \"", b"' 1'", b"'29'", b"\"1x\"", b"\"1"]
FOLLOWERS = [b"", b" ", b".", b".5", b":", b":3", b"-", b"-2", b"/", b"/1", b"(", b",", b")", b"x", b"\r\n"]

def piece():
    if rng.random() < 0.5:
        return rng.choice(PIECES)
    key = rng.choice(PIECES[:10])
    return rng.choice(FORMS) % key + rng.choice(NUMBERS) + rng.choice(FOLLOWERS)

log = b"".join(crafted) + b"".join(
    b"".join(piece() for _ in range(rng.randrange(1, 20))) + b"\n" for _ in range(40000))
want = model(log)
argv = zelname + ["--annotate"] + ["%s=%s" % each for each in operands.items()]
proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
import threading
got = []
reader = threading.Thread(target=lambda: got.append(proc.stdout.read()))
reader.start()
at = 0
while at < len(log):
    size = rng.choice([1, 2, 3, 7, 64, 4093, 65537])
    proc.stdin.write(log[at:at + size])
    proc.stdin.flush()
    at += size
proc.stdin.close()
reader.join()
status = proc.wait()
again = subprocess.run(argv, input=got[0], stdout=subprocess.PIPE).stdout
fields = len(want) - len(log)
print("  %d bytes of log, %d bytes of texts added by the model" % (len(log), fields))
if got[0] != want:
    for i, (a, b) in enumerate(zip(got[0], want)):
        if a != b:
            print("  first difference at %d: zelname %r, model %r" % (i, got[0][i-40:i+40], want[i-40:i+40]))
            break
sys.exit(0 if status == 0 and got[0] == want and again == want and fields > 0 else 1)
EOF
    result "the model of the rule agrees on crafted and random lines in odd chunks; twice is once"
  fi

  # A field whose number is cut by a read error goes out without a text, and
  # the fields before it keep theirs: a pseudo-terminal's reads end in EIO
  # once its other side has closed.
  if ((emulated)); then
    ok "a read error after a field: not run under an emulator"
  else
    python3 - "${zelname[@]}" <<'EOF'
import os, pty, subprocess, sys, tty
results = []
for log, want in [(b"rat=1 cmd=5", b"rat=1(rat_wlan) cmd=5"), (b"cmd=5.", b"cmd=5."),
                  (b"cmd: ", b"cmd: "), (b"cmd=5(ZEL_REQ", b"cmd=5(ZEL_REQ")]:
    controller, terminal = pty.openpty()
    tty.setraw(terminal)
    os.write(terminal, log)
    os.close(terminal)
    proc = subprocess.run(sys.argv[1:] + ["--annotate"], stdin=controller, capture_output=True)
    os.close(controller)
    print("  %r: status %d, %r, %r" % (log, proc.returncode, proc.stdout, proc.stderr))
    results.append(proc.returncode == 1 and proc.stdout == want and
                   proc.stderr == b"zelname: read error: Input/output error\n")
sys.exit(0 if all(results) else 1)
EOF
    result "a read error: the field it cuts gets no text, then the error and status 1"
  fi

  # Flat memory: a 256 MB line costs no more than a small one, and neither
  # do 256 MB of blanks between a KEY and its '=' (and after it), of which
  # the field still gets its text.
  if ((emulated)); then
    ok "flat memory: not measured under an emulator"
  else
    python3 - "${zelname[@]}" <<'EOF'
import resource, subprocess, sys, threading
results = []
for what, head, block, blocks, tail, want in [
        ("a 256 MB line", b"", b"cmd=1 " + b"a" * (1 << 20), 256, b"", None),
        ("256 MB of blanks around '='", b"x cmd", b" \t" * (1 << 19), 128, b"=" + b"\t " * (1 << 19) + b"5 y\n",
         b"5(ZEL_REQUEST_DEREG_ROLE_CMD) y\n")]:
    proc = subprocess.Popen(sys.argv[1:] + ["--annotate"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    ends = []
    def drain():  # keeps the last bytes only
        last = b""
        for chunk in iter(lambda: proc.stdout.read(1 << 16), b""):
            last = (last + chunk)[-64:]
        ends.append(last)
    reader = threading.Thread(target=drain)
    reader.start()
    proc.stdin.write(head)
    for _ in range(blocks):
        proc.stdin.write(block)
    proc.stdin.write(tail)
    proc.stdin.close()
    reader.join()
    status = proc.wait()
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print("  %s: status %d, peak resident size so far %d KiB, ends %r" % (what, status, peak, ends[0][-40:]))
    results.append(status == 0 and peak < 96 * 1024 and (want is None or ends[0].endswith(want)))
sys.exit(0 if all(results) else 1)
EOF
    result "flat memory: a 256 MB line, or 256 MB of blanks in a field, in less than 96 MB"
  fi

  finish
fi

# annotates_to NAME EXPECTED_FILE [ARGS...]: stdin from $work/in; stdout
# must be the file's bytes exactly, stderr empty, status 0.
annotates_to() {
  local name=$1 want=$2
  shift 2
  "${zelname[@]}" --annotate "$@" <"$work/in" >"$work/out" 2>"$work/err"
  local status=$?
  if [[ $status == 0 ]] && cmp -s "$work/out" "$want" && [[ ! -s $work/err ]]; then
    ok "$name"
  else
    fail "$name"
    echo "  status $status; stderr: $(head -c 300 "$work/err")"
    file_diff "$want" "$work/out"
  fi
}

# table [KEY...] <<<"INPUT<TAB>EXPECTED" lines: each INPUT line through
# zelname --annotate KEY... must give EXPECTED (a row's name is its input;
# \t in either stands for a tab, @CMD_MISS@ and @STATE_MISS@ for the first
# values past those kinds' last rows, @SUBTYPE_GAP@ for subtype's first
# value without a row, so a new row does not turn them into hits).
cmd_miss=$(bash "$(dirname "$0")/miss_value.sh" "$transcription" cmd) || exit 1
state_miss=$(bash "$(dirname "$0")/miss_value.sh" "$transcription" state) || exit 1
subtype_gap=$(bash "$(dirname "$0")/miss_value.sh" "$transcription" subtype gap) || exit 1
table() {
  local what=$1 input want
  shift
  while IFS=$'\t' read -r input want; do
    [[ -z $input || $input == '#'* ]] && continue
    input=${input//'\t'/$'\t'} want=${want//'\t'/$'\t'}
    input=${input//@CMD_MISS@/$cmd_miss} want=${want//@CMD_MISS@/$cmd_miss}
    input=${input//@STATE_MISS@/$state_miss} want=${want//@STATE_MISS@/$state_miss}
    input=${input//@SUBTYPE_GAP@/$subtype_gap} want=${want//@SUBTYPE_GAP@/$subtype_gap}
    printf '%s\n' "$input" >"$work/in"
    printf '%s\n' "$want" >"$work/want"
    annotates_to "$what: $input" "$work/want" "$@"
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
# the forms: KEY=, KEY: and "KEY": or 'KEY': with any blanks after the colon
cmd:5 cmd: 5 cmd: \t 5	cmd:5(ZEL_REQUEST_DEREG_ROLE_CMD) cmd: 5(ZEL_REQUEST_DEREG_ROLE_CMD) cmd: \t 5(ZEL_REQUEST_DEREG_ROLE_CMD)
{"cmd":5, "rat": 1, 'ret':\t-1, 'state':0}	{"cmd":5(ZEL_REQUEST_DEREG_ROLE_CMD), "rat": 1(rat_wlan), 'ret':\t-1(ZEL_RET_ERROR), 'state':0(connecting)}
mCmd: 3 "cmd"=3 cmd:x cmd: \t cmd=	mCmd: 3 "cmd"=3 cmd:x cmd: \t cmd=
# blanks around the separator, of every form but "KEY"=
cmd = 3 cmd= 3 cmd =3 cmd\t=\t3 ret = -1	cmd = 3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD) cmd= 3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD) cmd =3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD) cmd\t=\t3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD) ret = -1(ZEL_RET_ERROR)
cmd :3 cmd \t: 3 "cmd" : 3 'cmd'\t:3	cmd :3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD) cmd \t: 3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD) "cmd" : 3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD) 'cmd'\t:3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD)
"cmd" =3 "cmd" = 3 'cmd'=3 xcmd = 3 cmd = = 3 cmd == 3 cmd =: 3 cmd := 3	"cmd" =3 "cmd" = 3 'cmd'=3 xcmd = 3 cmd = = 3 cmd == 3 cmd =: 3 cmd := 3
# quoted numbers: alone in matching quotes, the text after the closing one
cmd="5" 'cmd': '5' "cmd": "0x5" [zel@1 cmd="5"] ret = '-1'	cmd="5"(ZEL_REQUEST_DEREG_ROLE_CMD) 'cmd': '5'(ZEL_REQUEST_DEREG_ROLE_CMD) "cmd": "0x5"(ZEL_REQUEST_DEREG_ROLE_CMD) [zel@1 cmd="5"(ZEL_REQUEST_DEREG_ROLE_CMD)] ret = '-1'(ZEL_RET_ERROR)
cmd="5 " cmd="5' cmd="" cmd=" 5" cmd="5x" cmd="5".1 cmd="5"a cmd=-"5"	cmd="5 " cmd="5' cmd="" cmd=" 5" cmd="5x" cmd="5".1 cmd="5"a cmd=-"5"
cmd="5"(ZEL_REQUEST_DEREG_ROLE_CMD) 'rat':'1'(rat_wlan)	cmd="5"(ZEL_REQUEST_DEREG_ROLE_CMD) 'rat':'1'(rat_wlan)
# quotes that do not match, or are not around the whole KEY
"cmd':5 'cmd":5 cmd":5 "xcmd":5 "cmd ":5 ""cmd":5	"cmd':5 'cmd":5 cmd":5 "xcmd":5 "cmd ":5 ""cmd":5(ZEL_REQUEST_DEREG_ROLE_CMD)
"cmd:5 'rat=1 a"cmd":5	"cmd:5(ZEL_REQUEST_DEREG_ROLE_CMD) 'rat=1(rat_wlan) a"cmd":5(ZEL_REQUEST_DEREG_ROLE_CMD)
# a decimal, a time, a range or a version is no value; the same bytes without a digit after them end one
ret=1.2.3 state=1:30 cmd=3-5 rat=1/2 subtype=0x14.1	ret=1.2.3 state=1:30 cmd=3-5 rat=1/2 subtype=0x14.1
ret=1. state=1: cmd=3-x rat=1/ cmd=3.	ret=1(ZEL_RET_OK). state=1(connected): cmd=3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD)-x rat=1(rat_wlan)/ cmd=3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD).
"cmd": 1.5, cmd: 1:30 'cmd':3-5	"cmd": 1.5, cmd: 1:30 'cmd':3-5
# a field that has its text already gets nothing more; another text does not count
cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) "rat": 1(rat_wlan)	cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) "rat": 1(rat_wlan)
cmd=5(ZEL_REQUEST_INIT_CMD) cmd=5(x) cmd=5 (ZEL_REQUEST_DEREG_ROLE_CMD)	cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)(ZEL_REQUEST_INIT_CMD) cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)(x) cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) (ZEL_REQUEST_DEREG_ROLE_CMD)
cmd=5(ZEL_REQUEST_DEREG_ROLE_CM cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD] cmd=5(zel_request_dereg_role_cmd)	cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)(ZEL_REQUEST_DEREG_ROLE_CM cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)(ZEL_REQUEST_DEREG_ROLE_CMD] cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)(zel_request_dereg_role_cmd)
cmd=0x5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1(rat_wlan)(rat_wlan)	cmd=0x5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1(rat_wlan)(rat_wlan)
# signs
ret=-1 ret=+1 ret=-0x1	ret=-1(ZEL_RET_ERROR) ret=+1(ZEL_RET_OK) ret=-0x1(ZEL_RET_ERROR)
ret=--1 ret=+-1 ret=- ret=+	ret=--1 ret=+-1 ret=- ret=+
state=-0	state=-0(connecting)
# hexadecimal; a leading 0 is decimal
subtype=0x14 subtype=0X15 subtype=0xF subtype=0x0f	subtype=0x14(subtype_wlan_b) subtype=0X15(subtype_wlan_g) subtype=0xF(subtype_hspap) subtype=0x0f(subtype_hspap)
cmd=010 cmd=0x cmd=0xg cmd=1e3 cmd=00x5	cmd=010(ZEL_NOTIFY_RAT_CONNECT_STATUS_CMD) cmd=0x cmd=0xg cmd=1e3 cmd=00x5
# the 32-bit range, and values without a text
cmd=2147483647 cmd=-2147483648 cmd=@CMD_MISS@ subtype=@SUBTYPE_GAP@ state=@STATE_MISS@ ret=0	cmd=2147483647 cmd=-2147483648 cmd=@CMD_MISS@ subtype=@SUBTYPE_GAP@ state=@STATE_MISS@ ret=0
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
  annotates_to "the README's example" "$work/want"
else
  fail "the README shows a command \$ printf 'LINE\\n' | zelname --annotate and its output"
fi

# KEY operands add to the default keys; KEY=KIND gives a log's own name a
# kind, or a default KEY another kind; --only: the operands' keys alone.
table "request=cmd tech=rat" request=cmd tech=rat <<'EOF'
request=5 tech=1 cmd=5 rat=1	request=5(ZEL_REQUEST_DEREG_ROLE_CMD) tech=1(rat_wlan) cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1(rat_wlan)
EOF
table "--only request=cmd tech=rat" --only request=cmd tech=rat <<'EOF'
request=5 tech=1 cmd=5 rat=1	request=5(ZEL_REQUEST_DEREG_ROLE_CMD) tech=1(rat_wlan) cmd=5 rat=1
EOF
table "cmd" cmd <<'EOF'
cmd=5 rat=1 zel_cmd_enum_type=5	cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1(rat_wlan) zel_cmd_enum_type=5(ZEL_REQUEST_DEREG_ROLE_CMD)
EOF
table "--only cmd" cmd --only <<'EOF'
cmd=5 rat=1 zel_cmd_enum_type=5	cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) rat=1 zel_cmd_enum_type=5
EOF
table "--only ZelRetType" --only ZelRetType <<'EOF'
ZelRetType=-1 ret=-1	ZelRetType=-1(ZEL_RET_ERROR) ret=-1
EOF
table "cmd=rat" cmd=rat <<'EOF'
cmd=1 rat=1 zel_cmd_enum_type=1	cmd=1(rat_wlan) rat=1(rat_wlan) zel_cmd_enum_type=1(ZEL_REQUEST_INIT_CMD)
EOF
table "a repeated key" cmd cmd x=msg x=msg <<'EOF'
cmd=1 x=6	cmd=1(ZEL_REQUEST_INIT_CMD) x=6(ZEL_REQUEST_BRING_RAT_UP_MSG)
EOF
# A KEY of 64 bytes is one, in every form; catches a limit one off.
key64=$(printf 'k%.0s' {1..64})
table "a KEY of 64 bytes" "$key64=cmd" <<EOF
$key64=1 $key64: 1 "$key64":1 x$key64=1	$key64=1(ZEL_REQUEST_INIT_CMD) $key64: 1(ZEL_REQUEST_INIT_CMD) "$key64":1(ZEL_REQUEST_INIT_CMD) x$key64=1
EOF

# Every row of the transcription under both of its default keys, decimal and
# hexadecimal; the enumeration names come from src/kinds.h.
# kinds.h read once: the kinds in its order, and each one's enumeration.
declare -A enum_of
kind_order=()
while read -r kind enum; do
  enum_of[$kind]=$enum
  kind_order+=("$kind")
done < <(sed -n 's/^ *X(\([a-z]*\), *\([A-Za-z_]*\),.*/\1 \2/p' "$kinds_h")
[[ ${#enum_of[@]} == "$(cut -f1 "$transcription" | sort -u | wc -l)" ]] || fail "kinds.h and the transcription list the same kinds"
: >"$work/in"
: >"$work/want"
while IFS=$'\t' read -r kind value text; do
  hex=$(printf '0x%x' "${value#-}")
  [[ $value == -* ]] && hex=-$hex
  printf 'x %s=%s, %s=%s\n' "$kind" "$value" "${enum_of[$kind]}" "$hex" >>"$work/in"
  printf 'x %s=%s(%s), %s=%s(%s)\n' "$kind" "$value" "$text" "${enum_of[$kind]}" "$hex" "$text" >>"$work/want"
done <"$transcription"
annotates_to "every row of the transcription, by kind and by enumeration name" "$work/want"

# The bytes logs carry: NUL, CR, ill-formed UTF-8, no final newline.
printf 'a\0cmd=1\0b\r\ncmd=2\r\n\377\376rat=1\303(\355\240\200 \ncmd=3' >"$work/in"
printf 'a\0cmd=1(ZEL_REQUEST_INIT_CMD)\0b\r\ncmd=2(ZEL_REQUEST_REG_ROLE_CMD)\r\n\377\376rat=1(rat_wlan)\303(\355\240\200 \ncmd=3(ZEL_REQUEST_GET_COMPATIBLE_NWS_CMD)' >"$work/want"
annotates_to "NUL, CR, ill-formed UTF-8 and a last line without a newline" "$work/want"
# shellcheck disable=SC2059  # each byte's octal escape is the format
for byte in {0..255}; do printf "\\$(printf %03o "$byte")"; done >"$work/bytes"
for _ in {1..12}; do cat "$work/bytes" "$work/bytes" >"$work/in" && mv "$work/in" "$work/bytes"; done
mv "$work/bytes" "$work/in"
annotates_to "a megabyte of every byte value and no field: the same bytes" "$work/in"
: >"$work/in"
annotates_to "empty input, empty output" "$work/in"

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
annotates_to "a 5 MB line with fields at its start, middle and end" "$work/want"
printf 'rat=' >"$work/in"
head -c 2000000 /dev/zero | tr '\0' 0 >>"$work/in"
printf '1\n' >>"$work/in"
{ head -c -1 "$work/in"; printf '(rat_wlan)\n'; } >"$work/want"
annotates_to "a number of 2 million digits, one of them significant" "$work/want"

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
kinds="${kind_order[*]}"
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
error "a word that is no KIND: a FILE" 1 "zelname: request: No such file or directory" --annotate cmd request
error "an unknown KIND in KEY=KIND" 2 "zelname: unknown kind 'command' in 'request=command' (one of: $kinds); a FILE of that name is given as './request=command'$nl$try" --annotate request=command
error "a KEY of other bytes" 2 "zelname: invalid key 'a.b' in 'a.b=cmd' (1 to 64 ASCII letters, digits or _)$nl$try" --annotate a.b=cmd
error "a KEY of 65 bytes" 2 "zelname: invalid key '${key64}k' in '${key64}k=cmd' (1 to 64 ASCII letters, digits or _)$nl$try" --annotate "${key64}k=cmd"
error "one KEY, two kinds: the message names the key" 2 "zelname: key 'x' given as cmd and as rat$nl$try" --annotate x=cmd x=rat
error "a default KEY, two kinds" 2 "zelname: key 'rat' given as cmd and as rat$nl$try" --annotate rat=cmd rat
error "--only without a KEY" 2 "zelname: --only needs a KEY$nl$try" --annotate --only
error "a KEY with letters more than a KIND's: a FILE" 1 "zelname: cmdx: No such file or directory" --annotate cmdx
error "a KIND with letters more in KEY=KIND" 2 "zelname: unknown kind 'retail' in 'x=retail' (one of: $kinds); a FILE of that name is given as './x=retail'$nl$try" --annotate x=retail
error "--annotate with --list" 2 "zelname: --annotate and --list are exclusive$nl$try" --list --annotate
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
