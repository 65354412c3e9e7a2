// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate --json: a log of JSON lines, however it is cut into
// chunks, passed through unchanged but for a "KEY_text" member after each
// member that has a text.
#ifndef ZELUTILS_TOOLS_ZELNAME_JSONLINES_H
#define ZELUTILS_TOOLS_ZELNAME_JSONLINES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "annotate.h"
#include "number.h"

namespace zelname {

// A line whose first byte that is not a space or tab is '{' or '[' is one
// JSON value; any other line passes as it came. In such a line, every object
// member, at any depth, whose name is one of the keys exactly as written (no
// escapes) and whose value is
// - a JSON integer (no fraction, no exponent; -0 is 0), or
// - a string of nothing but a number as --annotate reads one ("5", "-1",
//   "0x5", "+3", "007"; no blanks, no escapes),
// in the 32-bit range, with a text, is followed right after its value by
// ,"KEY_text":"TEXT" (TEXT JSON-escaped), unless the next member of that
// object is named KEY_text exactly as written, whatever its value: the line
// annotated twice is the line annotated once. Every byte passes unchanged,
// so a valid line stays valid with exactly the members added.
//
// The member is decided by what follows the value: '}' adds it, ',' and the
// next member's name add it at the name's first byte that differs from
// KEY_text (a closing quote early or late, or any byte a string may hold
// there), and anything else, the line's end included, adds nothing. Most
// often the chunk holds those bytes and the member goes at once; else they
// are held (blanks, the comma, the quote, as runs of one byte each, and the
// length of KEY_text matched so far), so a run of blanks of any length costs
// nothing. At the kMaxHeldRuns + 1st run the member is added without waiting
// for the name: only a value followed by blanks that change bytes that often
// and then by KEY_text gets a second one, which a second pass leaves alone.
//
// A line that stops being JSON (a byte out of JSON's grammar, UTF-8 that is
// not well-formed, the line's end before the value's, nesting deeper than
// kMaxDepth) passes on unchanged from there: what was held goes out as it
// came, and nothing more is added to that line. What follows the top-level
// value on its line passes as it came.
//
// The scanner holds the name of the member being read up to a key's length,
// the number it is parsing and the nesting as one bit a level, so a line of
// any length goes through in flat memory, and each byte goes out as soon as
// what it decides has arrived (at the latest, the end of its line).
class JsonFieldScanner final : public StreamScanner {
 public:
  // Each key nonempty and at most FieldScanner::kMaxKeyLength bytes; the
  // sink's text() gets its index.
  explicit JsonFieldScanner(std::vector<std::string> keys);
  JsonFieldScanner(const JsonFieldScanner&) = delete;
  JsonFieldScanner& operator=(const JsonFieldScanner&) = delete;

  static constexpr size_t kMaxDepth = 512;
  static constexpr size_t kMaxHeldRuns = 32;

  void feed(const char* data, size_t size, FieldSink& sink) override;
  void finish(FieldSink& sink) override;
  void abandon(FieldSink& sink) override;

 private:
  enum class State : uint8_t {
    kLineStart,    // blanks before the line's first byte
    kPass,         // not JSON, no longer JSON, or past the value: to the newline
    kObjectFirst,  // after '{': a name or '}'
    kObjectNext,   // after ',' in an object: a name
    kAfterName,    // before ':'
    kValue,        // after ':', or after ',' in an array
    kArrayFirst,   // after '[': a value or ']'
    kString,       // a name (name_ on) or a string value
    kLiteral,      // true, false or null
    kNumber,       // numberPart_ says where
    kAfterValue,   // before ',', '}' or ']'
  };
  enum class NumberPart : uint8_t {
    kMinus,
    kZero,
    kInteger,
    kPoint,
    kFraction,
    kE,
    kESign,
    kExponent
  };
  // Where the bytes held after a value to decide its member are.
  enum class Held : uint8_t { kNone, kBeforeComma, kAfterComma, kName };

  // Scans from p (before end) and returns how far it got: at least one byte,
  // or none when it starts holding.
  const char* step(const char* p, const char* end, FieldSink& sink);
  // Members one after another from p, in an object: returns p, its state
  // unchanged, when what comes is not a plain "NAME":VALUE.
  const char* members(const char* p, const char* end, FieldSink& sink);
  // The same for one byte while bytes are held.
  const char* stepHeld(const char* p, const char* end, FieldSink& sink);
  const char* scanString(const char* p, const char* end);
  const char* scanNumber(const char* p, const char* end);
  bool push(bool object);
  void pop();
  bool inObject() const { return (nesting_[(depth_ - 1) / 64] >> ((depth_ - 1) % 64) & 1) != 0; }
  void startValue(char first);
  // The value just ended before p: its member goes now if the chunk's
  // bytes from p decide it, else they are held.
  void valueEnded(const char* p, const char* end, FieldSink& sink);
  // 1 when the bytes from p add the member of the key, 0 when they do not,
  // -1 when they do not say within the chunk.
  int decideAhead(const char* p, const char* end, size_t key) const;
  void putMember(size_t key, std::string_view text, FieldSink& sink) const;
  void nameEnded();
  void fault();
  void lineEnded();
  void release(bool addMember, FieldSink& sink);
  bool holdRun(char c);
  int findKey(const char* name, size_t length) const;
  void reset();

  std::vector<std::string> keys_;
  std::vector<std::string> textNames_;     // KEY_text of each key
  std::vector<std::string> memberStarts_;  // ,"KEY_text":" of each key
  size_t longestKey_ = 0;
  std::vector<std::vector<int>> byLength_;
  uint64_t lengthsByFirstByte_[256] = {};

  State state_ = State::kLineStart;
  uint64_t nesting_[kMaxDepth / 64] = {};  // bit set: an object
  size_t depth_ = 0;

  // kString: what is left of an escape (1 after the backslash, then the
  // \u's hexadecimal digits to come) and of a UTF-8 sequence, with the
  // range of its next byte.
  bool inName_ = false;
  uint8_t escape_ = 0;
  uint8_t utf8Left_ = 0;
  unsigned char utf8Low_ = 0x80, utf8High_ = 0xbf;
  // The name read so far, up to a key's length and one more byte.
  char name_[65];
  size_t nameLength_ = 0;
  bool nameEscaped_ = false;
  int memberKey_ = -1;  // the key of the member whose value comes next

  // The value of a member of a key: parsed as it goes by.
  int valueKey_ = -1;
  bool integer_ = true;
  NumberPart numberPart_ = NumberPart::kMinus;
  NumberParser number_;
  const char* literal_ = nullptr;
  uint8_t literalAt_ = 0;

  // After a value that gets a text: what the member waits for.
  Held held_ = Held::kNone;
  int heldKey_ = -1;
  int32_t heldValue_ = 0;
  struct Run {
    char byte;
    uint64_t count;
  };
  Run runs_[kMaxHeldRuns];
  size_t runCount_ = 0;
  size_t nameMatched_ = 0;  // Held::kName: textNames_[heldKey_]'s bytes so far

  const char* from_ = nullptr;  // in feed(): the chunk's bytes not yet put
};

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_JSONLINES_H
