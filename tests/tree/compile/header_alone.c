/* Copyright 2026 The libzelutils Authors
   SPDX-License-Identifier: Apache-2.0 */
/* The public header on its own, first in a C translation unit: the six
   enumerations as types and constants, and both formatters. */
#include <zelutils/ZelUtils.h>

zel_rat_type preferred_rat(void) { return ZEL_RAT_WLAN; }

void (*const formatters[2])(void) = {(void (*)(void))tzel_format_log_msg,
                                     (void (*)(void))tzel_vformat_log_msg};
