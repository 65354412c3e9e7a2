// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "output.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>

#include "message.h"

namespace zelname {
namespace {

void (*exitHook)() = nullptr;

}  // namespace

Output::Output(int fd, OnError onError, size_t capacity)
    : fd_(fd), onError_(onError), capacity_(capacity), buffer_(new char[capacity]) {}

void Output::beforeExit(void (*hook)()) { exitHook = hook; }

void Output::putDecimal(int32_t value) {
  char* const digits = reserve(16);
  commit(static_cast<size_t>(std::to_chars(digits, digits + 16, value).ptr - digits));
}

void Output::putSlow(const char* data, size_t size) {
  flush();
  if (size > capacity_) {
    writeAll(data, size);
    return;
  }
  memcpy(buffer_.get(), data, size);
  used_ = size;
}

bool Output::flush() {
  const bool written = writeAll(buffer_.get(), used_);
  used_ = 0;
  return written;
}

bool Output::writeAll(const char* data, size_t size) {
  if (failed_) return false;  // dropped: the rest would only be cut further
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written > 0) {
      // A short write (a full disk, a file size limit, a signal, a pipe
      // with some room) goes on with the rest: the next write either takes
      // more or names the cause.
      data += written;
      size -= static_cast<size_t>(written);
      continue;
    }
    // A write of nothing would come back for ever; as coreutils, it is a
    // full device.
    int cause = written == 0 ? ENOSPC : errno;
    if (cause == EINTR) continue;
    if (cause == EAGAIN || cause == EWOULDBLOCK) {
      // A descriptor left non-blocking (a shell's pipe shared with a
      // program that set O_NONBLOCK): wait until it takes more.
      pollfd ready = {fd_, POLLOUT, 0};
      const int polled = poll(&ready, 1, -1);
      if (polled >= 0 || errno == EINTR) continue;
      cause = errno;
    }
    failed_ = true;
    if (onError_ == OnError::kExit) writeFailed(cause);
    return false;
  }
  return true;
}

void writeFailed(int cause) {
  if (exitHook != nullptr) {
    void (*const hook)() = exitHook;
    exitHook = nullptr;  // a failure inside the hook must not come back here
    hook();
  }
  // A buffer of its own: the one that failed may be the messages' too.
  Output error(STDERR_FILENO, Output::OnError::kDrop, 256);
  putMessage(error, {"write error: ", strerror(cause)});
  error.flush();
  exit(1);
}

}  // namespace zelname
