#!/usr/bin/env python3
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
"""The compatibility policy of CONTRIBUTING.md, held to the version script.

A released version node never changes: no symbol added to it, none dropped
or moved to another node, the node neither renamed nor dropped; additions
come in a new node ZELUTILS_MAJOR.MINOR for a version not yet released,
inheriting the node before it. What each release exported is the version
script (cmake/zelutils.map) as that release's commit had it; the Debian
symbols file (debian/libzelutils1.symbols) must list the same symbols in the
same nodes, each with its node's version (ZELUTILS_1 is 1.0.0, ZELUTILS_1.2
is 1.2.0) as the first that shipped it.

  abi_policy.py SOURCE_DIR
      the tree against its own history: each "## X.Y.Z - DATE" heading of
      CHANGELOG.md is a release, its commit the tag vX.Y.Z, or, for a
      release older than the newest heading, the first commit whose
      CHANGELOG.md has the heading; the newest heading without a tag is the
      release being made, and its node is not frozen yet.
  abi_policy.py --map MAP --symbols SYMBOLS [--released VERSION=MAP]...
      the same rules on the files given (the self-test's fixtures).

Prints one line per problem, naming the symbol or the node, and exits 1 if
there was one.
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
        for line in body.replace("{", "\n").replace("}", "\n").splitlines():
            line = line.strip()
            if line.startswith("global:"):
                listing, line = True, line[len("global:"):].strip()
            elif line.startswith("local:"):
                listing = False
            if not listing or not line or line.startswith("extern"):
                continue
            quoted = re.match(r'"([^"]+)"\s*;', line)
            plain = re.match(r"([A-Za-z_][A-Za-z0-9_]*)\s*;", line)
            if quoted:
                symbols.append(quoted.group(1).replace(" ", ""))
            elif plain:
                symbols.append(plain.group(1))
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
          symbols_name="debian/libzelutils1.symbols"):
    """The problems, one line each. released: [(version text, map text)], oldest first."""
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
        for name, _, symbols in nodes:
            version = node_version(name)
            if version and name not in released_nodes and version <= newest:
                problems.append(f"node {name}: for {dotted(version)}, but {dotted(newest)} is released"
                                f" without it ({', '.join(symbols)}); use a node of the next minor version")
    return problems


def git(source, *args):
    return subprocess.run(["git", "-C", source, *args], check=True, capture_output=True,
                          text=True).stdout


def released_maps(source):
    """[(version, map text)] of each release in CHANGELOG.md, oldest first."""
    with open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8") as f:
        versions = re.findall(r"^## (\d+\.\d+\.\d+) - \d{4}-\d{2}-\d{2}$", f.read(), flags=re.M)
    if git(source, "rev-parse", "--is-shallow-repository").strip() == "true":
        sys.exit("abi_policy: a shallow clone: the releases' version scripts need the history")
    releases = []
    for index, version in enumerate(versions):
        try:
            commit = git(source, "rev-parse", "--verify", "-q", f"refs/tags/v{version}^{{commit}}").strip()
        except subprocess.CalledProcessError:
            commit = ""
        if not commit:
            if index == 0:
                continue  # the release being made: frozen once tagged
            found = git(source, "log", "--reverse", "--format=%H", f"-S## {version} - ", "--",
                        "CHANGELOG.md").split()
            if not found:
                sys.exit(f"abi_policy: no tag v{version} and no commit adds its CHANGELOG.md heading")
            commit = found[0]
        releases.append((version, git(source, "show", f"{commit}:cmake/zelutils.map")))
    releases.reverse()
    return releases


def main(argv):
    if len(argv) == 2 and not argv[1].startswith("-"):
        source = argv[1]
        with open(os.path.join(source, "cmake/zelutils.map"), encoding="utf-8") as f:
            map_text = f.read()
        with open(os.path.join(source, "debian/libzelutils1.symbols"), encoding="utf-8") as f:
            symbols_text = f.read()
        released = released_maps(source)
        map_name, symbols_name = "cmake/zelutils.map", "debian/libzelutils1.symbols"
    else:
        args = argv[1:]
        map_path = symbols_path = None
        released = []
        while args:
            option, value, args = args[0], args[1] if len(args) > 1 else None, args[2:]
            if value is None:
                sys.exit(f"abi_policy: {option} needs a value")
            if option == "--map":
                map_path = value
            elif option == "--symbols":
                symbols_path = value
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
    problems = check(map_text, symbols_text, released, map_name, symbols_name)
    for problem in problems:
        print(problem)
    nodes = parse_map(map_text)
    if problems:
        return 1
    print(f"ok: {len(nodes)} nodes ({', '.join(n for n, _, _ in nodes)}), as the symbols file has them;"
          f" {', '.join(v for v, _ in released) or 'no release'} frozen")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
