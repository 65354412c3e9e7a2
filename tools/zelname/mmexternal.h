// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --mmexternal: rsyslog's external message modifier. rsyslog writes
// one message a line to standard input and reads, for each, one line of
// JSON naming the properties to change ({} for none) before it writes the
// next. The texts are --annotate's (annotate.h) and --annotate --json's
// (jsonlines.h), so the stream tool and the modifier never disagree.
#ifndef ZELUTILS_TOOLS_ZELNAME_MMEXTERNAL_H
#define ZELUTILS_TOOLS_ZELNAME_MMEXTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "annotate.h"
#include "jsonlines.h"
#include "message.h"
#include "output.h"
#include "reader.h"
#include "select.h"
#include "table.h"

namespace zelname {

// A message's answer as it is made: the first kMemory bytes in memory, and
// past them an unlinked temporary file, so a message of any size costs a
// fixed amount of memory. Bytes can be taken back from the end (a part that
// turned out unchanged).
class Spool {
 public:
  static constexpr size_t kMemory = size_t{1} << 16;

  // dir: where the temporary file goes, made at the first spill.
  explicit Spool(std::string dir, size_t memory = kMemory);
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool();

  void put(const char* data, size_t size) {
    if (size <= memory_ - used_) {
      memcpy(buffer_.get() + used_, data, size);
      used_ += size;
    } else {
      spill(data, size);
    }
  }
  uint64_t size() const { return fileSize_ + used_; }
  // Drops the bytes past size.
  void truncate(uint64_t size);
  // Everything, to out; the spool is then empty.
  void writeTo(Output& out);
  // Whether a byte went missing (the file could not be made or written):
  // errno's cause, kept until clear().
  int error() const { return error_; }
  void clear() {
    truncate(0);
    error_ = 0;
  }
  // Whether the file has been made (for the tests).
  bool spilled() const { return fd_ >= 0; }

 private:
  void spill(const char* data, size_t size);
  bool writeFile(const char* data, size_t size);

  std::string dir_;
  size_t memory_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;        // the bytes after the file's, in buffer_
  uint64_t fileSize_ = 0;  // the first bytes of the answer, in the file
  int fd_ = -1;
  int error_ = 0;
};

// Whether UTF-8 is well-formed, its bytes given in pieces cut anywhere.
class Utf8Check {
 public:
  void add(const char* data, size_t size);
  // Whether everything added since reset() was, a sequence left cut short
  // counting as not.
  bool valid() const { return valid_ && left_ == 0; }
  void reset() {
    valid_ = true;
    left_ = 0;
  }

 private:
  bool valid_ = true;
  uint8_t left_ = 0;                        // continuation bytes still to come
  unsigned char low_ = 0x80, high_ = 0xbf;  // the range of the next one
};

// The property rsyslog's interface.input gives the modifier.
enum class MmInput : uint8_t { kMsg, kRawmsg, kFulljson };

// msg, rawmsg or fulljson; false for any other word.
bool parseMmInput(const char* word, MmInput* input);

// The modifier: takes each message's line in pieces (without its newline)
// and writes its one answer line to out when the line ends.
//
// msg and rawmsg: the line is that property's text, through --annotate's
// rule; the answer is {} when no text was added or the line is not
// well-formed UTF-8 (rsyslog's JSON reader would not take it, and a byte
// replaced would change the stored log), else {"PROPERTY":"TEXT"}.
//
// fulljson: the line is rsyslog's message as a JSON object. Its top-level
// "msg" string, unescaped, goes through the text rule, newlines and all;
// each top-level member of its "$!" object goes through --annotate --json's
// rule on its own, as {MEMBER}, and is answered whole when that changed it,
// since rsyslog replaces each member of "$!" that an answer names. A line
// that is not a JSON object gets {} and one message on standard error.
//
// With patterns (--match), the lines of the text that one of them chooses
// are annotated; in fulljson, "$!" is annotated when a line of "msg" was
// chosen.
class Modifier {
 public:
  Modifier(MmInput input, const std::vector<AnnotateKey>& keys, const LinePatterns* patterns,
           Output& out, Messages& messages, std::string tempDir = defaultTempDir(),
           size_t memory = Spool::kMemory);
  Modifier(const Modifier&) = delete;
  Modifier& operator=(const Modifier&) = delete;
  ~Modifier();

  void feed(const char* data, size_t size);
  // The message's line has ended: its answer goes to out.
  void endMessage();
  // Every line of reader, each answered; false on a read error, after the
  // answers of the lines that came whole.
  bool run(LineReader& reader);

  // $TMPDIR, or /tmp.
  static std::string defaultTempDir();

 private:
  struct Text;
  struct Tree;
  enum class State : uint8_t;

  void feedJson(const char* data, size_t size);
  void startValue(const char* at);
  void valueEnded(const char* after);
  void closed(const char* after);
  bool push(bool object);
  bool escapeByte(char c);
  void codeUnit(uint32_t unit);
  void decodedByte(char c);
  void flushDecoded();
  void endMsg();
  void startMember(const char* quote);
  void feedCapture(const char* upto);
  void endMember(const char* after);
  void parseFault();
  void answerText();
  void answerJson();
  // {} and a message on standard error saying why.
  void unchanged(const char* why);
  void reset();

  MmInput input_;
  Output& out_;
  Messages& messages_;
  bool patterns_;  // --match given
  Spool spool_;
  std::unique_ptr<Text> text_;
  std::unique_ptr<Tree> tree_;
  uint64_t count_ = 0;  // the messages so far, for the messages on stderr
};

// The options of zelname --mmexternal[=INPUT].
struct MmexternalOptions {
  const char* input;  // the word after =, or "" for none
  bool only;
  const std::vector<const char*>& matches;
  const std::vector<const char*>& operands;  // KEY[=KIND] operands only
};

// Reads standard input to its end, answering each message; the exit status,
// or -1 with a usage error's message in *usage.
int runMmexternal(const MmexternalOptions& options, const std::vector<Kind>& kinds, Output& out,
                  Messages& messages, const std::function<void()>& beforeWait, std::string* usage);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_MMEXTERNAL_H
