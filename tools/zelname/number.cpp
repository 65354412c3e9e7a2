// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "number.h"

namespace zelname {
namespace {

// Anything past this is out of range, and stays there.
constexpr uint64_t kLimit = uint64_t{1} << 32;

// The value of a hexadecimal digit, or 16.
unsigned hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

}  // namespace

// All state is in members, so a number may be split anywhere: "0" then "x1F" gives 31.
void NumberParser::feedBytes(const char* p, size_t size) {
  const char* const end = p + size;
  while (p < end) {
    switch (state_) {
      case kStart:
        if (*p == '-' || *p == '+') {
          negative_ = *p == '-';
          state_ = kSigned;
          ++p;
          break;
        }
        [[fallthrough]];
      case kSigned:
        // A second sign ends in kInvalid; the magnitude stored then is never used, as result()
        // checks the state first.
        state_ = *p == '0' ? kZero : *p >= '1' && *p <= '9' ? kDecimal : kInvalid;
        magnitude_ = static_cast<uint64_t>(*p - '0');
        ++p;
        break;
      case kZero:
        if (*p == 'x' || *p == 'X') {
          state_ = kHexStart;
          ++p;
        } else {
          // The byte is not consumed: the next pass reads it as decimal, so "007" is 7.
          state_ = kDecimal;
        }
        break;
      case kHexStart:
        // Set only once a byte follows the x, so "0x" alone is not a number.
        state_ = kHex;
        [[fallthrough]];
      case kDecimal:
      case kHex: {
        const unsigned base = state_ == kHex ? 16 : 10;
        for (; p < end; ++p) {
          const unsigned digit = hexDigit(*p);
          if (digit >= base) {
            state_ = kInvalid;
            break;
          }
          // Stops growing past kLimit, so it cannot overflow, yet later digits are still checked:
          // a bad one makes it kInvalid.
          if (magnitude_ <= kLimit) magnitude_ = magnitude_ * base + digit;
        }
        break;
      }
      case kInvalid:
        return;
    }
  }
}

}  // namespace zelname
