// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Two threads writing one int unsynchronised: ThreadSanitizer must report
// the race.
#include <cstdio>
#include <thread>

int shared;

int main() {
  std::thread other([] {
    for (int i = 0; i < 1000; ++i) shared = shared + 1;
  });
  for (int i = 0; i < 1000; ++i) shared = shared + 1;
  other.join();
  std::printf("%d\n", shared);
  return 0;
}
