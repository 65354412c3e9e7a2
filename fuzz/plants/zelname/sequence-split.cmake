# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A UTF-8 sequence cut at a piece's end is judged there, as if the input
# ended: each of its bytes becomes U+FFFD. Only a target that feeds the JSON
# string in pieces sees it.
set(plant_unit tools/zelname/json.cpp)
set(plant_find [=[    if (consumed < size) {
      carried_ = size - consumed;
      memcpy(carry_, p + consumed, carried_);
    }]=])
set(plant_replace [=[    if (consumed < size) escape(p + consumed, size - consumed, true);]=])
set(plant_found [=[check failed: json == jsonOf\(input, sizes\)]=])
