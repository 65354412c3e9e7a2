// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Test binaries that link diagnostic_capture.cpp replace the library's
// tzel_format_log_msg (the dynamic linker binds the library's calls to the
// executable's definition), so the diagnostics the library formats can be read.
#ifndef ZELUTILS_TESTS_DIAGNOSTIC_CAPTURE_H
#define ZELUTILS_TESTS_DIAGNOSTIC_CAPTURE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace zelutils_test {

struct Diagnostic {
  int32_t capacity;
  std::string text;
};

// Diagnostics formatted since the last call, oldest first.
std::vector<Diagnostic> takeDiagnostics();

}  // namespace zelutils_test

#endif  // ZELUTILS_TESTS_DIAGNOSTIC_CAPTURE_H
