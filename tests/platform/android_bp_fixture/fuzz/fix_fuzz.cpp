// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Stops on the input "crash", so that a corpus holding it must fail the replay.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <fix/fix.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 5 && memcmp(data, "crash", 5) == 0) abort();
  if (size > 0 && fix_name(data[0] % 16) == nullptr) abort();
  return 0;
}
