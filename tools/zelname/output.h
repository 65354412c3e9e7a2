// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's output: a block buffer per descriptor. A line costs a copy into
// the block; the block goes out when full, when the program is about to wait
// for input (so a live log's lines show as they arrive) and at exit.
#ifndef ZELUTILS_TOOLS_ZELNAME_OUTPUT_H
#define ZELUTILS_TOOLS_ZELNAME_OUTPUT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

namespace zelname {

class Output {
 public:
  // What a failed write does: end the run with "zelname: write error: CAUSE"
  // and status 1 (standard output), or drop what is left (standard error,
  // which has no one left to tell).
  enum class OnError { kExit, kDrop };

  Output(int fd, OnError onError, size_t capacity = size_t{1} << 18);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(const char* data, size_t size) {
    if (size > capacity_ - used_) return putSlow(data, size);
    memcpy(buffer_.get() + used_, data, size);
    used_ += size;
  }
  template <size_t N>
  void put(const char (&literal)[N]) {
    put(literal, N - 1);
  }
  void put(char c) {
    if (used_ == capacity_) flush();
    buffer_[used_++] = c;
  }
  void putDecimal(int32_t value);

  // A short text that can be read kPadded bytes far (see padded()), copied
  // without a call.
  static constexpr size_t kPadded = 64;
  void putPadded(const char* data, size_t size) {
    if (size <= kPadded && capacity_ - used_ >= kPadded) {
      memcpy(buffer_.get() + used_, data, kPadded);
      used_ += size;
    } else {
      put(data, size);
    }
  }
  // text, stored so that putPadded() may read past its end.
  static std::string padded(const std::string& text) { return text + std::string(kPadded, '\0'); }

  // Room for size bytes (at most capacity()) at the end of the buffer, to be
  // filled and then claimed with commit().
  char* reserve(size_t size) {
    if (size > capacity_ - used_) flush();
    return buffer_.get() + used_;
  }
  void commit(size_t size) { used_ += size; }
  size_t capacity() const { return capacity_; }

  // Writes what is buffered, retrying short and interrupted writes. False on
  // a failure it drops (kDrop); with kExit a failure does not return.
  bool flush();

  // Called once, before a kExit failure ends the run: what must still go
  // out first (the messages buffered for standard error).
  static void beforeExit(void (*hook)());

 private:
  void putSlow(const char* data, size_t size);
  bool writeAll(const char* data, size_t size);

  int fd_;
  OnError onError_;
  size_t capacity_;
  size_t used_ = 0;
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;
};

// "zelname: write error: CAUSE" on standard error, then exit status 1.
[[noreturn]] void writeFailed(int cause);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_OUTPUT_H
