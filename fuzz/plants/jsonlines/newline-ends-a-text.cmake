# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A newline inside an open text taken for a fault, as when texts were one a
# line: a text over many lines gets nothing past its first.
set(plant_unit tools/zelname/jsonlines.cpp)
set(plant_find [=[inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }]=])
set(plant_replace [=[inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }]=])
set(plant_found [=[check failed]=])
