// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The texts zelname makes from untrusted bytes: UTF-8 judged, JSON strings,
// and shell-quoted inputs for messages.
#ifndef ZELNAME_TEXT_H
#define ZELNAME_TEXT_H

#include <stddef.h>
#include <string.h>

#include <string>

#include "output.h"

namespace zelname {

// An input shown in a message is cut once its quoted form reaches this many
// bytes, and marked with "...": a message costs what it shows, whatever the
// size of the input, and always keeps its reason.
constexpr size_t kShownBytes = 256;

// The length of the well-formed UTF-8 sequence at text (size bytes left), or
// 0: overlong forms, UTF-16 surrogates and code points past U+10FFFF are not.
// A sequence cut short by the end of text is not well-formed either.
size_t utf8Length(const unsigned char* text, size_t size);

// A message's text, in a buffer of its own size: appending past the end
// keeps what fits, so formatting a message never allocates.
class TextBuffer {
 public:
  static constexpr size_t kCapacity = 1024;
  void append(const char* text, size_t size) {
    if (size > kCapacity - size_) size = kCapacity - size_;
    memcpy(data_ + size_, text, size);
    size_ += size;
  }
  void append(const char* text) { append(text, strlen(text)); }
  void append(char c) { append(&c, 1); }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  char data_[kCapacity];
  size_t size_ = 0;
};

// Shell quoting of an input for a message, as coreutils' ls
// --quoting-style=shell-escape-always writes a file name in the C locale,
// cut at kShownBytes of output with "..." inside the last quotes. text/size
// are the input's first bytes; more says that the input goes on past them.
// Returns how many of text's bytes the quoted form shows.
size_t quoteShell(const char* text, size_t size, bool more, TextBuffer& quoted);

// The same for a whole input, as a string: for the messages of usage errors.
std::string quote(const char* text, size_t size);
std::string quote(const char* text);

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

#endif  // ZELNAME_TEXT_H
