// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The shape of zelname's output: each VALUE's result as a line or as a JSON
// object, the rows of --list, and the misses' messages; a line of standard
// input decoded as its pieces arrive.
#ifndef ZELUTILS_TOOLS_ZELNAME_PRINTER_H
#define ZELUTILS_TOOLS_ZELNAME_PRINTER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "json.h"
#include "message.h"
#include "output.h"
#include "reader.h"
#include "table.h"
#include "value.h"

namespace zelname {

// The blanks a line of standard input starts with, held until the line is
// known not to be blank: the first inMemory bytes in memory and the rest in
// an unnamed temporary file, so that no line costs its length in memory (if
// no temporary file can be made, they stay in memory). A failure of the
// file is reported through messages and ends the run with status 1.
class HeldBlanks {
 public:
  static constexpr size_t kInMemory = size_t{1} << 16;

  explicit HeldBlanks(Messages& messages, size_t inMemory = kInMemory)
      : messages_(messages), inMemory_(inMemory) {}
  HeldBlanks(const HeldBlanks&) = delete;
  HeldBlanks& operator=(const HeldBlanks&) = delete;
  ~HeldBlanks() {
    if (file_ != nullptr) fclose(file_);
  }

  // The next bytes, after all those held so far.
  void add(const char* data, size_t size);

  // Hands what is held to sink(data, size), in the order it came, and
  // forgets it.
  template <typename Sink>
  void replay(Sink&& sink) {
    sink(memory_.data(), memory_.size());
    if (spilled_ > 0) {
      if (fflush(file_) != 0 || fseek(file_, 0, SEEK_SET) != 0) fail();
      char block[1 << 16];
      for (uint64_t left = spilled_; left > 0;) {
        const size_t got = fread(block, 1, left < sizeof block ? left : sizeof block, file_);
        if (got == 0) fail();
        sink(block, got);
        left -= got;
      }
    }
    clear();
  }

  bool empty() const { return memory_.empty() && spilled_ == 0; }
  void clear();
  // The bytes held in memory: at most inMemory, once a file could be made.
  size_t inMemory() const { return memory_.size(); }

 private:
  [[noreturn]] void fail();

  Messages& messages_;
  size_t inMemory_;
  std::string memory_;
  FILE* file_ = nullptr;
  uint64_t spilled_ = 0;
};

// Writes each VALUE's result as text or as a JSON object to out; a miss's
// message goes to messages' stream, in its place.
class Printer {
 public:
  Printer(Output& out, Messages& messages, bool json);

  // A VALUE in pieces: start(), add() for each piece, end(). A blank line of
  // standard input (skipBlank) is skipped and counts as decoded; a blank
  // argument is a VALUE without a match. lasting: data stays valid until
  // end() (the last piece of a line, an argument).
  ZELNAME_HOT void start(const Kind& kind, bool skipBlank) {
    kind_ = &kind;
    value_.reset();
    holding_ = json_ && skipBlank;
    skipBlank_ = skipBlank;
    if (json_ && !holding_) startElement();
  }

  ZELNAME_HOT void add(const char* data, size_t size, bool lasting) {
    // The VALUE sees every byte, held blanks too: a CR among them is part
    // of it.
    if (json_ && (!holding_ || hold(data, size))) input_.add(data, size);
    value_.add(data, size, lasting);
  }

  // False on a miss.
  bool end();

  // One VALUE of the command line.
  bool value(const Kind& kind, const char* input, size_t size) {
    start(kind, false);
    add(input, size, true);
    return end();
  }

  void row(const Kind& kind, const Row& row);
  // The line in progress cut short by a read error (cause its errno): it is
  // not decoded, and a JSON element it began is closed with the error, so
  // that the array stays a JSON document.
  void cut(int cause);
  // The end of the output: the JSON array's closing bracket.
  void finish();

 private:
  void separate();
  bool hold(const char* data, size_t size);
  void startElement();

  Output& out_;
  Messages& messages_;
  bool json_;
  bool first_ = true;
  bool inElement_ = false;  // a JSON element begun and not yet closed
  const Kind* kind_ = nullptr;
  bool holding_ = false;
  bool skipBlank_ = false;
  HeldBlanks held_;
  JsonString input_;
  Value value_;
  Decoded result_;
};

// The VALUEs of reader, one per line, decoded as their bytes arrive. False
// if one had no match or on a read error (reader.error() is its cause).
bool decodeLines(LineReader& reader, const Kind& kind, Printer& printer);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_PRINTER_H
