# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The few-digits path of the number parser taken for any piece of digits,
# not only a number's first: "12" in pieces "1" and "2" is 2. Only a target
# that feeds the parser in pieces sees it (a header, so every unit that
# includes it is built planted).
set(plant_unit tools/zelname/number.h)
set(plant_find [=[    if (state_ == kStart && size > 0 && size < 10 && *data >= '1' && *data <= '9') {]=])
set(plant_replace [=[    if (size > 0 && size < 10 && *data >= '1' && *data <= '9') {]=])
set(plant_found [=[check failed: (parser\.result\(&split\) == model|split == want)]=])
