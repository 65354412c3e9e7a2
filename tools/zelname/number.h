// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's integers: an optional + or - sign, then decimal digits (a
// leading 0 is still decimal) or 0x or 0X and hexadecimal digits, parsed as
// their bytes go by, so a number of any length costs no memory.
#ifndef ZELUTILS_TOOLS_ZELNAME_NUMBER_H
#define ZELUTILS_TOOLS_ZELNAME_NUMBER_H

#include <stddef.h>
#include <stdint.h>

#include "ascii.h"

namespace zelname {

enum class Parse { kNotANumber, kOutOfRange, kOk };

class NumberParser {
 public:
  void reset() { *this = NumberParser(); }
  // The next bytes of the number.
  void feed(const char* data, size_t size) {
    // Most numbers are a few decimal digits given at once.
    if (state_ == kStart && size > 0 && size < 10 && *data >= '1' && *data <= '9') {
      uint64_t magnitude = 0;
      size_t i = 0;
      for (; i < size; ++i) {
        const unsigned digit = static_cast<unsigned>(data[i]) - '0';
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
      }
      if (i == size) {
        magnitude_ = magnitude;
        state_ = kDecimal;
        return;
      }
    }
    feedBytes(data, size);
  }
  // What has been fed so far is not a number, whatever follows.
  void invalidate() { state_ = kInvalid; }
  // What the bytes fed since reset() are; *value is set on kOk.
  Parse result(int32_t* value) const {
    if (state_ != kZero && state_ != kDecimal && state_ != kHex) return Parse::kNotANumber;
    const uint64_t maxMagnitude = negative_ ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (magnitude_ > maxMagnitude) return Parse::kOutOfRange;
    *value = negative_ ? static_cast<int32_t>(-static_cast<int64_t>(magnitude_))
                       : static_cast<int32_t>(magnitude_);
    return Parse::kOk;
  }

 private:
  void feedBytes(const char* data, size_t size);

  enum State : uint8_t { kStart, kSigned, kZero, kHexStart, kDecimal, kHex, kInvalid };

  State state_ = kStart;
  bool negative_ = false;
  // Saturates just past the range, so long inputs never wrap around.
  uint64_t magnitude_ = 0;
};

// The whole of text/size as a number. Inline: the field scanner calls it for
// every number of a log.
inline Parse parseInt32(const char* text, size_t size, int32_t* value) {
  NumberParser parser;
  parser.feed(text, size);
  return parser.result(value);
}

// Whether text starts as a number does: a digit, + or -. Every display text
// starts with a letter, so such a VALUE must be a valid integer.
inline bool startsLikeANumber(const char* text, size_t size) {
  return size > 0 && (isDigit(*text) || *text == '+' || *text == '-');
}

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_NUMBER_H
