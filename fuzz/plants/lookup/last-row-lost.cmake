# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Each table's last row is a miss: the transcription the target reads has
# a text for it.
set(plant_unit src/names.cpp)
set(plant_find [=[  if (row != table.end()) return row->second;]=])
set(plant_replace [=[  if (row != table.end() && std::next(row) != table.end()) return row->second;]=])
set(plant_found [=[check failed: text != ZelUtils::EMPTY_STRING]=])
