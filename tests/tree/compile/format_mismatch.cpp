// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Compiled twice by the tests: as is it must compile; with
// ZELUTILS_MISMATCH the printf checking of tzel_format_log_msg must reject it.
#include <zelutils/ZelUtils.h>

void report(char* buffer) {
#ifdef ZELUTILS_MISMATCH
  tzel_format_log_msg(buffer, 16, "value=%d", "not an int");
#else
  tzel_format_log_msg(buffer, 16, "value=%d", 1);
#endif
}
