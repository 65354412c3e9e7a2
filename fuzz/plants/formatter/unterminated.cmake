# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A cut output without its terminating NUL, its bytes all right: only a
# target that checks the byte after them finds it.
set(plant_unit src/diagnostics.cpp)
set(plant_find [=[  if (written < 0) dest[0] = '\0';]=])
set(plant_replace [=[  if (written < 0) dest[0] = '\0';
  if (written >= capacity) dest[capacity - 1] = '#';]=])
set(plant_found [=[check failed: dest\[kept\] == '\\0']=])
