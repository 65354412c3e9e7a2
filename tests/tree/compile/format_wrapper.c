/* Copyright 2026 The libzelutils Authors
   SPDX-License-Identifier: Apache-2.0 */
/* A component's logging wrapper over tzel_vformat_log_msg, compiled three
   ways by the tests. As is, it must compile with the format checks made
   errors. With ZELUTILS_MISMATCH a caller passes a string for %d, which the
   wrapper's attribute must refuse. With ZELUTILS_NO_ATTRIBUTE the wrapper
   lacks the attribute, and tzel_vformat_log_msg's format(printf, 3, 0) must
   make the compiler say so (gcc's -Wsuggest-attribute=format, clang's
   -Wformat-nonliteral): without it the wrapper's callers go unchecked. */
#include <zelutils/ZelUtils.h>

#ifdef ZELUTILS_NO_ATTRIBUTE
#define WRAPPER_PRINTF(fmt_index, first_arg)
#else
#define WRAPPER_PRINTF(fmt_index, first_arg) ZELUTILS_PRINTF(fmt_index, first_arg)
#endif

static char line[128];

void component_log(const char* format, ...) WRAPPER_PRINTF(1, 2);
void component_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  tzel_vformat_log_msg(line, (int32_t)sizeof line, format, args);
  va_end(args);
}

void report(int value) {
#ifdef ZELUTILS_MISMATCH
  component_log("value=%d", "not an int");
#else
  component_log("value=%d", value);
#endif
}
