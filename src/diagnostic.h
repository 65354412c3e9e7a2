// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Internal: the library's own diagnostics are formatted into a stack buffer of
// this size through tzel_format_log_msg, handed to the build's sink, and dropped.
#ifndef ZELUTILS_SRC_DIAGNOSTIC_H
#define ZELUTILS_SRC_DIAGNOSTIC_H

#include <stdint.h>

#if defined(ZELUTILS_LOG_SINK_STDERR) && defined(ZELUTILS_LOG_SINK_ANDROID)
#error "choose one diagnostic sink: ZELUTILS_LOG_SINK_STDERR or ZELUTILS_LOG_SINK_ANDROID"
#endif

namespace zelutils {

constexpr int32_t kDiagnosticCapacity = 512;

#if defined(ZELUTILS_LOG_SINK_STDERR) || defined(ZELUTILS_LOG_SINK_ANDROID)
// Writes one formatted diagnostic to the sink; leaves errno as it found it.
// Reporters terminate their buffer before formatting, so a replacement
// tzel_format_log_msg that writes nothing still hands over a string.
void emitDiagnostic(const char* text);
#else
// No sink: the diagnostic is formatted and dropped.
inline void emitDiagnostic(const char*) {}
#endif

}  // namespace zelutils

#endif  // ZELUTILS_SRC_DIAGNOSTIC_H
