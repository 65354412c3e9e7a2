// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's messages, as coreutils' error() writes them: one line each,
// "zelname: " and then the parts, in their place among the output's lines.
#ifndef ZELUTILS_TOOLS_ZELNAME_MESSAGE_H
#define ZELUTILS_TOOLS_ZELNAME_MESSAGE_H

#include <stddef.h>
#include <string.h>

#include <initializer_list>
#include <string_view>

#include "output.h"

namespace zelname {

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
  std::string_view view() const { return {data_, size_}; }
  void clear() { size_ = 0; }

 private:
  char data_[kCapacity];
  size_t size_ = 0;
};

// The one writer of the program's name: "zelname: PARTS...\n" into to.
void putMessage(Output& to, std::initializer_list<std::string_view> parts);

// Where the messages of a run go: standard error's own buffer, or standard
// output's when both are the same file (">log 2>&1", a terminal), so that
// they keep their place among the lines.
class Messages {
 public:
  // shared: out and errors write to the same file.
  Messages(Output& out, Output& errors, bool shared)
      : out_(out), errors_(errors), to_(shared ? &out : &errors) {}
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  // Where a message buffered with the output goes (a miss among hits).
  Output& stream() { return *to_; }
  // One message now, after everything the output holds; both streams go
  // out with it (a usage error, a read error).
  void report(std::initializer_list<std::string_view> parts);
  // Both streams out: before waiting for input, and at exit.
  void flush();
  // The messages alone, when the output itself has failed.
  void flushMessages();

 private:
  Output& out_;
  Output& errors_;
  Output* to_;
};

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_MESSAGE_H
