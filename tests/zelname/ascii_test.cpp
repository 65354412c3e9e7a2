// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The byte classes, against every byte value: ASCII only, whatever the
// locale, and a byte above 0x7f in none of them.
#include "ascii.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace zelname {
namespace {

TEST(Ascii, EveryByteInItsClasses) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const std::string digits = "0123456789";
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool letter = letters.find(c) != std::string::npos;
    const bool digit = byte != 0 && digits.find(c) != std::string::npos;
    // Catches a class that takes a vertical tab, a form feed or a newline
    // for a blank, or a byte of UTF-8 or the bytes next to the ranges
    // ('/', ':', '@', '[', '`', '{') for a word byte.
    EXPECT_EQ(isBlank(c), byte == ' ' || byte == '\t') << byte;
    EXPECT_EQ(isTrailing(c), byte == ' ' || byte == '\t' || byte == '\r') << byte;
    EXPECT_EQ(isDigit(c), digit) << byte;
    EXPECT_EQ(isWordByte(c), letter || digit || byte == '_') << byte;
  }
}

// The separator search at every place of buffers longer and shorter than
// its eight-byte step, with a near byte ('<', '>', ';', '9' differ from '='
// or ':' in one bit) everywhere else: catches a step that skips the last
// bytes of a block, a tail loop that stops early, and a byte found by a
// carry from its neighbour.
TEST(Ascii, NextSeparatorAtEveryPlace) {
  for (const char separator : {'=', ':'}) {
    for (const char near : {'<', '>', ';', '9', '\xbd', '\0'}) {
      for (size_t size = 0; size <= 25; ++size) {
        for (size_t at = 0; at <= size; ++at) {
          std::string text(size, near);
          if (at < size) text[at] = separator;
          const char* found = nextSeparator(text.data(), text.data() + size);
          EXPECT_EQ(found - text.data(), static_cast<std::ptrdiff_t>(at))
              << "separator " << separator << " at " << at << " of " << size;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelname
