#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3 git
"""The compatibility policy of CONTRIBUTING.md, held to the version script.

A released version node never changes: no symbol added to it, none dropped
or moved to another node, the node neither renamed nor dropped; additions
come in one new node, ZELUTILS_MAJOR.MINOR for the minor version after the
newest release, inheriting the node before it, and a change that adds one
says so under "## Unreleased" in CHANGELOG.md. What each release exported is its record,
abi/released/X.Y.Z.map, written by the release and never edited after: the
version script as released, under a comment giving the sha256 of the files
the ABI is made of and of the record before it. The Debian symbols file
(debian/libzelutils1.symbols) must list the same symbols in the same nodes,
each with its node's version (ZELUTILS_1 is 1.0.0, ZELUTILS_1.2 is 1.2.0) as
the first that shipped it.

  abi_policy.py SOURCE_DIR
      the tree against its records, no tag and no history needed: each
      dated "## X.Y.Z - DATE" heading of CHANGELOG.md has its record but the
      newest, which without one is the release being made (its node may
      still change); each record names the one before it by its hash, and
      its version script by its hash; a change to the header, src/kinds.h
      or the version script since the newest record needs "## Unreleased".
      Where SOURCE_DIR is a git work tree, each record must also be as the
      commit that added it has it, and a newest heading a later commit has
      shipped must have its record.
  abi_policy.py --record SOURCE_DIR VERSION
      write abi/released/VERSION.map from the tree's files (the release's
      step; it refuses to rewrite a record).
  abi_policy.py --map MAP --symbols SYMBOLS [--released VERSION=MAP]...
                [--making VERSION] [--no-unreleased]
      the node rules on the files given: VERSION=MAP a release frozen with
      that script, --making the release being made, --no-unreleased a
      CHANGELOG.md without an "## Unreleased" section.

Prints one line per problem, naming the symbol or the node and the fix, and
exits 1 if there was one.
"""
import hashlib
import os
import re
import subprocess
import sys

NODE = re.compile(r"^ZELUTILS_(\d+)(?:\.(\d+))?$")


