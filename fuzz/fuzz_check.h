// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// A failed check in a fuzz target: report and abort, so libFuzzer keeps the input.
#ifndef ZELUTILS_FUZZ_FUZZ_CHECK_H
#define ZELUTILS_FUZZ_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                      \
    }                                                                               \
  } while (0)

#endif  // ZELUTILS_FUZZ_FUZZ_CHECK_H
