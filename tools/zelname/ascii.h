// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The byte classes zelname's rules are written in, each defined once: ASCII
// only, whatever the locale, since a log's bytes need not be text.
#ifndef ZELUTILS_TOOLS_ZELNAME_ASCII_H
#define ZELUTILS_TOOLS_ZELNAME_ASCII_H

#include <stdint.h>
#include <string.h>

namespace zelname {

// A blank: a space or a tab. Blanks around a VALUE are not part of it, and
// blanks may follow the ':' of a field.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// What may end a VALUE and still not be part of it: a blank or a carriage
// return (CRLF input).
constexpr bool isTrailing(char c) { return isBlank(c) || c == '\r'; }

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII letters, digits and _: the bytes of a KEY and of a number, and the
// bytes that may not touch a field on either side.
constexpr bool isWordByte(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Eight bytes a step, for the scanners' searches: the bytes of x that are 0,
// as their top bits (exactly: no borrow from one byte into the next).
inline uint64_t zeroBytes(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7f;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The first of the eight bytes at p (read with memcpy) whose top bit is set
// in found, which is not 0: the lowest bits are the first byte on a
// little-endian machine, the highest on a big-endian one.
inline const char* firstFound(const char* p, uint64_t found) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return p + (__builtin_clzll(found) >> 3);
#else
  return p + (__builtin_ctzll(found) >> 3);
#endif
}

// The next '=' or ':' at or after p, or end, for both scanners: eight bytes
// a step, since a log has several separators a line and a call of memchr
// for each of two bytes costs more than the search.
inline const char* nextSeparator(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  while (end - p >= 8) {
    uint64_t bytes;
    memcpy(&bytes, p, 8);
    const uint64_t found = zeroBytes(bytes ^ (kOnes * '=')) | zeroBytes(bytes ^ (kOnes * ':'));
    if (found != 0) return firstFound(p, found);
    p += 8;
  }
  while (p < end && *p != '=' && *p != ':') ++p;
  return p;
}

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_ASCII_H
