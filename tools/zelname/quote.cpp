// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "quote.h"

namespace zelname {

namespace {

// Bytes that coreutils keeps inside double quotes when a name holds a single
// quote and nothing a shell would expand or end there; '#' and '~' only
// first, as ls writes "~'" but 'a'\''~'.
bool doubleQuotable(unsigned char c, size_t index) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case ' ':
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '@':
    case ']':
    case '_':
    case '\'':
      return true;
    case '#':
    case '~':
      return index == 0;
    default:
      return false;
  }
}

// The C escape of a control byte inside $'...', or 0 for an octal one.
char letterEscape(unsigned char c) {
  switch (c) {
    case '\0':
      return '0';
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return 0;
  }
}

}  // namespace

size_t quoteShell(const char* text, size_t size, bool more, TextBuffer& quoted) {
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t start = quoted.size();
  auto used = [&] { return quoted.size() - start; };
  if (size == 0 && !more) {
    quoted.append("''", 2);
    return 0;
  }
  // A single quote among bytes that need no other care: "it's", as ls has it.
  const size_t shownPlain = size < kShownBytes - 1 ? size : kShownBytes - 1;
  bool hasQuote = false, plain = true;
  for (size_t i = 0; i < shownPlain && plain; ++i) {
    hasQuote = hasQuote || bytes[i] == '\'';
    plain = doubleQuotable(bytes[i], i);
  }
  if (hasQuote && plain) {
    quoted.append('"');
    quoted.append(text, shownPlain);
    if (shownPlain < size || more) quoted.append("...", 3);
    quoted.append('"');
    return shownPlain;
  }
  // Otherwise 'text', a single quote as '\'' and each run of other bytes
  // that are not printable ASCII as one $'...' between the quoted parts.
  quoted.append('\'');
  bool escaped = false;  // inside $'...'
  size_t i = 0;
  for (; i < size && used() < kShownBytes; ++i) {
    const unsigned char c = bytes[i];
    if (c == '\'') {
      quoted.append("'\\''", 4);
      escaped = false;
    } else if (c >= 0x20 && c < 0x7f) {
      if (escaped) quoted.append("''", 2);
      escaped = false;
      quoted.append(static_cast<char>(c));
    } else {
      if (!escaped) quoted.append("'$'", 3);
      escaped = true;
      if (const char letter = letterEscape(c)) {
        const char escape[2] = {'\\', letter};
        quoted.append(escape, 2);
      } else {
        const char escape[4] = {'\\', static_cast<char>('0' + (c >> 6)),
                                static_cast<char>('0' + ((c >> 3) & 7)),
                                static_cast<char>('0' + (c & 7))};
        quoted.append(escape, 4);
      }
    }
  }
  if (i < size || more) {
    if (escaped) quoted.append("''", 2);
    quoted.append("...", 3);
  }
  quoted.append('\'');
  return i;
}

std::string quote(const char* text, size_t size) {
  TextBuffer quoted;
  const size_t head = size < kShownBytes ? size : kShownBytes;
  quoteShell(text, head, head < size, quoted);
  return std::string(quoted.data(), quoted.size());
}

std::string quote(const char* text) { return quote(text, strlen(text)); }

namespace {

// Whether byte index of a name of size bytes reads back as itself outside
// quotes, as quotearg's shell style judges it.
bool bare(unsigned char c, size_t index, size_t size) {
  // The bytes that may stand bare are those that may stand inside double
  // quotes, but for the blank and the single quote, which a shell reads as
  // its own; '#' and '~' are bare past the first byte, and a brace but alone.
  switch (c) {
    case ' ':
    case '\'':
      return false;
    case '#':
    case '~':
      return index != 0;
    case '{':
    case '}':
      return size != 1;
    default:
      return doubleQuotable(c, index);
  }
}

}  // namespace

std::string quoteName(const char* text) {
  const size_t size = strlen(text);
  bool plain = size > 0 && size <= kShownBytes;
  for (size_t i = 0; i < size && plain; ++i) {
    plain = bare(static_cast<unsigned char>(text[i]), i, size);
  }
  return plain ? std::string(text, size) : quote(text, size);
}

}  // namespace zelname
