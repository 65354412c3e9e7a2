// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate: finds the KEY=NUMBER fields of a byte stream, however
// it is cut into chunks, and passes every byte through unchanged, telling
// its sink where each field ends so that a display text can go there.
#ifndef ZELUTILS_TOOLS_ZELNAME_ANNOTATE_H
#define ZELUTILS_TOOLS_ZELNAME_ANNOTATE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "number.h"
#include "output.h"
#include "reader.h"
#include "table.h"

namespace zelname {

// ASCII letters, digits and _: the bytes of a key and of a number, and the
// bytes that may not touch a field on either side.
bool isWordByte(unsigned char c);

// Where a scanner's output goes, in stream order.
class FieldSink {
 public:
  // Input bytes, unchanged; every byte of the input goes through here once.
  virtual void put(const char* data, size_t size) = 0;
  // A field of keys[key] with this value ends here: its number was the last
  // byte put, and the byte after it (if any) comes next.
  virtual void field(size_t key, int32_t value) = 0;

 protected:
  // Virtual although no one deletes through a FieldSink: the platform builds
  // with -Werror=non-virtual-dtor, which refuses a sink with virtual
  // functions and a non-virtual destructor.
  virtual ~FieldSink() = default;
};

// A field is KEY=NUMBER with KEY one of the keys, at the start of the stream
// or after a byte that is not a word byte, and NUMBER an optional + or -
// followed by word bytes that zelname reads as a 32-bit number, up to the end
// of the stream or a byte that is not a word byte. Lines need no handling of
// their own: a newline is not a word byte.
//
// The scanner holds no more than a key's length of the bytes already passed
// on, and parses a number cut by the end of a chunk as its bytes go by, so a
// stream of any length, with lines of any length, goes through in flat memory.
class FieldScanner {
 public:
  // Each key nonempty, of word bytes only, at most kMaxKeyLength of them;
  // field() gets its index.
  explicit FieldScanner(std::vector<std::string> keys);
  // It points into its own keys.
  FieldScanner(const FieldScanner&) = delete;
  FieldScanner& operator=(const FieldScanner&) = delete;

  static constexpr size_t kMaxKeyLength = 64;

  // The next bytes of the stream; what they complete goes to sink.
  void feed(const char* data, size_t size, FieldSink& sink);
  // The end of the stream, which ends a number still open.
  void finish(FieldSink& sink);

 private:
  // The key whose name is the word that ends just before chunk[at] (the
  // bytes before the chunk are in tail_), or -1.
  int keyBefore(const char* chunk, const char* at) const;
  // The same for a word that starts before the chunk, length bytes in it.
  int keyAcrossChunks(const char* chunk, size_t length) const;
  int findKey(const char* name, size_t length) const;
  void keepTail(const char* data, size_t size);
  // The open key's number ends at end and parsed so: a field with a value
  // goes to sink after the bytes from passed to end. Returns where the bytes
  // not yet passed on now start.
  const char* endField(FieldSink& sink, const char* passed, const char* end, Parse parse,
                       int32_t value) const;

  std::vector<std::string> keys_;
  size_t longestKey_ = 0;
  std::vector<std::vector<int>> byLength_;  // the keys of each length
  // Bit n - 1 of entry c is set when a key of n bytes starts with byte c.
  uint64_t lengthsByFirstByte_[256] = {};
  // The keys by their last byte: those ending in byte c are
  // endings_[endingsFrom_[c]] up to endings_[endingsFrom_[c + 1]].
  struct Ending {
    const char* name;  // keys_[key]'s bytes
    size_t length;
    int key;
  };
  std::vector<Ending> endings_;
  uint32_t endingsFrom_[257] = {};

  // The last bytes of the stream before the current chunk: enough to see
  // the longest key and the byte before it.
  char tail_[kMaxKeyLength + 1];
  size_t tailSize_ = 0;

  // A field whose number the next chunk goes on with, parsed as it goes by.
  enum class Open { kNone, kSign, kDigits } open_ = Open::kNone;
  int openKey_ = -1;
  NumberParser number_;
};

// One key of zelname --annotate: the word before = in the log, and its kind.
struct AnnotateKey {
  std::string name;
  const Kind* kind;
};

// "zel_cmd_enum_type ...": the names the library's diagnostics give the
// enumerations of kinds, in their order, in lines of at most width bytes (a
// longer name has a line of its own).
std::string enumerationNames(const std::vector<Kind>& kinds, size_t width = SIZE_MAX);

// The keys the operands of --annotate ask for: with none, each kind's name
// and its enumeration's name; otherwise each operand, a KIND, an enumeration
// name, or KEY=KIND. kinds are loadKinds()'s. False with a usage error's
// message in *error.
bool annotateKeys(const std::vector<const char*>& operands, const std::vector<Kind>& kinds,
                  std::vector<AnnotateKey>* keys, std::string* error);

// Writes the lines of reader to out with "(TEXT)" after each field that has
// a display text. False on a read error (reader.error() is its cause).
bool annotate(LineReader& reader, const std::vector<AnnotateKey>& keys, Output& out);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_ANNOTATE_H
