// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include <zelutils/ZelUtils.h>

#include "diagnostic.h"

namespace {

void reportNullInput() {
  char diagnostic[zelutils::kDiagnosticCapacity];
  diagnostic[0] = '\0';
  tzel_format_log_msg(diagnostic, sizeof diagnostic, "Invalid input passed NULL");
  zelutils::emitDiagnostic(diagnostic);
}

}  // namespace

// Byte by byte, so any alignment works and the host's byte order never shows.
uint32_t ZelUtils::getUint32(const uint8_t* bytes) {
  if (bytes == nullptr) {
    reportNullInput();
    return 0;
  }
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t ZelUtils::getUint16(const uint8_t* bytes) {
  if (bytes == nullptr) {
    reportNullInput();
    return 0;
  }
  return static_cast<uint16_t>(static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1])
                                                                     << 8);
}