def parse_map(text):
    """[(node, parent, [symbol...])] in the script's order; C++ names without spaces."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    nodes = []
    for match in re.finditer(r"([A-Za-z0-9_.]+)\s*\{(.*?)\}\s*([A-Za-z0-9_.]*)\s*;\s*(?=[A-Za-z0-9_.]+\s*\{|$)",
                             text, flags=re.S):
        name, body, parent = match.group(1), match.group(2), match.group(3) or None
        symbols = []
        listing = False
        # Token by token, so that a node written on one line, as
        # CONTRIBUTING.md's example is, reads as one written a symbol a line.
        for token in re.finditer(r'global:|local:|extern\s*"[^"]*"|"([^"]+)"|([A-Za-z_][A-Za-z0-9_]*)', body):
            word = token.group(0)
            if word in ("global:", "local:"):
                listing = word == "global:"
            elif listing and token.group(1):
                symbols.append(token.group(1).replace(" ", ""))
            elif listing and token.group(2):
                symbols.append(token.group(2))
        nodes.append((name, parent, symbols))
    return nodes


def parse_symbols(text):
    """({node: version}, {(symbol, node): version}) from a dpkg symbols file."""
    nodes, symbols = {}, {}
    for line in text.splitlines():
        if not line.startswith(" "):
            continue
        match = re.match(r'^ (?:\(c\+\+\)"(.+)@([A-Za-z0-9_.]+)"|([^@\s]+)@([A-Za-z0-9_.]+)) (\S+)', line)
        if not match:
            continue
        name = (match.group(1) or match.group(3)).replace(" ", "")
        node = match.group(2) or match.group(4)
        version = match.group(5)
        if name == node:
            nodes[node] = version
        else:
            symbols[(name, node)] = version
    return nodes, symbols


def node_version(node):
    """ZELUTILS_1 is 1.0.0, ZELUTILS_1.2 is 1.2.0; None for another name."""
    match = NODE.match(node)
    if not match:
        return None
    return (int(match.group(1)), int(match.group(2) or 0), 0)


def dotted(version):
    return ".".join(str(part) for part in version)


def parse_version(text):
    return tuple(int(part) for part in text.split("."))


def check(map_text, symbols_text, released, map_name="cmake/zelutils.map",
          symbols_name="debian/libzelutils1.symbols", making=None, unreleased=None, newest_heading=None):
    """The problems, one line each.

    released: [(version text, map text)] of the frozen releases, oldest
    first; making: the version of the release being made, or None;
    unreleased: whether CHANGELOG.md has an "## Unreleased" section (None:
    not known); newest_heading: the newest release's heading, for the fix.
    """
    problems = []
    nodes = parse_map(map_text)
    if not nodes:
        return [f"{map_name}: no version node read"]
    where = {}
    for name, _, symbols in nodes:
        for symbol in symbols:
            if symbol in where:
                problems.append(f"{symbol}: in both {where[symbol]} and {name} of {map_name}")
            where.setdefault(symbol, name)

    # Node names and order: ZELUTILS_MAJOR, then minors rising, each
    # inheriting the one before.
    previous = None
    for name, parent, _ in nodes:
        version = node_version(name)
        if version is None:
            problems.append(f"node {name} of {map_name}: not ZELUTILS_MAJOR or ZELUTILS_MAJOR.MINOR")
        elif previous is None:
            if parent is not None or version[1] != 0:
                problems.append(f"node {name} of {map_name}: the first node is ZELUTILS_MAJOR and inherits none")
        else:
            if parent != previous[0]:
                problems.append(f"node {name} of {map_name}: inherits {parent or 'nothing'}, not {previous[0]},"
                                " the node before it")
            if previous[1] is not None and (version[0] != previous[1][0] or version <= previous[1]):
                problems.append(f"node {name} of {map_name}: not a later minor version than {previous[0]}")
        previous = (name, version)

    # The symbols file lists the same symbols in the same nodes, each node
    # and symbol with the node's version.
    file_nodes, file_symbols = parse_symbols(symbols_text)
    for name, _, _ in nodes:
        version = node_version(name)
        want = dotted(version) if version else None
        if name not in file_nodes:
            problems.append(f"node {name}: in {map_name}, not in {symbols_name} (add {name}@{name} {want})")
        elif want and file_nodes[name] != want:
            problems.append(f"node {name}: {symbols_name} gives it {file_nodes[name]}, not {want}")
    for name in sorted(set(file_nodes) - {n for n, _, _ in nodes}):
        problems.append(f"node {name}: in {symbols_name}, not in {map_name}")
    listed = {(symbol, node) for node, _, symbols in nodes for symbol in symbols}
    for symbol, node in sorted(listed - set(file_symbols)):
        other = [n for s, n in file_symbols if s == symbol]
        if other:
            problems.append(f"{symbol}: in {node} of {map_name}, in {', '.join(other)} of {symbols_name}")
        else:
            problems.append(f"{symbol}: in {node} of {map_name}, not in {symbols_name}")
    for symbol, node in sorted(set(file_symbols) - listed):
        if symbol not in where:
            problems.append(f"{symbol}: in {node} of {symbols_name}, not in {map_name}")
    for (symbol, node), version in sorted(file_symbols.items()):
        want = node_version(node)
        if want and version != dotted(want):
            problems.append(f"{symbol}: {symbols_name} gives it {version}, but its node {node} is"
                            f" {dotted(want)}'s")

    # Each released node as its release had it; no node added for a version
    # already released.
    current = {name: set(symbols) for name, _, symbols in nodes}
    newest = None
    for version_text, released_text in released:
        version = parse_version(version_text)
        newest = version if newest is None or version > newest else newest
        for name, _, symbols in parse_map(released_text):
            if name not in current:
                problems.append(f"node {name}: released in {version_text}, missing from {map_name}"
                                " (dropped or renamed)")
                continue
            for symbol in sorted(set(symbols) - current[name]):
                moved = where.get(symbol)
                if moved:
                    problems.append(f"{symbol}: moved from {name}, as {version_text} released it, to {moved}")
                else:
                    problems.append(f"{symbol}: dropped from {name}, as {version_text} released it")
            for symbol in sorted(current[name] - set(symbols)):
                problems.append(f"{symbol}: added to {name}, which {version_text} released without it;"
                                " a new symbol goes in a node of the next minor version")
    if newest is not None:
        released_nodes = {name for _, text in released for name, _, _ in parse_map(text)}
        following = (newest[0], newest[1] + 1, 0)
        fresh = []
        for name, _, symbols in nodes:
            version = node_version(name)
            if not version or name in released_nodes:
                continue
            fresh.append(f"{name} ({', '.join(symbols)})")
            if version <= newest:
                problems.append(f"node {name}: for {dotted(version)}, but {dotted(newest)} is released"
                                f" without it ({', '.join(symbols)}); use a node of the next minor version,"
                                f" ZELUTILS_{following[0]}.{following[1]}")
            elif version != following:
                problems.append(f"node {name} of {map_name}: after {dotted(newest)} the new node is"
                                f" ZELUTILS_{following[0]}.{following[1]}, for the next minor version")
            elif making and parse_version(making)[:2] != version[:2]:
                problems.append(f"node {name}: new in the release being made, {making}, which it makes"
                                f" {dotted(version)} (added symbols are a minor version)")
        # What a change adds to the ABI is news for the next release: with
        # no release being made, it needs an entry under "## Unreleased".
        if fresh and making is None and unreleased is False:
            above = f" above {newest_heading}" if newest_heading else ""
            problems.append(f"CHANGELOG.md: no ## Unreleased section, but {map_name} has new since"
                            f" {dotted(newest)}: {'; '.join(fresh)}; open ## Unreleased{above} with a line for"
                            " it (CONTRIBUTING.md, Submitting a change, step 2)")
    return problems


RECORDS = "abi/released"
# The files the ABI is made of: a change to any of them since the newest
# release is news for the next one.
WATCHED = ("include/zelutils/ZelUtils.h", "src/kinds.h", "cmake/zelutils.map")
RELEASE_STEP = "CONTRIBUTING.md, Making a release, step 7"


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def record_text(version, previous, files):
    """A release's record: a version script whose first comment says what
    the release shipped. previous: (version, record bytes) or None; files:
    {path: bytes} of WATCHED, the version script last."""
    lines = [
        "/* Copyright 2026 The libzelutils Authors",
        "   SPDX-License-Identifier: Apache-2.0 */",
        f"/* What libzelutils {version} shipped, written by its release and never",
        "   edited after (CONTRIBUTING.md, Making a release): the record before",
        "   it, the sha256 of the files its ABI is made of, and below, its version",
        "   script as released. tests/platform/abi_policy.py holds the tree to it.",
        f"   release {version}",
        f"   previous {previous[0]} {sha256(previous[1])}" if previous else "   previous none",
    ]
    lines += [f"   sha256 {path} {sha256(files[path])}" for path in WATCHED]
    lines.append("*/")
    return ("\n".join(lines) + "\n").encode() + files["cmake/zelutils.map"]


def parse_record(data):
    """{"release": str, "previous": (version, hash) or None, "sha256": {path:
    hash}, "map": bytes}, or None for a file that is no record."""
    text = data.decode("utf-8", "replace")
    lines = text.split("\n")
    if "*/" not in lines:
        return None
    end = lines.index("*/")
    record = {"release": None, "previous": None, "sha256": {}}
    for line in lines[:end]:
        if match := re.fullmatch(r"   release (\S+)", line):
            record["release"] = match.group(1)
        elif match := re.fullmatch(r"   previous (\S+) ([0-9a-f]{64})", line):
            record["previous"] = (match.group(1), match.group(2))
        elif match := re.fullmatch(r"   sha256 (\S+) ([0-9a-f]{64})", line):
            record["sha256"][match.group(1)] = match.group(2)
    if record["release"] is None or set(record["sha256"]) != set(WATCHED):
        return None
    record["map"] = "\n".join(lines[end + 1:]).encode()
    return record


def version_key(text):
    return tuple(int(part) for part in text.split(".")) if re.fullmatch(r"\d+\.\d+\.\d+", text) else None


def read_records(source):
    """[(version, path, bytes)] of abi/released/*.map, oldest first."""
    folder = os.path.join(source, RECORDS)
    found = []
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        if name.endswith(".map") and version_key(name[:-4]):
            with open(os.path.join(folder, name), "rb") as f:
                found.append((name[:-4], f"{RECORDS}/{name}", f.read()))
    return sorted(found, key=lambda entry: version_key(entry[0]))


def git(source, *args):
    return subprocess.run(["git", "-C", source, *args], check=True, capture_output=True).stdout


def has_history(source):
    """Whether SOURCE is the top of a git work tree with a commit: a tarball,
    or one unpacked inside another repository, has no history of its own."""
    try:
        top = git(source, "rev-parse", "--show-toplevel").decode().strip()
        git(source, "rev-parse", "-q", "--verify", "HEAD")
    except (OSError, subprocess.CalledProcessError):
        return False
    return os.path.realpath(top) == os.path.realpath(source)


def tree_state(source):
    """(problems, released [(version, map text)], making, newest record) of
    the tree: its records, checked against each other, CHANGELOG.md and,
    where there is history, the commits that added them."""
    with open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8") as f:
        changelog = f.read()
    headings = [version for version in re.findall(r"^## (\d+\.\d+\.\d+) - \d{4}-\d{2}-\d{2}$", changelog,
                                                   flags=re.M)]
    unreleased = re.search(r"^## *\[?unreleased\]?", changelog, flags=re.M | re.I) is not None
    history = has_history(source)
    problems, released, records = [], [], {}
    # Records no commit before the release's own has: the release being
    # recorded, whose record a fix may still need written again.
    fresh_records = set()
    record_step = f"python3 tests/platform/abi_policy.py --record . VERSION ({RELEASE_STEP})"
    head = git(source, "rev-parse", "HEAD").decode().strip() if history else None

    def heading_commit(version):
        # -S lists the commits that change how often the heading occurs,
        # newest first: the last added it.
        found = git(source, "log", "--format=%H", f"-S## {version} - ", "--", "CHANGELOG.md").decode().split()
        return found[-1] if found else None

    # [version, path, bytes, record, the one line saying it was edited]
    entries = []
    for version, path, data in read_records(source):
        record = parse_record(data)
        if record is None or record["release"] != version:
            problems.append(f"{path}: not a record of release {version} (a release line, a sha256 line for each"
                            f" of {', '.join(WATCHED)}); it is written by {record_step}")
            continue
        edits = []
        if history:
            try:
                added = git(source, "log", "--format=%H", "--diff-filter=A", "--", path).decode().split()
                if not added or (added[-1] == head and heading_commit(version) in (head, None)):
                    fresh_records.add(version)
                if added and git(source, "show", f"{added[-1]}:{path}") != data:
                    edits.append(f"{path}: edited since {added[-1][:12]}, the commit that added it; a released"
                                 f" record is never edited: git checkout {added[-1][:12]} -- {path}")
            except subprocess.CalledProcessError as error:
                edits.append(f"{path}: git could not read its history: {error.stderr.decode().strip()}")
        if sha256(record["map"]) != record["sha256"]["cmake/zelutils.map"]:
            edits.append(f"{path}: its version script is not the one it records (sha256 of"
                         " cmake/zelutils.map); a released record is never edited: put it back as released")
        entries.append([version, path, data, record, edits[0] if edits else None])
    # Each record holds the one before it by its hash, so an older record
    # edited fails at the next even in a tarball; the newest is held by the
    # commit that added it, where there is history. One line a record: an
    # edited one freezes nothing, so its nodes do not fail again.
    for index, (version, path, _, record, _) in enumerate(entries):
        before = entries[index - 1] if index else None
        if before is None and record["previous"] is not None:
            problems.append(f"{path}: follows {record['previous'][0]}, which has no record in {RECORDS}")
        elif before is not None:
            if record["previous"] is None or record["previous"][0] != before[0]:
                problems.append(f"{path}: follows {record['previous'][0] if record['previous'] else 'none'},"
                                f" but the record before it is {before[0]}'s; a released record is never"
                                " dropped or edited")
            elif record["previous"][1] != sha256(before[2]) and before[4] is None:
                before[4] = (f"{before[1]}: edited after its release ({version}'s record gives it sha256"
                             f" {record['previous'][1][:12]}..., it has {sha256(before[2])[:12]}...); a"
                             " released record is never edited: put it back as released")
    for version, path, _, record, edited in entries:
        if version not in headings:
            problems.append(f"{path}: records {version}, but CHANGELOG.md has no heading ## {version} - DATE")
        if edited:
            problems.append(edited)
        else:
            records[version] = record
            released.append((version, record["map"].decode("utf-8", "replace")))
    recorded = {entry[0] for entry in entries}
    making = None
    for index, version in enumerate(headings):
        if version in recorded:
            continue
        if index > 0:
            problems.append(f"CHANGELOG.md: {version} has no record {RECORDS}/{version}.map; a release writes"
                            f" it with {record_step.replace('VERSION', version)}")
            continue
        making = version
        if history:
            # The newest heading without its record is the release being
            # made, until a commit after the one that added it has shipped it.
            added = heading_commit(version)
            if added and added != head:
                problems.append(f"CHANGELOG.md: {version} shipped in {added[:12]} without its record"
                                f" {RECORDS}/{version}.map; write it as that commit had the files,"
                                f" with {record_step.replace('VERSION', version)}")
    newest = max(recorded, key=version_key) if recorded else None
    if newest in records and making is None and not unreleased:
        changed = []
        for path in WATCHED:
            try:
                with open(os.path.join(source, path), "rb") as f:
                    data = f.read()
            except OSError:
                data = b""
            if sha256(data) != records[newest]["sha256"][path]:
                changed.append(path)
        if changed:
            heading = re.search(rf"^## {re.escape(newest)} - .*$", changelog, flags=re.M)
            above = f" above {heading.group(0)}" if heading else ""
            fix = (f"open ## Unreleased{above} with a line for it (CONTRIBUTING.md, Submitting a change,"
                   " step 2)")
            again = (f"remove {RECORDS}/{newest}.map and record it again"
                     f" ({record_step.replace('VERSION', newest)})")
            if newest in fresh_records:
                # Its record not yet shipped: the release of it being made,
                # and a fix after its record was written.
                fix = f"{newest} is being released: {again}"
            elif not history:
                fix += f", or if {newest} is being released, {again}"
            problems.append(f"CHANGELOG.md: no ## Unreleased section, but {', '.join(changed)} changed since"
                            f" {newest} ({RECORDS}/{newest}.map): {fix}")
    return problems, released, making, newest


def write_record(source, version):
    """abi/released/VERSION.map from the tree's files, after the newest record."""
    if not version_key(version):
        sys.exit(f"abi_policy: --record {version}: not a version X.Y.Z")
    path = os.path.join(source, RECORDS, f"{version}.map")
    if os.path.exists(path):
        sys.exit(f"abi_policy: {RECORDS}/{version}.map exists, and a released record is never rewritten"
                 " (before the release commit, remove it and record again)")
    older = [entry for entry in read_records(source) if version_key(entry[0]) < version_key(version)]
    later = [entry[0] for entry in read_records(source) if version_key(entry[0]) > version_key(version)]
    if later:
        sys.exit(f"abi_policy: --record {version}: {', '.join(later)} already recorded, later than it")
    files = {}
    for name in WATCHED:
        with open(os.path.join(source, name), "rb") as f:
            files[name] = f.read()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(record_text(version, (older[-1][0], older[-1][2]) if older else None, files))
    print(f"{RECORDS}/{version}.map: {version} recorded")


def main(argv):
    tree_problems, tree_mode = [], False
    if len(argv) == 4 and argv[1] == "--record":
        write_record(argv[2], argv[3])
        return 0
    if len(argv) == 2 and not argv[1].startswith("-"):
        source = argv[1]
        with open(os.path.join(source, "cmake/zelutils.map"), encoding="utf-8") as f:
            map_text = f.read()
        with open(os.path.join(source, "debian/libzelutils1.symbols"), encoding="utf-8") as f:
            symbols_text = f.read()
        tree_problems, released, making, _ = tree_state(source)
        tree_mode = True
        # The tree's own "no ## Unreleased" line covers a new node too.
        unreleased = newest_heading = None
        map_name, symbols_name = "cmake/zelutils.map", "debian/libzelutils1.symbols"
    else:
        args = argv[1:]
        map_path = symbols_path = making = unreleased = newest_heading = None
        released = []
        while args:
            if args[0] == "--no-unreleased":
                unreleased, args = False, args[1:]
                continue
            option, value, args = args[0], args[1] if len(args) > 1 else None, args[2:]
            if value is None:
                sys.exit(f"abi_policy: {option} needs a value")
            if option == "--map":
                map_path = value
            elif option == "--symbols":
                symbols_path = value
            elif option == "--making":
                making = value
            elif option == "--released" and "=" in value:
                version, path = value.split("=", 1)
                with open(path, encoding="utf-8") as f:
                    released.append((version, f.read()))
            else:
                sys.exit(__doc__)
        if not map_path or not symbols_path:
            sys.exit(__doc__)
        with open(map_path, encoding="utf-8") as f:
            map_text = f.read()
        with open(symbols_path, encoding="utf-8") as f:
            symbols_text = f.read()
        map_name, symbols_name = os.path.basename(map_path), os.path.basename(symbols_path)
    problems = tree_problems + check(map_text, symbols_text, released, map_name, symbols_name, making,
                                     unreleased, newest_heading)
    for problem in problems:
        print(problem)
    nodes = parse_map(map_text)
    if problems:
        return 1
    print(f"ok: {len(nodes)} nodes ({', '.join(n for n, _, _ in nodes)}), as the symbols file has them;"
          f" {', '.join(v for v, _ in released) or 'no release'} frozen"
          f"{f' by {RECORDS}' if tree_mode else ''}"
          f"{f'; {making} being made' if making else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
