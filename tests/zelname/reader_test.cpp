// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Lines of any length from a descriptor, in pieces, and the read's errors.
#include "reader.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelname {
namespace {

TEST(LineReader, PiecesAndTheUnterminatedLastLine) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string input = "6\nlonger than a block\n\nlast";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  LineReader reader(fds[0], nullptr, 8);
  std::vector<std::string> lines(1);
  std::vector<bool> newlines;
  LineReader::Piece piece;
  while (reader.next(&piece)) {
    lines.back().append(piece.data, piece.size);
    if (piece.ends) {
      newlines.push_back(piece.newline);
      lines.emplace_back();
    }
  }
  close(fds[0]);
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"6", "longer than a block", "", "last", ""}));
  EXPECT_EQ(newlines, (std::vector<bool>{true, true, true, false}));
}

TEST(LineReader, LetsTheOutputGoBeforeItWaits) {
  // The callback stands for the output's flush: it runs only when the next
  // read would wait, and this one then gives the writer its next line.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Non-blocking, so that a reader that reads before the callback fails
  // (EAGAIN) instead of waiting for ever.
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  const std::vector<std::string> sent = {"1\n", "2\n", "3\n"};
  size_t waits = 0;
  LineReader reader(fds[0], [&] {
    if (waits < sent.size()) {
      EXPECT_EQ(write(fds[1], sent[waits].data(), sent[waits].size()), 2);
    } else {
      close(fds[1]);
    }
    ++waits;
  });
  LineReader::Piece piece;
  size_t lines = 0;
  while (reader.next(&piece)) {
    ++lines;
    EXPECT_EQ(waits, lines) << "a line was read before the output had gone";
  }
  close(fds[0]);
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(lines, sent.size());
}

TEST(LineReader, ReadErrorNamed) {
  const int directory = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  LineReader reader(directory, nullptr);
  LineReader::Piece piece;
  EXPECT_FALSE(reader.next(&piece));
  EXPECT_EQ(reader.error(), EISDIR);
  close(directory);
}

}  // namespace
}  // namespace zelname
