// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The byte classes zelname's rules are written in, each defined once: ASCII
// only, whatever the locale, since a log's bytes need not be text.
#ifndef ZELUTILS_TOOLS_ZELNAME_ASCII_H
#define ZELUTILS_TOOLS_ZELNAME_ASCII_H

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

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_ASCII_H
