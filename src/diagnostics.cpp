// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#if defined(ZELUTILS_LOG_SINK_ANDROID)
#include <android/log.h>
#endif

#include <zelutils/ZelUtils.h>

#include "diagnostic.h"

extern "C" void tzel_vformat_log_msg(char* dest, int32_t capacity, const char* format,
                                     va_list args) {
  // The capacity test is signed on purpose: a negative capacity is a no-op,
  // not a huge size_t.
  if (dest == nullptr || capacity <= 0) return;
  if (format == nullptr) {
    dest[0] = '\0';
    return;
  }
  const int written = vsnprintf(dest, static_cast<size_t>(capacity), format, args);
  // On an encoding error vsnprintf may leave partial, unterminated output.
  if (written < 0) dest[0] = '\0';
}

// One set of rules for both entry points: the variadic one only gathers its
// arguments.
extern "C" void tzel_format_log_msg(char* dest, int32_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tzel_vformat_log_msg(dest, capacity, format, args);
  va_end(args);
}

#if defined(ZELUTILS_LOG_SINK_STDERR)

void zelutils::emitDiagnostic(const char* text) {
  static constexpr char kPrefix[] = "zelutils: ";
  constexpr size_t prefixLength = sizeof kPrefix - 1;
  char line[prefixLength + kDiagnosticCapacity];
  // A diagnostic holds at most capacity - 1 characters; strnlen keeps to that
  // even if the buffer was not terminated.
  const size_t textLength = strnlen(text, kDiagnosticCapacity - 1);
  memcpy(line, kPrefix, prefixLength);
  memcpy(line + prefixLength, text, textLength);
  line[prefixLength + textLength] = '\n';
  const int savedErrno = errno;
  // One call per line: stdio's stream lock keeps lines from several threads whole.
  fwrite(line, 1, prefixLength + textLength + 1, stderr);
  errno = savedErrno;
}

#elif defined(ZELUTILS_LOG_SINK_ANDROID)

void zelutils::emitDiagnostic(const char* text) {
  const int savedErrno = errno;
  __android_log_write(ANDROID_LOG_WARN, "ZelUtils", text);
  errno = savedErrno;
}

#endif
