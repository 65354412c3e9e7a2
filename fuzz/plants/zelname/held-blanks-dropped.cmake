# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A JSON element's blanks that came in pieces of their own are dropped
# instead of held: a line whole has none such, so only a target that feeds
# the printer in pieces sees its "input" lose them.
set(plant_unit tools/zelname/printer.cpp)
set(plant_find [=[  if (blank == size) {
    held_.add(data, size);
    return false;]=])
set(plant_replace [=[  if (blank == size) {
    return false;]=])
set(plant_found [=[check failed: printed\(input, &sizes, json\) == once]=])
