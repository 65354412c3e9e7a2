# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The first second byte after E0 one too low: the overlong E0 9F BF is taken
# as well-formed, and the member after it is added where the text must stop.
set(plant_unit tools/zelname/jsonlines.cpp)
set(plant_find [=[    if (c == 0xe0) *low = 0xa0;   // not overlong]=])
set(plant_replace [=[    if (c == 0xe0) *low = 0x9f;   // not overlong]=])
set(plant_found [=[check failed]=])
