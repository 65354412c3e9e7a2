// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The public header compiles on its own, first in its translation unit.
#include <zelutils/ZelUtils.h>

const char* displayText() { return ZelUtils::getZelRatStr(ZEL_RAT_WLAN); }
