# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# getUint32 takes its third byte twice and its second never: the target's
# byte-by-byte sum must disagree.
set(plant_unit src/readers.cpp)
set(plant_find [=[static_cast<uint32_t>(bytes[1]) << 8 |]=])
set(plant_replace [=[static_cast<uint32_t>(bytes[2]) << 8 |]=])
set(plant_found [=[check failed: ZelUtils::getUint32\(field\) == littleEndian\(field, 4\)]=])
