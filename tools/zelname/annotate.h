// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate: finds the fields of a byte stream, however it is cut
// into chunks, and passes every byte through unchanged, with "(TEXT)" after
// each field that has a text and does not have it already.
#ifndef ZELUTILS_TOOLS_ZELNAME_ANNOTATE_H
#define ZELUTILS_TOOLS_ZELNAME_ANNOTATE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keyindex.h"
#include "number.h"
#include "output.h"
#include "reader.h"
#include "table.h"

namespace zelname {

// Where a scanner's output goes, in stream order. It only writes: what a
// field's text is, the scanner asks its TextLookup, so a sink that escapes,
// counts or spools bytes is the same whatever the texts come from.
class FieldSink {
 public:
  // Input bytes, unchanged; every byte of the input goes through here once.
  virtual void put(const char* data, size_t size) = 0;
  // "(TEXT)" right after a field's number.
  virtual void annotation(std::string_view text) {
    put("(", 1);
    put(text.data(), text.size());
    put(")", 1);
  }

 protected:
  // Virtual although no one deletes through a FieldSink: the platform builds
  // with -Werror=non-virtual-dtor, which refuses a sink with virtual
  // functions and a non-virtual destructor.
  virtual ~FieldSink() = default;
};

// What a scanner asks for the text of a field it found.
class TextLookup {
 public:
  // The text a field of the key (its index in the scanner's KeyIndex) with
  // this value gets, or an empty view for none; valid until the next call.
  // Asked again for the same field when the bytes after it come in a later
  // chunk.
  virtual std::string_view text(size_t key, int32_t value) = 0;

 protected:
  virtual ~TextLookup() = default;  // -Werror=non-virtual-dtor, as above
};

// A scanner of --annotate: takes a stream in chunks and writes it to a sink
// with the texts added. After finish() or abandon() a new stream may start,
// so a scanner can be given one file, or one line, after another.
class StreamScanner {
 public:
  // The next bytes of the stream; what they complete goes to sink.
  virtual void feed(const char* data, size_t size, FieldSink& sink) = 0;
  // The end of the stream, which ends whatever is still open.
  virtual void finish(FieldSink& sink) = 0;
  // The stream cut short (a read error): what is held goes out as it came,
  // and a field not yet judged gets no text.
  virtual void abandon(FieldSink& sink) = 0;

 protected:
  virtual ~StreamScanner() = default;  // -Werror=non-virtual-dtor, as above
};

// A field is KEY, a separator, NUMBER:
// - KEY is one of the keys, unquoted or all that is between matching quotes
//   ("KEY", 'KEY'); an unquoted KEY starts the stream or follows a byte that
//   is not a word byte (an ASCII letter, digit or _);
// - the separator is '=' or ':' after an unquoted KEY, ':' only after a
//   quoted one; blanks (spaces and tabs) may stand between the KEY and it,
//   and after it;
// - NUMBER is an optional + or - and word bytes that zelname reads as a
//   32-bit number, bare or all that is between matching quotes ("5", '5');
//   the number, with its quotes if it has them, is followed by the end of
//   the stream or by a byte that is not a word byte, but not by '.', ':',
//   '-' or '/' with a digit right after it (a decimal, a time, a range, a
//   version);
// - fields do not overlap: a KEY that starts before the end of the last
//   field, or inside the "(TEXT)" it already has, is none.
// "(TEXT)" goes right after the field's end (its closing quote, if any). A
// field followed by "(TEXT)", TEXT exactly its text, gets nothing more:
// annotating an annotated stream changes nothing. Lines need no handling of
// their own: a newline is neither a word byte nor a blank.
//
// The scanner holds no more than a key's length of the bytes already passed
// on, the key that the stream so far ends with (before any blanks), and the
// text's length of those after a field; it parses a number cut by the end
// of a chunk as its bytes go by and counts no blanks, so a stream of any
// length, with lines and runs of blanks of any length, goes through in flat
// memory.
class FieldScanner final : public StreamScanner {
 public:
  // Each key nonempty, of word bytes only, at most kMaxKeyLength of them;
  // texts is asked with a key's index in keys, and outlives the scanner.
  FieldScanner(std::vector<std::string> keys, TextLookup& texts)
      : keys_(std::move(keys)), texts_(texts) {}
  FieldScanner(const FieldScanner&) = delete;
  FieldScanner& operator=(const FieldScanner&) = delete;

  static constexpr size_t kMaxKeyLength = KeyIndex::kMaxKeyLength;

  void feed(const char* data, size_t size, FieldSink& sink) override;
  void finish(FieldSink& sink) override;  // also ends a number still open
  void abandon(FieldSink& sink) override;

  // The keys' index, for a scanner that looks them up as well (the JSON
  // scanner, in its members' names).
  const KeyIndex& keys() const { return keys_; }

