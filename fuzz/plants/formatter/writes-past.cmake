# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A cut output terminated one byte past the capacity: seen only by a target
# whose buffer is exactly the capacity it passes (a padded one hides it).
set(plant_unit src/diagnostics.cpp)
set(plant_find [=[  if (written < 0) dest[0] = '\0';]=])
set(plant_replace [=[  if (written < 0) dest[0] = '\0';
  if (written >= capacity) dest[capacity] = '\0';]=])
set(plant_found [=[AddressSanitizer: heap-buffer-overflow]=])
