// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// A block whose last pointer is dropped: a definite leak, which memcheck
// and LeakSanitizer must report. Nothing else is wrong with it.
#include <cstdio>
#include <cstdlib>

void* volatile kept;

int main() {
  kept = std::malloc(64);
  std::printf("%p\n", kept);
  kept = nullptr;
  return 0;
}
