#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelname --mmexternal as rsyslog runs it: a rsyslogd of the test's own
# (private work folder, pid file and configuration, never the system's
# service) on a free port of 127.0.0.1, with docs/zelname-rsyslog.conf
# included as the documents show it, only the binary's path and the mode
# put in. Each ruleset writes every message before and after "call
# zelname", and what the modifier made must be what zelname --annotate (or
# --annotate --json for the $! tree) makes of the message before, so the
# stream tool and the modifier never disagree:
# - msg: thousands of messages of every field form, near misses and
#   invalid UTF-8 (left as it came);
# - fulljson: messages of several lines in octet-counted frames, and @cee:
#   JSON parsed into $! by mmjsonparse, the tree after compared member by
#   member with the tree before plus its texts, and a message of 3 MB;
# - 4 worker threads: more than one zelname running, every message once;
# - the modifier killed mid-stream: every message once, and those after
#   rsyslog started it again decoded.
# No fixed sleeps: each wait is on the output, with a bound.
# Usage: zelname_rsyslog_test.sh SNIPPET ZELNAME
# Needs: rsyslogd python3
#   (skips without rsyslogd or python3)
set -u
(($# == 2)) || { echo "usage: $0 SNIPPET ZELNAME"; exit 2; }
snippet=$1
zelname=$(realpath "$2")
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
command -v python3 >/dev/null || skip python3 "the rsyslog checks' message maker and judge"

# First without the daemon: a message of 64 MiB, fields all along it, in
# msg and in fulljson (as msg and as a member of $!), costs what a short one
# does (the answer spills to a file), and its answer is whole.
python3 - "$zelname" <<'EOF'
import json, os, sys, threading
zelname = sys.argv[1]
# Each line made as it is written: a child forked from a python holding
# 64 MiB would count them in its peak.
block, blocks = b"cmd=5 rat=1 " * 5461, 1024
member = b'{"cmd": 5}, ' * 5957
cases = [("msg", b"seq=1 ", block, b""), ("fulljson", b'{ "msg": "', block, b'" }'),
         ("fulljson", b'{ "$!": { "big": [', member, b'{}], "cmd": 5 } }')]
bad = 0
peak = 0
for mode, start, repeated, end in cases:
    # posix_spawn, not fork: a forked child would count this python's pages
    # in its peak; wait4 gives the child's own.
    to_child, to_zelname = os.pipe()
    from_zelname, to_parent = os.pipe()
    pid = os.posix_spawn(zelname, [zelname, "--mmexternal=" + mode], os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, to_child, 0),
                                       (os.POSIX_SPAWN_DUP2, to_parent, 1),
                                       (os.POSIX_SPAWN_CLOSE, to_zelname),
                                       (os.POSIX_SPAWN_CLOSE, from_zelname)])
    os.close(to_child)
    os.close(to_parent)
    def write():
        with open(to_zelname, "wb") as pipe:
            pipe.write(start)
            for _ in range(blocks):
                pipe.write(repeated)
            pipe.write(end + (b"\ncmd=5\n" if mode == "msg" else b"\n{}\n"))
    writer = threading.Thread(target=write)
    writer.start()
    # Read as it comes, so that this python stays small for the next spawn.
    text = b"ZEL_REQUEST_DEREG_ROLE_CMD"
    got, lines, head, tail = 0, 0, b"", b""
    with open(from_zelname, "rb") as pipe:
        while piece := pipe.read(1 << 16):
            joined = tail + piece
            got += joined.count(text) - tail.count(text)
            lines += piece.count(b"\n")
            head = head or piece[:16]
            tail = joined[-64:]
    writer.join()
    _, status, usage = os.wait4(pid, 0)
    peak = max(peak, usage.ru_maxrss >> 10)
    want = repeated.count(b"cmd") * blocks + end.count(b"cmd")
    second = b'{"msg":"cmd=5(' + text if mode == "msg" else b"{}"
    size = len(start) + len(repeated) * blocks + len(end)
    if status != 0 or got != want + (mode == "msg") or lines != 2 or not head.startswith(b'{"') \
            or not tail.endswith(b"}\n" + second + (b')"}\n' if mode == "msg" else b"\n")):
        bad += 1
        print(f"  {mode}, {size} bytes: status {status}, {got} texts, not {want}, {lines} lines,"
              f" {head!r}...{tail!r}")
rss = peak
print(f"  the largest zelname: {rss} MiB")
sys.exit(1 if bad or rss >= 24 else 0)
EOF
result "--mmexternal: messages of 64 MiB answered whole in under 24 MiB"

