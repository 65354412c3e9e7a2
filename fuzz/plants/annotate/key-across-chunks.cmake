# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A key cut by a chunk's end is looked for in the new chunk alone, the
# tail of the last one forgotten: only a target that feeds the scanner in
# chunks sees fields lose their text.
set(plant_unit tools/zelname/annotate.cpp)
set(plant_find [=[  const size_t inTail = tailSize_ < reach - inChunk ? tailSize_ : reach - inChunk;]=])
set(plant_replace [=[  const size_t inTail = tailSize_ < reach - inChunk ? 0 : 0;]=])
set(plant_found [=[check failed]=])
