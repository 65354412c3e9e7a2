#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname --annotate --json through the built tool, judged by python3's json
# rather than by anything of zelname's: every line python3 finds valid JSON
# comes out valid JSON, its members in order, with exactly the "KEY_text"
# members the rule gives (a model of the rule over the parsed members), and
# is the input again once those are taken out; lines that are not JSON come
# out as they went in; crafted lines and random ones written to zelname's
# pipe in odd chunks; annotating twice is annotating once. Then: each line
# goes out before the next is written, a read error is reported as in text
# mode, and a 256 MiB string member and a 256 MiB run of blanks held after a
# value each pass in a few MiB. First, the examples of the documents given
# print what they show.
# Usage: zelname_jsonlines_test.sh DOCUMENT... -- [EMULATOR...] ZELNAME
#   (the python3 checks skip without python3)
# Needs: python3
set -u
documents=()
while (($# > 0)) && [[ $1 != -- ]]; do
  documents+=("$1")
  shift
done
shift
(($# >= 1 && ${#documents[@]} >= 1)) || { echo "usage: $0 DOCUMENT... -- [EMULATOR...] ZELNAME"; exit 2; }
zelname=("$@")
emulated=$(($# > 1))
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
work=
scratch_dir work

# Each "$ printf '...' | zelname --annotate --json [KEY]..." of a document,
# and the line after it, which must be its output.
for document in "${documents[@]}"; do
  examples=0
  while IFS= read -r command && IFS= read -r want; do
    input=${command#"\$ printf '"} input=${input%%"' | zelname "*}
    read -ra args <<<"${command##*"| zelname "}"
    label="${document##*/}: ${command:0:60}...: prints what it shows"
    # shellcheck disable=SC2059  # the document's printf format, as the reader runs it
    got=$(printf "$input" | "${zelname[@]}" "${args[@]}")
    [[ $? == 0 && $got == "$want" ]]
    result "$label"
    examples=$((examples + 1))
  done < <(grep -A1 -- "^\$ printf '.*' | zelname --annotate --json" "$document" | grep -vx -- --)
  ((examples > 0)) || fail "${document##*/}: no \$ printf ... | zelname --annotate --json example"
done

command -v python3 >/dev/null || skip python3 "the --annotate --json checks in python3"

"${zelname[@]}" --list >"$work/table" || die "zelname --list"

python3 - "$work/table" "${zelname[@]}" <<'EOF'
import json, random, re, subprocess, sys, threading

table = {}
for row in open(sys.argv[1], encoding="utf-8"):
    kind, value, text = row.rstrip("\n").split("\t")
    table[kind, int(value)] = text
zelname = sys.argv[2:]
KEYS = {"cmd": "cmd", "rat": "rat", "ret": "ret", "msg": "msg", "subtype": "subtype", "CMD": "cmd"}
ARGS = ["--annotate", "--json", "--only", "cmd", "rat", "ret", "msg", "subtype", "CMD=cmd"]
NUMBER = re.compile(r"[+-]?(0[xX][0-9A-Fa-f]+|[0-9]+)\Z")


def reject(constant):
    raise ValueError(constant)


def parse(line):
    """The members of every object as lists of pairs, in order, or None."""
    try:
        return json.loads(line.decode("utf-8"), object_pairs_hook=list, parse_constant=reject)
    except (ValueError, UnicodeDecodeError, RecursionError):
        return None


def number(value):
    """The value of a member of a key, as the rule reads it, or None."""
    if isinstance(value, bool):
        return None
    if isinstance(value, int):
        n = value
    elif isinstance(value, str) and NUMBER.match(value):
        digits = value.lstrip("+-")
        n = int(digits, 16) if digits[:2].lower() == "0x" else int(digits)
        n = -n if value.startswith("-") else n
    else:
        return None
    return n if -2**31 <= n < 2**31 else None


def model(doc, added):
    """doc with the members the rule adds; added gets each one's JSON."""
    if isinstance(doc, list) and doc and all(isinstance(p, tuple) and len(p) == 2 for p in doc):
        out = []
        for i, (name, value) in enumerate(doc):
            out.append((name, model(value, added)))
            n = number(value) if name in KEYS else None
            text = table.get((KEYS[name], n)) if n is not None else None
            following = doc[i + 1][0] if i + 1 < len(doc) else None
            if text is not None and following != name + "_text":
                out.append((name + "_text", text))
                added.append(b',"' + name.encode() + b'_text":' + json.dumps(text).encode())
        return out
    if isinstance(doc, list):
        return [model(v, added) for v in doc]
    return doc


def annotate(data, chunks=None):
    proc = subprocess.Popen(zelname + ARGS, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    out = []
    reader = threading.Thread(target=lambda: out.append(proc.stdout.read()))
    reader.start()
    rng = random.Random(len(data))
    at = 0
    while at < len(data):
        size = rng.randint(1, 700) if chunks else len(data)
        proc.stdin.write(data[at:at + size])
        proc.stdin.flush()
        at += size
    proc.stdin.close()
    reader.join()
    status = proc.wait()
    if status != 0:
        sys.exit("zelname exited with status %d" % status)
    return out[0]


CRAFTED = [
    b'{"time": "22:29:12", "cmd": 5, "rat": 1, "ret": 7}',
    b'{"event":{"cmd":7}, "msgs":[{"msg":6},{"msg":"0x6"}], "CMD":"5", "cmd":"+3"}',
    b'[{"cmd":5.0},{"cmd":5e0},{"cmd":-0},{"cmd":"007"},{"rat":2147483648},{"ret":-2147483648}]',
    b'{"cmd":true,"rat":null,"ret":{},"msg":[],"subtype":"1 ","cmd":"","cmd":"0x"}',
    b'{"cmd":5,"cmd_text":"old"}',
    b'{"cmd":5,"cmd_texts":1,"rat":1 , "rat_text" : 2}',
    b'{ "cmd" : 5 ,\t"x" : "\\"\\\\\\u00e9\\n" , "rat":\t1\t}\r',
    '{"é":"日本語","cmd":1,"ret":"-1"}'.encode(),
    b'{}', b'[]', b'{"a":{},"b":[],"cmd":2}', b'  \t{"cmd":3}',
    b'{"cmd":29}', b'{"rat":99}', b'{"subtype":' + b'9' * 40 + b'}',
]
NOT_JSON = [b'cmd=5 rat=1', b'"cmd":5', b'x{"cmd":5}', b'\r{"cmd":5}', b'',
            b'{"cmd":5', b'{"cmd":5,', b'{"cmd":5]', b'{"cmd":5}{"cmd":5}', b'{"cmd":05}',
            b'{"cmd":NaN}', b'{"a":"\xff","cmd":5}', b'{"cmd":5} x']


def pieces(rng, depth=0):
    """A random JSON value, of the members and values the rule is about: at
    the top, an object or an array."""
    roll = rng.random() * (0.35 if depth == 0 else 1)
    if depth < 4 and roll < 0.25:
        members = []
        for _ in range(rng.randrange(8)):
            name = rng.choice(list(KEYS) + ["cmd_text", "rat_text", "x", "time", "Cmd"])
            members.append(b'"%s"%s:%s%s' % (name.encode(), blank(rng), blank(rng), pieces(rng, depth + 1)))
        return b"{" + blank(rng) + (blank(rng) + b"," + blank(rng)).join(members) + blank(rng) + b"}"
    if depth < 4 and roll < 0.35:
        return b"[" + b",".join(pieces(rng, depth + 1) for _ in range(rng.randrange(4))) + b"]"
    return rng.choice([
        b"%d" % rng.randint(-3, 30), b"-0", b"%d" % rng.choice([2**31 - 1, 2**31, -2**31, -2**31 - 1]),
        b"5.0", b"1e1", b"-2.5E-3", b"true", b"false", b"null", b'"%d"' % rng.randint(0, 30),
        b'"0x%x"' % rng.randint(0, 30), b'"+%d"' % rng.randint(0, 9), b'"00%d"' % rng.randint(0, 9),
        b'"%d "' % rng.randint(0, 9), b'"text"', b'"\\"esc\\u0041\\/"', '"é"'.encode(), b'""'])


def blank(rng):
    return rng.choice([b"", b"", b"", b" ", b"\t", b"  ", b" \r"])


rng = random.Random(32)
lines = CRAFTED + NOT_JSON + [pieces(rng) for _ in range(3000)]
lines = [l for l in lines if l[:1] in b"{[" or parse(l) is None] + [b"5", b'"x"']
data = b"\n".join(lines) + b"\n"
got = annotate(data, chunks=True)
problems = []
out_lines = got.split(b"\n")
if len(out_lines) != len(lines) + 1 or out_lines[-1] != b"":
    problems.append("%d lines out for %d in" % (len(out_lines) - 1, len(lines)))
valid = members = 0
for line, out in zip(lines, out_lines):
    doc = parse(line)
    starts = line.lstrip(b" \t")[:1] in (b"{", b"[")
    if doc is None or not starts:
        if not starts and out != line:
            problems.append("not JSON, changed: %r -> %r" % (line, out))
        continue
    valid += 1
    added = []
    want = model(doc, added)
    members += len(added)
    if parse(out) != want:
        problems.append("%r -> %r, want the members of %r" % (line, out, want))
        continue
    rest = out  # the added members taken out, in order, give the line back
    at = 0
    for member in added:
        found = rest.find(member, at)
        if found < 0:
            break
        rest = rest[:found] + rest[found + len(member):]
        at = found
    if rest != line:
        problems.append("%r -> %r: not the line once the members are out" % (line, out))
if annotate(got) != got:
    problems.append("annotated twice is not annotated once")
for p in problems[:20]:
    print("  " + p)
print("  %d lines, %d valid JSON, %d members added" % (len(lines), valid, members))
sys.exit(1 if problems or members < 1000 else 0)
EOF
result "valid JSON lines stay valid with exactly the members of the rule; twice is once"

# The default keys include the enumerations' names; KEY=KIND as in text mode.
printf '{"zel_cmd_enum_type":5,"ZelRetType":"-1","CMD":5}\n' >"$work/in"
"${zelname[@]}" --annotate --json CMD=cmd <"$work/in" >"$work/out"
[[ $? == 0 && $(cat "$work/out") == '{"zel_cmd_enum_type":5,"zel_cmd_enum_type_text":"ZEL_REQUEST_DEREG_ROLE_CMD","ZelRetType":"-1","ZelRetType_text":"ZEL_RET_ERROR","CMD":5,"CMD_text":"ZEL_REQUEST_DEREG_ROLE_CMD"}' ]]
result "the default keys and KEY=KIND"

if ((emulated)); then
  ok "live lines, a read error and flat memory: not run under an emulator"
  finish
fi

python3 - "${zelname[@]}" <<'EOF'
import os, pty, resource, select, subprocess, sys, threading, tty
zelname = sys.argv[1:] + ["--annotate", "--json"]
results = []

# Live: each line's output arrives before the next line is written.
proc = subprocess.Popen(zelname, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
live = True
for n in range(1, 4):
    proc.stdin.write(b'{"cmd":%d}\n' % n)
    proc.stdin.flush()
    ready, _, _ = select.select([proc.stdout], [], [], 10)
    line = proc.stdout.readline() if ready else b""
    live = live and line.startswith(b'{"cmd":%d,"cmd_text":"' % n)
proc.stdin.close()
proc.wait()
print("  live:", live)
results.append(live)

# A read error: what is held goes out without its member, then the error.
for log, want in [(b'{"rat":1,"cmd":5', b'{"rat":1,"rat_text":"rat_wlan","cmd":5'),
                  (b'{"cmd":5 , "cmd_te', b'{"cmd":5 , "cmd_te')]:
    controller, terminal = pty.openpty()
    tty.setraw(terminal)
    os.write(terminal, log)
    os.close(terminal)
    done = subprocess.run(zelname, stdin=controller, capture_output=True)
    os.close(controller)
    print("  %r: status %d, %r, %r" % (log, done.returncode, done.stdout, done.stderr))
    results.append(done.returncode == 1 and done.stdout == want and
                   done.stderr == b"zelname: read error: Input/output error\n")


def peak_of(parts, tail_want):
    proc = subprocess.Popen(zelname, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    seen = {"size": 0, "tail": b""}

    def read():
        while True:
            block = proc.stdout.read(1 << 20)
            if not block:
                return
            seen["size"] += len(block)
            seen["tail"] = (seen["tail"] + block)[-256:]
    reader = threading.Thread(target=read)
    reader.start()
    for part, times in parts:
        for _ in range(times):
            proc.stdin.write(part)
    proc.stdin.close()
    reader.join()
    ok = proc.wait() == 0 and seen["tail"].endswith(tail_want)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, ok


mib = 1 << 20
for what, parts, tail in [
        ("a 256 MiB string member", [(b'{"rat":1,"s":"', 1), (b"x" * mib, 256), (b'","cmd":5}\n', 1)],
         b'"cmd":5,"cmd_text":"ZEL_REQUEST_DEREG_ROLE_CMD"}\n'),
        ("256 MiB of blanks after a value", [(b'{"cmd":5', 1), (b" " * mib, 256), (b'}\n', 1)],
         b" " * 100 + b"}\n")]:
    peak, ok = peak_of(parts, tail)
    print("  %s: peak resident size %d KiB (of every child so far), output %s" % (what, peak, ok))
    results.append(ok and peak < 32 * 1024)
sys.exit(0 if all(results) else 1)
EOF
result "live lines, a read error, and flat memory for 256 MiB members and blanks"

finish
