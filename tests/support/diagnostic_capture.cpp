// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "diagnostic_capture.h"

#include <stdarg.h>
#include <stdio.h>

#include <mutex>

#include <zelutils/ZelUtils.h>

namespace {

// Keeps every message passed to tzel_format_log_msg together with the capacity its caller gave,
// until a test collects the batch; gMutex guards the list on both sides.
std::mutex gMutex;
std::vector<zelutils_test::Diagnostic>& captured() {
  static std::vector<zelutils_test::Diagnostic> diagnostics;
  return diagnostics;
}

}  // namespace

extern "C" void tzel_format_log_msg(char* dest, int32_t capacity, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The caller gets a copy cut to its capacity, while the record keeps up to 1023 characters
  // whatever dest can hold.
  if (dest != nullptr && capacity > 0) snprintf(dest, static_cast<size_t>(capacity), "%s", text);
  std::lock_guard<std::mutex> lock(gMutex);
  captured().push_back({capacity, text});
}

namespace zelutils_test {

std::vector<Diagnostic> takeDiagnostics() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<Diagnostic> taken;
  taken.swap(captured());
  return taken;
}

}  // namespace zelutils_test
