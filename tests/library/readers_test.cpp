// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include <string.h>

#include <gtest/gtest.h>
#include <zelutils/ZelUtils.h>

#include "diagnostic_capture.h"

namespace {

using zelutils_test::takeDiagnostics;

struct Field {
  uint8_t bytes[4];
  uint32_t u32;
  uint16_t u16;
};

const Field kFields[] = {
    {{0x11, 0x22, 0x33, 0x44}, 0x44332211u, 0x2211u},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 4294967295u, 65535u},
    {{0x00, 0x00, 0x00, 0x00}, 0u, 0u},
    {{0x01, 0x00, 0x00, 0x80}, 0x80000001u, 0x0001u},
    {{0x80, 0x7F, 0x01, 0xFE}, 0xFE017F80u, 0x7F80u},
    // High bits in the middle bytes under a zero top byte: a sign-extended
    // byte 1 or 2 would fill the bits above it.
    {{0x00, 0x80, 0x80, 0x00}, 0x00808000u, 0x8000u},
};

TEST(Readers, LittleEndianAtEveryAlignment) {
  for (const Field& field : kFields) {
    for (size_t offset = 0; offset < 8; ++offset) {
      SCOPED_TRACE("offset " + std::to_string(offset) + " value " + std::to_string(field.u32));
      // Surround the field with bytes that would show if a reader strayed.
      uint8_t buffer[16];
      memset(buffer, 0xA5, sizeof buffer);
      memcpy(buffer + offset, field.bytes, sizeof field.bytes);
      EXPECT_EQ(ZelUtils::getUint32(buffer + offset), field.u32);
      EXPECT_EQ(ZelUtils::getUint16(buffer + offset), field.u16);
    }
  }
  EXPECT_TRUE(takeDiagnostics().empty());
}

TEST(Readers, NullGivesZeroAndItsDiagnostic) {
  takeDiagnostics();
  EXPECT_EQ(ZelUtils::getUint32(nullptr), 0u);
  EXPECT_EQ(ZelUtils::getUint16(nullptr), 0u);
  const auto diagnostics = takeDiagnostics();
  ASSERT_EQ(diagnostics.size(), 2u);
  for (const auto& diagnostic : diagnostics) {
    EXPECT_EQ(diagnostic.text, "Invalid input passed NULL");
    EXPECT_EQ(diagnostic.capacity, 512);
  }
}

}  // namespace
