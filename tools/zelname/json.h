// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// JSON strings of untrusted bytes: UTF-8 judged, valid sequences kept and
// every other byte replaced, so a document stays valid whatever it quotes.
#ifndef ZELUTILS_TOOLS_ZELNAME_JSON_H
#define ZELUTILS_TOOLS_ZELNAME_JSON_H

#include <stddef.h>

#include <string>

#include "output.h"

namespace zelname {

// The length of the well-formed UTF-8 sequence at text (size bytes left), or
// 0: overlong forms, UTF-16 surrogates and code points past U+10FFFF are not.
// A sequence cut short by the end of text is not well-formed either.
size_t utf8Length(const unsigned char* text, size_t size);

// A JSON string written to out as its bytes go by: quotes, backslashes and
// control bytes escaped; valid UTF-8 kept, and each byte that is not part of
// a well-formed sequence replaced by U+FFFD, so the document stays valid. A
// sequence that spans two add() calls is judged whole.
class JsonString {
 public:
  explicit JsonString(Output& out) : out_(out) {}
  void begin() { out_.put('"'); }
  void add(const char* data, size_t size);
  void end() {
    if (carried_ > 0) flushCarried();
    out_.put('"');
  }

 private:
  void flushCarried();
  // Escapes what it can of data into out_; returns the bytes consumed, which
  // leave out at most 3 bytes of a sequence that more input may complete.
  size_t escape(const unsigned char* data, size_t size, bool last);

  Output& out_;
  unsigned char carry_[8];
  size_t carried_ = 0;
};

// The whole of text as a JSON string, quotes included.
void writeJson(Output& out, const char* text, size_t size);

// The same into a string, for the texts that are made once, at start-up.
std::string jsonString(const char* text, size_t size);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_JSON_H