# Live, as rsyslog talks to it: one message written, the pipe kept open,
# and its answer must come before the next message is sent (rsyslog sends
# none until it has it), {} and a change alike, in each mode. An answer
# held in the output block would stall rsyslog's queue for good.
python3 - "$zelname" <<'EOF'
import os, select, subprocess, sys
zelname = sys.argv[1]
decoded = b'cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)'
cases = {"msg": [(b"nothing", b"{}"), (b"cmd=5", b'{"msg":"' + decoded + b'"}')],
         "rawmsg": [(b"cmd=5", b'{"rawmsg":"' + decoded + b'"}'), (b"nothing", b"{}")],
         "fulljson": [(b'{"msg":"cmd=5","$!":{"a":1}}', b'{"msg":"' + decoded + b'"}'),
                      (b"[1]", b"{}"), (b'{"msg":"x"}', b"{}")]}
bad = 0
for mode, exchanges in cases.items():
    proc = subprocess.Popen([zelname, "--mmexternal=" + mode], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for message, want in exchanges:
        proc.stdin.write(message + b"\n")
        proc.stdin.flush()
        got = b""
        # Bounded: 10 s for a line that takes microseconds.
        while not got.endswith(b"\n") and select.select([proc.stdout], [], [], 10)[0]:
            piece = os.read(proc.stdout.fileno(), 1 << 16)
            if not piece:
                break
            got += piece
        if got != want + b"\n":
            bad += 1
            print(f"  {mode}: {message!r} with the pipe open: {got!r}, not {want!r}")
            break  # the rest would wait as long
    proc.stdin.close()
    proc.stdout.close()
    if proc.wait(10) != 0:
        bad += 1
        print(f"  {mode}: status {proc.returncode} at the end of input")
sys.exit(1 if bad else 0)
EOF
result "--mmexternal: each answer written before the next message, the pipe open"

rsyslogd=$(command -v rsyslogd || echo /usr/sbin/rsyslogd)
[[ -x $rsyslogd ]] || skip rsyslog "zelname --mmexternal under a real rsyslogd"
work=
scratch_dir work
daemon_pid=
stop_daemon() {
  [[ -n $daemon_pid ]] || return 0
  kill -TERM "$daemon_pid" 2>/dev/null
  # Bounded: a daemon that does not stop is killed.
  local i
  for ((i = 0; i < 300; i++)); do
    kill -0 "$daemon_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$daemon_pid" 2>/dev/null
  wait "$daemon_pid" 2>/dev/null
  daemon_pid=
}
# shellcheck disable=SC2064  # the folder's name, fixed now
trap "stop_daemon; rm -rf '$work'" EXIT

# start_daemon NAME MODE WORKERS [GLOBAL...]: rsyslogd with the snippet in
# MODE, its input ruleset's queue run by WORKERS threads, writing
# NAME/before and NAME/after (one record a line: %msg% in msg mode,
# %jsonmesg% in fulljson); port is its port once it listens.
start_daemon() {
  local name=$1 mode=$2 workers=$3
  shift 3
  local dir=$work/$name
  mkdir -p "$dir/spool"
  sed "s|/usr/bin/zelname --mmexternal=msg|$zelname --mmexternal=$mode|; s|interface.input=\"msg\"|interface.input=\"$mode\"|" \
    "$snippet" >"$dir/snippet.conf"
  grep -q -- "--mmexternal=$mode" "$dir/snippet.conf" && grep -q "interface.input=\"$mode\"" "$dir/snippet.conf" ||
    die "$snippet: no binary=\"/usr/bin/zelname --mmexternal=msg\" and interface.input=\"msg\" to run"
  local template='%msg%\n' parse=
  if [[ $mode == fulljson ]]; then
    template='%jsonmesg%\n'
    parse='action(type="mmjsonparse")'
  fi
  cat >"$dir/rsyslog.conf" <<EOF
global(workDirectory="$dir/spool" maxMessageSize="4m" $*)
module(load="imtcp")
module(load="mmjsonparse")
input(type="imtcp" address="127.0.0.1" port="0" listenPortFileName="$dir/port" ruleset="in")
include(file="$dir/snippet.conf")
template(name="record" type="string" string="$template")
ruleset(name="in" queue.type="LinkedList" queue.workerThreads="$workers"
        queue.workerThreadMinimumMessages="20") {
  $parse
  action(type="omfile" file="$dir/before" template="record")
  call zelname
  action(type="omfile" file="$dir/after" template="record")
}
EOF
  "$rsyslogd" -n -f "$dir/rsyslog.conf" -i "$dir/rsyslogd.pid" 2>"$dir/stderr" &
  daemon_pid=$!
  local i
  for ((i = 0; i < 300; i++)); do
    [[ -s $dir/port ]] && break
    kill -0 "$daemon_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -s $dir/port ]] || die "$name: rsyslogd did not listen: $(cat "$dir/stderr")"
  port=$(<"$dir/port")
}

# wait_records FILE N: until FILE has N lines, for at most a minute.
wait_records() {
  local i
  for ((i = 0; i < 1200; i++)); do
    [[ -f $1 ]] && (($(wc -l <"$1") >= $2)) && return 0
    sleep 0.05
  done
  return 1
}

# The zelname processes rsyslogd runs, one pid a line.
modifiers() {
  local stat
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm _ ppid _ 2>/dev/null <"$stat" || continue
    [[ $comm == "(zelname)" && $ppid == "$daemon_pid" ]] && echo "$pid"
  done
}

# make_messages KIND COUNT FIRST >FRAMES: octet-counted frames, each with
# its seq=N; msg: every field form and invalid UTF-8, one line each;
# fulljson: messages of several lines and @cee: JSON.
make_messages() {
  python3 - "$@" <<'EOF'
import json, sys
kind, count, first = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
forms = [b"cmd=5", b"cmd:5", b'"cmd":5', b"'cmd':5", b"cmd = 5", b"cmd=\"7\"", b"cmd='7'",
         b"rat=0x1", b"ret=-1", b"subtype=+20", b"state=005", b"zel_rat_type:1", b"msg=6",
         b"cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)", b"cmd=99", b"cmd=1.5", b"cmd=1:30", b"xcmd=5",
         b"cmd=5x", b"cmd=", b"ret=2147483648", b"nothing at all", b"bytes \xff\xfe cmd=5",
         b"cut \xe2\x82 rat=1", b"\xc3\xa9t\xc3\xa9 rat=1", b"q\"uo\\te cmd=3"]
out = sys.stdout.buffer
for n in range(first, first + count):
    a, b = forms[n % len(forms)], forms[n // len(forms) % len(forms)]
    if kind == "msg":
        body = b"seq=%d %s and %s" % (n, a, b)
    elif n % 2:
        tree = {"seq": n, "cmd": n % 30, "event": {"rat": str(n % 6), "ret": -1, "x": [1, {"msg": 6}]},
                "keep": "a\nb", "state": "0x5", "deep": {"a": {"b": {"subtype": 20}}}}
        body = b"@cee:" + json.dumps(tree).encode()
    else:
        # JSON records: the forms that are UTF-8 only.
        a, b = (form if form.isascii() else b"cmd=9" for form in (a, b))
        body = b"seq=%d %s\nsecond line %s\n\tthird rat=1" % (n, a, b)
    frame = b"<13>Jan  4 03:00:00 host zel: " + body
    out.write(b"%d %s" % (len(frame), frame))
EOF
}

send() {
  python3 -c '
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(sys.stdin.buffer.read())
s.close()' "$port"
}

# judge_msg DIR [SEQS-AFTER]: every message of DIR/before once in
# DIR/after, as zelname --annotate makes it (as it came when it is not
# UTF-8); with SEQS-AFTER, only the messages from that seq on must be
# decoded, the others may be as they came.
judge_msg() {
  "$zelname" --annotate <"$1/before" >"$1/annotated" || return 1
  python3 - "$1" "${2:-0}" <<'EOF'
import collections, re, sys
d, decoded_from = sys.argv[1], int(sys.argv[2])
def lines(name):
    return open(f"{d}/{name}", "rb").read().split(b"\n")[:-1]
seq = lambda line: int(re.search(rb"seq=(\d+)", line).group(1))
want = {}
for before, annotated in zip(lines("before"), lines("annotated"), strict=True):
    try:
        before.decode("utf-8")
        wanted = annotated
    except UnicodeDecodeError:
        wanted = before
    want[seq(before)] = (before, wanted)
got = collections.Counter(lines("after"))
bad = 0
for n, (before, wanted) in sorted(want.items()):
    ok = {wanted} if n >= decoded_from else {wanted, before}
    found = [line for line in ok if got[line] > 0]
    if len(found) != 1 or sum(got[line] for line in ok) != 1:
        bad += 1
        if bad <= 3: print(f"  seq {n}: wanted {wanted!r}, got {[l for l in got if seq(l) == n]!r}")
    for line in found: got[line] -= 1
extra = sum(got.values())
if extra: print(f"  {extra} records more than the messages sent")
print(f"  {len(want)} messages, {bad} wrong")
sys.exit(1 if bad or extra or not want else 0)
EOF
}

# judge_json DIR: each record's msg as zelname --annotate makes it, and its
# $! tree equal, member by member, to zelname --annotate --json's of the
# tree before.
judge_json() {
  python3 - "$1" "$zelname" <<'EOF'
import json, re, subprocess, sys
d, zelname = sys.argv[1:]
def records(name):
    return [json.loads(line) for line in open(f"{d}/{name}", encoding="utf-8")]
before, after = records("before"), records("after")
sep = "\n\x1e\n"
msgs = subprocess.run([zelname, "--annotate"], input=sep.join(r["msg"] for r in before).encode(),
                      capture_output=True, check=True).stdout.decode().split(sep)
trees = subprocess.run([zelname, "--annotate", "--json"],
                       input="".join(json.dumps(r.get("$!", {})) + "\n" for r in before).encode(),
                       capture_output=True, check=True).stdout.decode().splitlines()
def seq(r):
    found = re.search(r'seq=(\d+)|"seq": (\d+)', r["rawmsg"])
    return int(found.group(1) or found.group(2))
want = {seq(r): (m, json.loads(t)) for r, m, t in zip(before, msgs, trees, strict=True)}
bad = 0
seen = set()
for r in after:
    n = seq(r)
    wanted = want.get(n)
    if n in seen or wanted is None or (r["msg"], r.get("$!", {})) != wanted:
        bad += 1
        if bad <= 3: print(f"  seq {n}: wanted {wanted!r}\n    got {(r['msg'], r.get('$!'))!r}")
    seen.add(n)
texts = sum(json.dumps(t).count("_text") for _, t in want.values())
print(f"  {len(want)} messages, {len(after)} records, {texts} texts in the trees, {bad} wrong")
sys.exit(1 if bad or len(after) != len(want) or not texts else 0)
EOF
}

# msg: thousands of one-line messages.
count=3000
start_daemon msg msg 1
make_messages msg "$count" 0 >"$work/msg.frames"
send <"$work/msg.frames"
wait_records "$work/msg/after" "$count"
result "msg: $count messages through rsyslogd"
run_check "msg: each message as zelname --annotate makes it, UTF-8 that is not as it came" \
  judge_msg "$work/msg"
stop_daemon

# fulljson: several lines a message, and $! from @cee: JSON.
count=2000
start_daemon json fulljson 1 'parser.escapeControlCharactersOnReceive="off"'
make_messages json "$count" 0 >"$work/json.frames"
send <"$work/json.frames"
wait_records "$work/json/after" "$count"
result "fulljson: $count messages through rsyslogd"
run_check "fulljson: msg's lines and each \$! member as zelname makes them" judge_json "$work/json"
# A message of 3 MB: its texts, in the memory of any other.
python3 -c '
import sys
body = b"seq=%d " % 90000 + b"cmd=5 rat=1 filler " * 160000
frame = b"<13>Jan  4 03:00:00 host zel: " + body
sys.stdout.buffer.write(b"%d %s" % (len(frame), frame))' >"$work/big.frames"
send <"$work/big.frames"
wait_records "$work/json/after" $((count + 1))
result "fulljson: a message of 3 MB through rsyslogd"
run_check "fulljson: the 3 MB message as zelname makes it" judge_json "$work/json"
stop_daemon

# Four worker threads: as many zelname processes, each message once.
count=6000
start_daemon workers msg 4
make_messages msg "$count" 0 >"$work/workers.frames"
send <"$work/workers.frames"
wait_records "$work/workers/after" "$count"
result "4 workers: $count messages through rsyslogd"
running=$(modifiers | wc -l)
if ((running > 1)); then ok "4 workers: $running zelname processes ran"; else fail "4 workers: $running zelname process"; fi
run_check "4 workers: each message once, as zelname --annotate makes it" judge_msg "$work/workers"
stop_daemon

# The modifier killed while rsyslogd feeds it: every message once; after the
# restart, which rsyslogd makes at the next message, each decoded.
count=40000
start_daemon kill msg 1
make_messages msg "$count" 0 >"$work/kill.frames"
send <"$work/kill.frames" &
sender=$!
wait_records "$work/kill/after" 1
first=$(modifiers)
[[ -n $first ]] && kill -KILL "$first"
done_at_kill=$(wc -l <"$work/kill/after")
wait "$sender"
if [[ -n $first ]] && ((done_at_kill < count)); then
  ok "kill: zelname $first killed after $done_at_kill of $count messages"
else
  fail "kill: no zelname to kill mid-stream (pid '$first', $done_at_kill of $count done)"
fi
wait_records "$work/kill/after" "$count"
result "kill: the first $count messages through rsyslogd"
restarted=$(modifiers)
if [[ -n $restarted && $restarted != "$first" ]]; then
  ok "kill: rsyslogd started zelname again ($restarted)"
else
  fail "kill: no new zelname ('$restarted')"
fi
make_messages msg 3000 "$count" >"$work/kill2.frames"
send <"$work/kill2.frames"
wait_records "$work/kill/after" $((count + 3000))
result "kill: 3000 more messages through rsyslogd"
run_check "kill: each message once, those after the restart decoded" \
  judge_msg "$work/kill" "$count"
stop_daemon
finish
