# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A quoted key of the longest length that starts a chunk, its opening
# quote at the end of the last one: the scan reads the byte before its
# chunk, which is right when the chunks are one block and an error that
# only AddressSanitizer sees when each chunk is a block of its own.
set(plant_unit tools/zelname/annotate.cpp)
set(plant_find [=[  if (static_cast<size_t>(end - data) < keys_.longest() + 2) return keyAcrossChunks(data, end);]=])
set(plant_replace [=[  if (static_cast<size_t>(end - data) < keys_.longest() + 1) return keyAcrossChunks(data, end);]=])
set(plant_found [=[AddressSanitizer: heap-buffer-overflow]=])
