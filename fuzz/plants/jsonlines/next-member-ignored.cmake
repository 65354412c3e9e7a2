# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A held member's next name that is KEY_text is taken for another name:
# the member is added a second time, and annotating twice is no longer
# annotating once.
set(plant_unit tools/zelname/jsonlines.cpp)
set(plant_find [=[        add = nameMatched_ != name.size();]=])
set(plant_replace [=[        add = true;]=])
set(plant_found [=[check failed]=])
