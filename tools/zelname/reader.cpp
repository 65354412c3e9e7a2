// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "reader.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelname {

LineReader::LineReader(int fd, std::function<void()> beforeWait, size_t blockSize)
    : fd_(fd),
      beforeWait_(std::move(beforeWait)),
      blockSize_(blockSize),
      block_(new char[blockSize]) {}

bool LineReader::nextBlock(Piece* piece) {
  while (position_ == end_) {
    if (ended_) {
      // A line cut by a read error is not a line: what it would decode to
      // is not what the writer wrote ("5\n1" of "5\n12\n" is no 1).
      if (!inLine_ || error_ != 0) return false;
      inLine_ = false;
      *piece = {end_, 0, true, false};
      return true;
    }
    fill();
  }
  return next(piece);
}

bool LineReader::nextBytes(Piece* piece) {
  while (position_ == end_) {
    if (ended_) return false;
    fill();
  }
  *piece = {position_, static_cast<size_t>(end_ - position_), false, false};
  position_ = end_;
  return true;
}

void LineReader::fill() {
  // Only a read that would wait lets the output go: a file or a fast pipe
  // keeps its big blocks.
  pollfd ready = {fd_, POLLIN, 0};
  if (beforeWait_ && (!askFirst_ || poll(&ready, 1, 0) != 1)) beforeWait_();
  for (;;) {
    const ssize_t got = read(fd_, block_.get(), blockSize_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard input left non-blocking by a program it is shared with:
      // nothing yet, so the output goes (the wait above may not have
      // known) and the read waits for more.
      if (beforeWait_) beforeWait_();
      ready = {fd_, POLLIN, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (got <= 0) {
      if (got < 0) error_ = errno;
      ended_ = true;
      position_ = end_ = block_.get();
      return;
    }
    position_ = block_.get();
    end_ = position_ + got;
    return;
  }
}

bool readsOwnOutput(int in, int out) {
  struct stat input, output;
  if (fstat(in, &input) != 0 || fstat(out, &output) != 0) return false;
  if (!S_ISREG(input.st_mode) || !S_ISREG(output.st_mode)) return false;
  if (input.st_dev != output.st_dev || input.st_ino != output.st_ino) return false;
  const off_t offset = lseek(in, 0, SEEK_CUR);
  return offset >= 0 && offset < input.st_size;
}

}  // namespace zelname
