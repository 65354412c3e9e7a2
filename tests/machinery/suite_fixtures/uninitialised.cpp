// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// A branch on a heap value never written: memcheck must report it. Clean
// otherwise (no leak, exit 0), so only the uninitialised read can fail it.
#include <cstdio>
#include <cstdlib>

int main(int argc, char**) {
  int* value = static_cast<int*>(std::malloc(sizeof(int) * 4));
  if (value == nullptr) return 1;
  // The compiler may no longer assume the block unwritten, so it warns of
  // nothing (a warning would stop a -Werror build) and keeps the read.
  __asm__ volatile("" : : "r"(value) : "memory");
  if (value[argc] > 0) std::puts("positive");
  std::free(value);
  return 0;
}
