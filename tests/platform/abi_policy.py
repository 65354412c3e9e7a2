#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""The compatibility policy of CONTRIBUTING.md, held to the version script.

A released version node never changes: no symbol added to it, none dropped
or moved to another node, the node neither renamed nor dropped; additions
come in one new node, ZELUTILS_MAJOR.MINOR for the minor version after the
newest release, inheriting the node before it, and a change that adds one
says so under "## Unreleased" in CHANGELOG.md. What each release exported is
the version script (cmake/zelutils.map) as that release's commit had it;
the Debian symbols file (debian/libzelutils1.symbols) must list the same
symbols in the same nodes, each with its node's version (ZELUTILS_1 is
1.0.0, ZELUTILS_1.2 is 1.2.0) as the first that shipped it.

  abi_policy.py SOURCE_DIR
      the tree against its own history. Only the branch reaches a clone,
      never a tag, so a release is its "## X.Y.Z - DATE" heading of
      CHANGELOG.md, and its commit the first one whose CHANGELOG.md has the
      heading. A release whose heading a commit before HEAD added is frozen;
      the newest heading, if not committed yet or added by HEAD, is the
      release being made, whose node may still change.
  abi_policy.py --map MAP --symbols SYMBOLS [--released VERSION=MAP]...
                [--making VERSION] [--no-unreleased]
      the same rules on the files given: VERSION=MAP a release frozen with
      that script, --making the release being made, --no-unreleased a
      CHANGELOG.md without an "## Unreleased" section.

Prints one line per problem, naming the symbol or the node and the fix, and
exits 1 if there was one.
"""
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


def git(source, *args):
    return subprocess.run(["git", "-C", source, *args], check=True, capture_output=True,
                          text=True).stdout


def releases(source):
    """([(version, map text)] of the frozen releases, oldest first, the release
    being made or None, whether CHANGELOG.md has "## Unreleased", and its
    newest release heading)."""
    with open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8") as f:
        changelog = f.read()
    headings = re.findall(r"^(## (\d+\.\d+\.\d+) - \d{4}-\d{2}-\d{2})$", changelog, flags=re.M)
    unreleased = re.search(r"^## *\[?unreleased\]?", changelog, flags=re.M | re.I) is not None
    if git(source, "rev-parse", "--is-shallow-repository").strip() == "true":
        sys.exit("abi_policy: a shallow clone: the releases' version scripts need the history"
                 " (git fetch --unshallow)")
    head = git(source, "rev-parse", "HEAD").strip()
    frozen, making = [], None
    for index, (_, version) in enumerate(headings):
        # -S lists the commits that change how often the heading occurs,
        # newest first: the last added it.
        found = git(source, "log", "--format=%H", f"-S## {version} - ", "--", "CHANGELOG.md").split()
        if index == 0 and (not found or found[-1] == head):
            making = version  # its node may change until a later commit
            continue
        if not found:
            sys.exit(f"abi_policy: no commit adds CHANGELOG.md's heading of {version}")
        frozen.append((version, git(source, "show", f"{found[-1]}:cmake/zelutils.map")))
    frozen.reverse()
    return frozen, making, unreleased, headings[0][0] if headings else None


def main(argv):
    if len(argv) == 2 and not argv[1].startswith("-"):
        source = argv[1]
        with open(os.path.join(source, "cmake/zelutils.map"), encoding="utf-8") as f:
            map_text = f.read()
        with open(os.path.join(source, "debian/libzelutils1.symbols"), encoding="utf-8") as f:
            symbols_text = f.read()
        released, making, unreleased, newest_heading = releases(source)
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
    problems = check(map_text, symbols_text, released, map_name, symbols_name, making, unreleased,
                     newest_heading)
    for problem in problems:
        print(problem)
    nodes = parse_map(map_text)
    if problems:
        return 1
    print(f"ok: {len(nodes)} nodes ({', '.join(n for n, _, _ in nodes)}), as the symbols file has them;"
          f" {', '.join(v for v, _ in released) or 'no release'} frozen"
          f"{f'; {making} being made' if making else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
