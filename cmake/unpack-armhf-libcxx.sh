#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Unpacks Debian's armhf libc++, libc++abi and libunwind into DIR for the
# arm32-libcxx build. apt works on a private state directory, so neither the
# host's architectures nor its installed packages change.
# Usage: cmake/unpack-armhf-libcxx.sh DIR
set -euo pipefail
dest=${1:?usage: unpack-armhf-libcxx.sh DIR}
packages=(libc++-14-dev libc++1-14 libc++abi-14-dev libc++abi1-14 libunwind-14 libunwind-14-dev)
[[ -f $dest/.unpacked ]] && exit 0
state=$dest/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$dest/debs"
: >"$state/status"
apt_opts=(-o APT::Architecture=armhf -o APT::Architectures=armhf
  -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o "Dir::State::Status=$state/status"
  -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update
(cd "$dest/debs" && apt-get "${apt_opts[@]}" -qq download "${packages[@]}")
for deb in "$dest"/debs/*.deb; do dpkg-deb -x "$deb" "$dest"; done
rm -rf "$state"
touch "$dest/.unpacked"
