// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Lines of any length from a descriptor, in pieces, and the read's errors.
#include "reader.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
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

TEST(LineReader, WaitBeforeEveryReadSkipsTheAsking) {
  // Input already there: by default the callback is not run (a fast pipe
  // keeps its big blocks); for rsyslog's modifier it runs before each of
  // the four reads (three blocks of 2 bytes, then the end), no poll asked.
  for (const bool everyRead : {false, true}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "1\n2\n3\n", 6), 6);
    close(fds[1]);
    size_t waits = 0;
    LineReader reader(
        fds[0], [&] { ++waits; }, 2);
    if (everyRead) reader.waitBeforeEveryRead();
    LineReader::Piece piece;
    size_t lines = 0;
    while (reader.next(&piece)) lines += piece.ends ? 1 : 0;
    close(fds[0]);
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(waits, everyRead ? 4u : 0u) << (everyRead ? "every read" : "asking first");
  }
}

// A read error in the middle of a line (a terminal hung up after "5\n1"):
// the line before it is whole, the cut one never ends, so nobody decodes
// its "1" of what may have been "12". A pseudo-terminal in raw mode gives
// its bytes as written, then EIO once its other side is closed.
TEST(LineReader, ALineCutByAReadErrorNeverEnds) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // A chroot may have /dev/ptmx without a devpts to open the other end in.
  const int slave = master < 0 || grantpt(master) != 0 || unlockpt(master) != 0
                        ? -1
                        : open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    if (master >= 0) close(master);
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  ASSERT_EQ(write(slave, "5\n1", 3), 3);
  close(slave);
  LineReader reader(master, nullptr);
  std::string line;
  std::vector<std::string> lines;
  LineReader::Piece piece;
  while (reader.next(&piece)) {
    line.append(piece.data, piece.size);
    if (piece.ends) lines.push_back(line), line.clear();
  }
  close(master);
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_EQ(lines, std::vector<std::string>{"5"});
  EXPECT_EQ(line, "1") << "the cut line's bytes came, without an end";
}

// Standard input left non-blocking by a program it is shared with: a read
// with nothing yet is refused (EAGAIN), which is no error; the reader waits
// for the writer, who is late.
TEST(LineReader, ANonBlockingInputIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  std::thread writer([&] {
    usleep(50000);
    EXPECT_EQ(write(fds[1], "1\n2", 3), 3);
    usleep(50000);
    close(fds[1]);
  });
  LineReader reader(fds[0], nullptr);
  std::vector<std::string> lines(1);
  LineReader::Piece piece;
  while (reader.next(&piece)) {
    lines.back().append(piece.data, piece.size);
    if (piece.ends) lines.emplace_back();
  }
  writer.join();
  close(fds[0]);
  EXPECT_EQ(reader.error(), 0) << strerror(reader.error());
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", ""}));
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

// Which input would read back its own output, each case from both sides:
// the same regular file with bytes still ahead of the reader (refused), and
// the same file emptied or read to its end, another file, a hard link's
// other name, /dev/null and a pipe.
TEST(ReadsOwnOutput, AsCatJudgesIt) {
  char folder[] = "/tmp/zelname_reader_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string log = std::string(folder) + "/big.log";
  const std::string other = std::string(folder) + "/other.log";
  const std::string link = std::string(folder) + "/link.log";
  const auto fill = [](const std::string& path, const char* text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
    close(fd);
  };
  fill(log, "cmd=5\n");
  fill(other, "cmd=5\n");
  ASSERT_EQ(::link(log.c_str(), link.c_str()), 0);
  const int in = open(log.c_str(), O_RDONLY | O_CLOEXEC);
  const int appended = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int linked = open(link.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int elsewhere = open(other.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int both = open(log.c_str(), O_RDWR | O_CLOEXEC);  // zelname <>log >&0
  ASSERT_TRUE(in >= 0 && appended >= 0 && linked >= 0 && elsewhere >= 0 && null >= 0 && both >= 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);

  EXPECT_TRUE(readsOwnOutput(in, appended)) << ">>log";
  EXPECT_TRUE(readsOwnOutput(in, linked)) << "another name of the same file";
  EXPECT_TRUE(readsOwnOutput(both, both)) << "one descriptor for both";
  EXPECT_FALSE(readsOwnOutput(in, elsewhere)) << "another file";
  EXPECT_FALSE(readsOwnOutput(in, null)) << "/dev/null";
  EXPECT_FALSE(readsOwnOutput(fds[0], appended)) << "a pipe in";
  EXPECT_FALSE(readsOwnOutput(in, fds[1])) << "a pipe out";
  EXPECT_FALSE(readsOwnOutput(-1, appended)) << "no input";
  // Read to its end: nothing ahead to read again.
  ASSERT_EQ(lseek(in, 0, SEEK_END), 6);
  EXPECT_FALSE(readsOwnOutput(in, appended)) << "at the end";
  ASSERT_EQ(lseek(in, 5, SEEK_SET), 5);
  EXPECT_TRUE(readsOwnOutput(in, appended)) << "one byte before the end";
  // Emptied, as >log leaves it before the program runs.
  ASSERT_EQ(lseek(in, 0, SEEK_SET), 0);
  ASSERT_EQ(ftruncate(appended, 0), 0);
  EXPECT_FALSE(readsOwnOutput(in, appended)) << "empty";

  for (const int fd : {in, appended, linked, elsewhere, null, both, fds[0], fds[1]}) close(fd);
  for (const std::string& path : {log, other, link}) unlink(path.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace zelname
