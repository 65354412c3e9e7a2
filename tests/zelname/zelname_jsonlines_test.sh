#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname --annotate --json through the built tool, judged by python3's json
# rather than by anything of zelname's: a stream of JSON texts of every
# layout (one a line, several on a line, over many lines, after an RS, after
# a byte order mark), with lines that are not JSON and texts broken off
# among them, comes out with each text valid JSON, its members in order,
# with exactly the "KEY_text" members and the "(TEXT)"s in its strings the
# rules give (a model of the rules over the parsed texts, the text rule as
# a regular expression on the decoded strings), and is the input again once
# those are taken out; what is not a text comes out as it went in; crafted
# texts and random ones written to zelname's pipe in odd chunks; annotating
# twice is annotating once. Then: each line goes out before the next is
# written, a read error is reported as in text mode, and a 256 MiB string
# member, a 256 MiB run of blanks held after a value, a text over 256 Mi
# lines and a string of 128 MiB of fields and escapes each pass in a few
# MiB. First, the examples of the documents given print what they show.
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
# The text rule, as the perl benchmark writes it, on a string as JSON
# decodes it; exact for the strings made below.
NAMES = "|".join(KEYS)
FIELD = re.compile(r"(?:(?<![A-Za-z0-9_])(?P<k1>%s)[ \t]*[=:]|(?P<q>[\"'])(?P<k2>%s)(?P=q)[ \t]*:)"
                   r"[ \t]*(?:(?P<q2>[\"'])(?P<n1>[+-]?(?:0[xX][0-9A-Fa-f]+|[0-9]+))(?P=q2)"
                   r"|(?P<n2>[+-]?(?:0[xX][0-9A-Fa-f]+|[0-9]+)))(?![A-Za-z0-9_])(?![.:/-][0-9])"
                   % (NAMES, NAMES))
DECODER = json.JSONDecoder(object_pairs_hook=list)


def reject(constant):
    raise ValueError(constant)


def parse(text):
    """The members of every object as lists of pairs, in order, or None."""
    try:
        return json.loads(text, object_pairs_hook=list, parse_constant=reject)
    except (ValueError, RecursionError):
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


def fields(string, added):
    """string with the texts of its fields; added gets each "(TEXT)"."""
    out, at = [], 0
    for m in FIELD.finditer(string):
        key = m.group("k1") or m.group("k2")
        n = number(m.group("n1") or m.group("n2"))
        text = table.get((KEYS[key], n)) if n is not None else None
        if text is None or string.startswith("(%s)" % text, m.end()):
            continue
        out.append(string[at:m.end()] + "(%s)" % text)
        at = m.end()
        added.append(b"(" + text.encode() + b")")
    return "".join(out) + string[at:]


def model(doc, added):
    """doc with the members and texts the rules add; added gets each one's
    bytes, in the order of the text."""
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
    if isinstance(doc, str):
        return fields(doc, added)
    return doc


def inserted_only(source, out, pieces):
    """Whether out is source with pieces inserted, in their order (a piece
    may also stand in the source: each way is tried)."""
    ends = [0]
    for piece in pieces:
        ends.append(ends[-1] + len(piece))
    todo, seen = [(0, 0)], set()
    while todo:
        i, k = todo.pop()  # source[:i] and pieces[:k] make out[:j]
        if (i, k) in seen:
            continue
        seen.add((i, k))
        j = i + ends[k]
        if i == len(source) and k == len(pieces) and j == len(out):
            return True
        if k < len(pieces) and out.startswith(pieces[k], j):
            todo.append((i, k + 1))
        if i < len(source) and j < len(out) and source[i] == out[j]:
            todo.append((i + 1, k))
    return False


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
    b'{"MESSAGE":"handle cmd=5 rat: 1","cmd":5}', b'["cmd=5","\\ncmd=5","x\\"cmd\\":\\"7\\""]',
    b'{\n  "cmd": 5,\n  "event": {\n    "rat": "0x1"\n  }\n}', b'"cmd=5"', b'5', b'true',
]
# Lines that are no JSON text, each between texts: they pass as they came.
NOT_JSON = [b'cmd=5 rat=1', b'x{"cmd":5}', b'12-23 22:29:12.345 I tag: cmd=5 {"cmd":5}',
            b'}', b'] {"cmd":5}', b"{'cmd':5}", b'{cmd:5}', b'NaN {"cmd":5}']
# Texts that stop being JSON, each on a line of its own, and what is left of
# each once they have: the next line is read as if they were not there.
BROKEN = [b'{"cmd":5,}', b'{"cmd":05}', b'{"a":"\xff","cmd":5}', b'{"a":"\\u12","cmd":5}',
          b'{"cmd":5:1}', b'[1,]', b'{"a":tru}']
FRAGMENTS = ["handle", "cmd=%d", "rat: %d", "'ret':'%d'", '"msg": %d', "subtype =\t%d", "CMD=0x%x",
             "xcmd=%d", "cmd=%d.5", "cmd=1:%d", "cmd=%da", "rat=-%d", "é", "\n", "日本", "\t", "\\",
             "cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)", "rat=%d(wrong)", '"cmd":"%d"', "=", ":"]


def message(rng):
    """A string of the text rule's fields among other words."""
    words = [rng.choice(FRAGMENTS) for _ in range(rng.randrange(1, 6))]
    return " ".join(w % rng.randint(0, 30) if "%" in w else w for w in words)


