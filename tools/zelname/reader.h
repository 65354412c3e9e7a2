// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's input: lines of any length, whatever bytes they hold, handed
// over in the pieces that read() brought, so no line is ever held whole.
#ifndef ZELUTILS_TOOLS_ZELNAME_READER_H
#define ZELUTILS_TOOLS_ZELNAME_READER_H

#include <stddef.h>
#include <string.h>

#include <functional>
#include <memory>

namespace zelname {

class LineReader {
 public:
  // Part of a line, without its newline. The bytes stay valid until the
  // next call of next().
  struct Piece {
    const char* data;
    size_t size;
    bool ends;     // the last piece of its line
    bool newline;  // (when ends) the line ended with a newline, not the input
  };

  // beforeWait runs before each read that would wait for input: what has
  // been decoded so far goes out then, and a live log shows as it comes.
  LineReader(int fd, std::function<void()> beforeWait, size_t blockSize = size_t{1} << 20);

  // The next piece, or false at the end of the input or on a read error
  // (then error() is its errno). A line that has begun gets its ending
  // piece first at the end of the input, so an unterminated last line is a
  // line too; on a read error it gets none, and the caller drops it.
  bool next(Piece* piece) {
    if (position_ == end_) return nextBlock(piece);
    const size_t left = static_cast<size_t>(end_ - position_);
    // Lines of a few bytes are the common case: found without a call.
    const char* newline = position_;
    const char* const near = left < 8 ? end_ : position_ + 8;
    while (newline < near && *newline != '\n') ++newline;
    if (newline == near) {
      newline = static_cast<const char*>(memchr(newline, '\n', static_cast<size_t>(end_ - near)));
    }
    if (newline == nullptr) {
      *piece = {position_, left, false, false};
      position_ = end_;
      inLine_ = true;
      return true;
    }
    *piece = {position_, static_cast<size_t>(newline - position_), true, true};
    position_ = newline + 1;
    inLine_ = false;
    return true;
  }
  // For a caller that needs no lines: the rest of the current block as one
  // piece, newlines and all (ends and newline false), or false as next()
  // returns it. The two do not mix on one reader.
  bool nextBytes(Piece* piece);
  int error() const { return error_; }
  // For a writer that sends nothing more until it has the answer to what it
  // sent (rsyslog's modifier protocol): a read after a whole message would
  // always wait, so beforeWait runs before every read, without the poll
  // that asks first, one system call less a message.
  void waitBeforeEveryRead() { askFirst_ = false; }

 private:
  bool nextBlock(Piece* piece);
  void fill();

  int fd_;
  std::function<void()> beforeWait_;
  size_t blockSize_;
  std::unique_ptr<char[]> block_;
  const char* position_ = nullptr;
  const char* end_ = nullptr;
  bool inLine_ = false;  // a piece of the current line has been handed over
  bool ended_ = false;
  bool askFirst_ = true;  // poll before running beforeWait
  int error_ = 0;
};

// Whether reading in would read back what is written to out, so that a
// copy that adds to its input never ends (zelname --annotate log >>log), as
// cat judges it: both the same regular file, and in's offset before that
// file's end. Any other output (a terminal, a pipe, /dev/null), an empty
// input, or one truncated by the shell's > for the output, is harmless.
bool readsOwnOutput(int in, int out);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_READER_H