 private:
  enum class Verdict : uint8_t { kUndecided, kNoField, kField, kAnnotate, kAnnotated };
  // A key found in the stream: its index (-1: none), whether it is quoted,
  // and the offset of its first byte.
  struct Found {
    int key = -1;
    bool quoted = false;
    uint64_t start = 0;
  };

  void scan(const char* data, size_t size, FieldSink& sink);
  // The key of a field whose separator is at `at` (data is the chunk, the
  // bytes before it are in tail_ and pending_), the blanks before `at`
  // skipped.
  Found keyBefore(const char* data, const char* at) const;
  // The key, quoted or not, whose last byte (or closing quote) is right
  // before `end`, with end > data.
  Found keyEndingAt(const char* data, const char* end) const;
  Found keyAcrossChunks(const char* data, const char* end) const;
  // What a field with this text is, from the bytes after it (ended: no more
  // come).
  static Verdict judge(const char* after, size_t size, bool ended, std::string_view text);
  // The field that ended at `at` (passed: the bytes before it not yet put):
  // its text, if it gets one, goes out. Returns where the scan goes on, or
  // null when the rest of the chunk is held to judge it.
  const char* endField(const char* data, const char* end, const char*& passed, const char* at,
                       int32_t value, FieldSink& sink);
  // The verdict on the held field, given the next chunk: false when the
  // whole chunk went to the held bytes.
  bool judgeHeld(const char* data, size_t size, bool ended, FieldSink& sink);
  void record(Verdict verdict, uint64_t fieldEnd, std::string_view text, FieldSink& sink);
  // The chunk's first size bytes are scanned: the tail and the pending key
  // move on past them.
  void scanned(const char* data, size_t size);
  void reset();

  // Held here rather than referred to: a separator's key is then looked up
  // with no pointer to load first.
  const KeyIndex keys_;
  TextLookup& texts_;

  // The last bytes of the stream before the current chunk: enough to see
  // the longest key, its quotes and the byte before it.
  char tail_[kMaxKeyLength + 2];
  size_t tailSize_ = 0;
  // The key the stream before the current chunk ends with, blanks after it
  // not counted: a separator after any number of blanks finds it here.
  Found pending_;
  uint64_t position_ = 0;     // the offset in the stream of the current chunk
  uint64_t noKeyBefore_ = 0;  // the end of the last field, "(TEXT)" included

  // A field whose blanks, number or following bytes the next chunk goes on
  // with: its number parsed as it goes by.
  enum class Open : uint8_t { kNone, kBlanks, kNumber, kHeld } open_ = Open::kNone;
  bool numberStarted_ = false;  // kNumber: a sign is no longer allowed
  char quote_ = 0;              // kNumber: the quote the number opened with, or 0
  int openKey_ = -1;
  int32_t value_ = 0;  // kHeld
  NumberParser number_;
  std::string held_;  // kHeld: the bytes after the field, not yet put
};

// One key of zelname --annotate: the word before the separator in the log,
// and its kind.
struct AnnotateKey {
  std::string name;
  const Kind* kind;
};

// "zel_cmd_enum_type ...": the names the library's diagnostics give the
// enumerations of kinds, in their order, in lines of at most width bytes (a
// longer name has a line of its own).
std::string enumerationNames(const std::vector<Kind>& kinds, size_t width = SIZE_MAX);

// The keys of --annotate: each kind's name and its enumeration's name, each
// of its kind, and the operands, each a KIND, an enumeration name, or
// KEY=KIND (a default KEY so takes that kind). only: the operands alone, of
// which there must be one at least. kinds are loadKinds()'s. False with a
// usage error's message in *error.
bool annotateKeys(const std::vector<const char*>& operands, bool only,
                  const std::vector<Kind>& kinds, std::vector<AnnotateKey>* keys,
                  std::string* error);

// Each key's texts, from its kind's rows.
class KeyTexts final : public TextLookup {
 public:
  // keys outlives the lookup.
  explicit KeyTexts(const std::vector<AnnotateKey>& keys) : keys_(keys) {}
  std::string_view text(size_t key, int32_t value) override;

 private:
  const std::vector<AnnotateKey>& keys_;
};

// The sink of zelname --annotate: the bytes to out.
class AnnotateSink final : public FieldSink {
 public:
  explicit AnnotateSink(Output& out) : out_(out) {}
  void put(const char* data, size_t size) override { out_.put(data, size); }
  void annotation(std::string_view text) override;

 private:
  Output& out_;
};

// The keys' names, in order, as a KeyIndex takes them.
std::vector<std::string> keyNames(const std::vector<AnnotateKey>& keys);

// Writes the bytes of reader through scanner to sink, as one stream. False
// on a read error (reader.error() is its cause): then a field cut by it goes
// out without a text.
bool annotate(LineReader& reader, StreamScanner& scanner, FieldSink& sink);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_ANNOTATE_H