def pieces(rng, depth=0):
    """A random JSON value, of the members and values the rules are about:
    mostly, at the top, an object or an array."""
    roll = rng.random() * (0.4 if depth == 0 else 1)
    if depth < 4 and roll < 0.25:
        members = []
        for _ in range(rng.randrange(8)):
            name = rng.choice(list(KEYS) + ["cmd_text", "rat_text", "x", "time", "Cmd", "cmd=5"])
            members.append(b'"%s"%s:%s%s' % (name.encode(), blank(rng), blank(rng), pieces(rng, depth + 1)))
        return b"{" + blank(rng) + (blank(rng) + b"," + blank(rng)).join(members) + blank(rng) + b"}"
    if depth < 4 and roll < 0.35:
        return b"[" + b",".join(pieces(rng, depth + 1) for _ in range(rng.randrange(4))) + b"]"
    if roll < 0.5:
        return json.dumps(message(rng), ensure_ascii=rng.random() < 0.5).encode()
    return rng.choice([
        b"%d" % rng.randint(-3, 30), b"-0", b"%d" % rng.choice([2**31 - 1, 2**31, -2**31, -2**31 - 1]),
        b"5.0", b"1e1", b"-2.5E-3", b"true", b"false", b"null", b'"%d"' % rng.randint(0, 30),
        b'"0x%x"' % rng.randint(0, 30), b'"+%d"' % rng.randint(0, 9), b'"00%d"' % rng.randint(0, 9),
        b'"%d "' % rng.randint(0, 9), b'"text"', b'"\\"esc\\u0041\\/"', '"é"'.encode(), b'""'])


def blank(rng):
    return rng.choice([b"", b"", b"", b" ", b"\t", b"  ", b" \r", b"\n", b"\n  ", b"\r\n"])


# The stream as jq reads one: a byte order mark, then texts one a line,
# several on a line, over many lines, each after an RS or not, with lines
# that are not JSON and texts broken off among them. Each part is (kind,
# bytes): "text" for a JSON text, "as is" for what must come out as it went.
rng = random.Random(32)
parts = [("as is", "\ufeff".encode())]
texts = CRAFTED + [pieces(rng) for _ in range(3000)]
rng.shuffle(texts)
for i, text in enumerate(texts):
    if i % 7 == 3:
        parts.append(("as is", rng.choice(NOT_JSON) + b"\n"))
    if i % 11 == 5:
        parts.append(("as is", rng.choice(BROKEN) + b"\n"))
    if i % 5 == 1:
        parts.append(("as is", b"\x1e"))
    core = text.strip(b" \t\r\n")
    start = text.index(core)
    parts += [("as is", text[:start]), ("text", core), ("as is", text[start + len(core):])]
    parts.append(("as is", rng.choice([b"\n", b"\n", b"\n", b" ", b"\r\n", b"\n\n"])))
data = b"".join(p for _, p in parts)
got = annotate(data, chunks=True)
problems = []
at = valid = added_total = 0
out = got.decode("utf-8", "surrogateescape")
for kind, part in parts:
    if kind == "as is":
        expected = part.decode("utf-8", "surrogateescape")
        if not out.startswith(expected, at):
            problems.append("at %d: %r, want %r as it went in" % (at, out[at:at + 60], expected))
            break
        at += len(expected)
        continue
    doc = parse(part.decode("utf-8"))
    if doc is None:
        problems.append("a text of the test that is no JSON: %r" % part)
        break
    try:
        got_doc, end = DECODER.raw_decode(out, at)
    except ValueError:
        problems.append("at %d: no JSON text out for %r: %r" % (at, part, out[at:at + 80]))
        break
    added = []
    want = model(doc, added)
    if got_doc != want:
        problems.append("%r -> %r, want %r" % (part, out[at:end], want))
    # What was added taken out, in order, gives the text back.
    if not inserted_only(part, out[at:end].encode("utf-8", "surrogateescape"), added):
        problems.append("%r -> %r: not the text once what was added is out" % (part, out[at:end]))
    valid += 1
    added_total += len(added)
    at = end
if not problems and at != len(out):
    problems.append("more out than went in: %r" % out[at:at + 60])
if annotate(got) != got:
    problems.append("annotated twice is not annotated once")
for p in problems[:20]:
    print("  " + p)
print("  %d texts among %d bytes, %d members and texts added" % (valid, len(data), added_total))
sys.exit(1 if problems or added_total < 1000 else 0)
EOF
result "JSON texts of any layout stay valid with exactly what the rules add; twice is once"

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
         b" " * 100 + b"}\n"),
        # However a text is laid out: over 256 Mi lines, and a string of
        # 128 MiB of fields and escapes, each field's text put in.
        ("one text over 256 Mi lines", [(b'{"cmd":5,', 1), (b"\n" * mib, 256), (b'"rat":1}\n', 1)],
         b'\n"rat":1,"rat_text":"rat_wlan"}\n'),
        ("a string of 128 MiB of fields and escapes",
         [(b'{"a":"', 1), (b"cmd=5 \\n\\u0020" * (mib // 16), 128), (b'","cmd":5}\n', 1)],
         b'cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD) \\n\\u0020","cmd":5,"cmd_text":"ZEL_REQUEST_DEREG_ROLE_CMD"}\n')]:
    peak, ok = peak_of(parts, tail)
    print("  %s: peak resident size %d KiB (of every child so far), output %s" % (what, peak, ok))
    results.append(ok and peak < 32 * 1024)
sys.exit(0 if all(results) else 1)
EOF
result "live lines, a read error, and flat memory for 256 MiB members, blanks, lines and fields"

finish
