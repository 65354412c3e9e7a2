# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# A sequence cut by the end of the text is read as far as its first byte
# claims: past the end, which only a target whose text ends where its heap
# block does sees (a std::string's terminating NUL stops the read unseen).
set(plant_unit tools/zelname/json.cpp)
set(plant_find [=[  if (length == 0 || length > size) return 0;]=])
set(plant_replace [=[  if (length == 0 || size == 0) return 0;]=])
set(plant_found [=[AddressSanitizer: heap-buffer-overflow]=])
