# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The look ahead for the next member's name goes one byte past its chunk:
# AddressSanitizer sees it only when each chunk is a block of its own.
set(plant_unit tools/zelname/jsonlines.cpp)
set(plant_find [=[  for (size_t matched = 0; ++p < end; ++matched) {]=])
set(plant_replace [=[  for (size_t matched = 0; ++p <= end; ++matched) {]=])
set(plant_found [=[AddressSanitizer: heap-buffer-overflow]=])
