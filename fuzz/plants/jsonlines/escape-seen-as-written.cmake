# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# The text rule given an escape's letter instead of its character: "\ncmd=5"
# reads as the word ncmd, and its field gets no text.
set(plant_unit tools/zelname/jsonlines.cpp)
set(plant_find [=[      c = '\n';]=])
set(plant_replace [=[      c = 'n';]=])
set(plant_found [=[check failed]=])
