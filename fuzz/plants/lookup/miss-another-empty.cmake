# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A miss gives an empty text, but not EMPTY_STRING, which callers compare
# the result with.
set(plant_unit src/names.cpp)
set(plant_find [=[  reportMiss(missFormat, static_cast<int>(value));
  return ZelUtils::EMPTY_STRING;]=])
set(plant_replace [=[  reportMiss(missFormat, static_cast<int>(value));
  static const char kEmpty[] = "";
  return kEmpty;]=])
set(plant_found [=[check failed: text == ZelUtils::EMPTY_STRING]=])
