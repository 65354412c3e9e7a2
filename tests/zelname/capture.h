// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// What an Output wrote, for the unit tests of what writes through one.
#ifndef ZELUTILS_TESTS_ZELNAME_CAPTURE_H
#define ZELUTILS_TESTS_ZELNAME_CAPTURE_H

#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zelname {

// What an Output wrote, through a pipe read on another thread.
class Captured {
 public:
  Captured() {
    EXPECT_EQ(pipe(fds_), 0);
    reader_ = std::thread([this] {
      char block[4096];
      ssize_t got;
      while ((got = read(fds_[0], block, sizeof block)) > 0) text_.append(block, got);
    });
  }
  ~Captured() {
    if (reader_.joinable()) text();
  }
  int fd() const { return fds_[1]; }
  // Everything written, once the writer is done.
  const std::string& text() {
    close(fds_[1]);
    reader_.join();
    close(fds_[0]);
    return text_;
  }

 private:
  int fds_[2];
  std::thread reader_;
  std::string text_;
};

}  // namespace zelname

#endif  // ZELUTILS_TESTS_ZELNAME_CAPTURE_H
