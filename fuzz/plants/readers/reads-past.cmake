# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# getUint32 reads a fifth byte and throws it away: the value is right, and
# only a target whose buffer ends where the field does sees the read.
set(plant_unit src/readers.cpp)
set(plant_find [=[  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |]=])
set(plant_replace [=[  static_cast<void>(*reinterpret_cast<const volatile uint8_t*>(bytes + 4));
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |]=])
set(plant_found [=[AddressSanitizer: heap-buffer-overflow]=])
