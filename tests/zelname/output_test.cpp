// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The block buffer: short writes, a full non-blocking pipe, failures kept,
// and standard output's end.
#include "output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "capture.h"

namespace zelname {
namespace {

// Drives Output over pipes and /dev/full with a 16-byte block, so that writes outgrow the buffer
// quickly. With kDrop a failed write shows in what flush() returns, and with kExit it ends the
// process, which needs a death test.
TEST(Output, ShortWritesGoOnAndAFailureIsKept) {
  Captured captured;
  std::string written;
  {
    Output out(captured.fd(), Output::OnError::kDrop, 16);
    for (int i = 0; i < 100; ++i) {
      out.put("abc", 3);
      // The numbers run from -50 to 49, so each round adds 4 to 6 bytes and block ends fall at
      // varying places.
      out.putDecimal(i - 50);
      written += "abc" + std::to_string(i - 50);
    }
    const std::string big(1000, 'z');  // more than the block: written past it
    out.put(big.data(), big.size());
    written += big;
    EXPECT_TRUE(out.flush());
  }
  EXPECT_EQ(captured.text(), written);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // Without this, writing to a pipe with no reader would kill the test process instead of
  // returning an error.
  signal(SIGPIPE, SIG_IGN);
  Output broken(fds[1], Output::OnError::kDrop, 16);
  broken.put("lost", 4);
  EXPECT_FALSE(broken.flush());
  broken.put("more", 4);
  EXPECT_FALSE(broken.flush()) << "a later flush forgot the failure";
  close(fds[1]);
}

// A non-blocking pipe whose reader is slow: writes are short once the pipe
// is nearly full, and refused (EAGAIN) while it is full. Every byte arrives
// once, in order: catches a retry that starts the block over, drops its
// rest, or gives up on EAGAIN.
TEST(Output, ANonBlockingPipeTakesEveryByteInOrder) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  std::string received;
  std::thread reader([&] {
    char block[1000];  // less than a pipe holds, so the writer waits
    ssize_t got;
    while ((got = read(fds[0], block, sizeof block)) > 0) {
      received.append(block, static_cast<size_t>(got));
      usleep(50);
    }
  });
  std::string sent;
  for (int i = 0; sent.size() < (size_t{1} << 20); ++i) sent += std::to_string(i) + '\n';
  {
    Output out(fds[1], Output::OnError::kDrop, size_t{1} << 18);
    out.put(sent.data(), sent.size() / 2);  // within blocks
    const std::string rest = sent.substr(sent.size() / 2);
    out.put(rest.data(), rest.size());  // past a block: written directly
    EXPECT_TRUE(out.flush());
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent) << "the bytes arrived changed";
}

TEST(OutputDeathTest, AFailureOfStandardOutputEndsTheRunWithItsCause) {
  EXPECT_EXIT(
      {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0) exit(3);
        Output out(full, Output::OnError::kExit, 16);
        out.put("x", 1);
        out.flush();
        exit(0);
      },
      ::testing::ExitedWithCode(1), "zelname: write error: No space left on device");
}

}  // namespace
}  // namespace zelname
