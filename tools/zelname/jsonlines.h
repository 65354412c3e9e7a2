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

// The stream is read as jq reads one: JSON texts one after another, any
// number to a line or one over many lines, with blanks (space, tab, CR,
// newline) between them and in them as JSON allows, an RS byte (0x1e, as
// RFC 7464's sequences write one before each text) counted as a blank
// between texts, and a UTF-8 byte order mark at the stream's start skipped
// over. In each text, every object member, at any depth, whose name is one
// of the keys exactly as written (no escapes) and whose value is
// - a JSON integer (no fraction, no exponent; -0 is 0), or
// - a string of nothing but a number as --annotate reads one ("5", "-1",
//   "0x5", "+3", "007"; no blanks, no escapes),
// in the 32-bit range, with a text, is followed right after its value by
// ,"KEY_text":"TEXT" (TEXT JSON-escaped), unless the next member of that
// object is named KEY_text exactly as written, whatever its value: the
// stream annotated twice is the stream annotated once.
//
// The text of every string value (not of a member's name) is also read by
// FieldScanner's rule, as a stream of its own: the rule sees the string
// decoded, each escape as the one character it stands for (\n a newline,
// \" a quote, \u003d an '=', a \u past ASCII one byte that is no word
// byte, blank or quote), and "(TEXT)" goes right after each field it finds
// (after the whole escape a field's closing quote is written as),
// JSON-escaped as the string needs it; "(TEXT)" already there, as its
// escapes decode, gets nothing more. Every byte of the input passes
// unchanged, so a valid text stays valid with exactly the members and the
// "(TEXT)"s added.
//
// The member is decided by what follows the value: '}' adds it, ',' and the
// next member's name add it at the name's first byte that differs from
// KEY_text (a closing quote early or late, or any byte a string may hold
// there), and anything else adds nothing. Most often the chunk holds those
// bytes and the member goes at once; else they are held (blanks, the comma,
// the quote, as runs of one byte each, and the length of KEY_text matched
// so far), so a run of blanks of any length costs nothing. At the
// kMaxHeldRuns + 1st run the member is added without waiting for the name:
// only a value followed by blanks that change bytes that often and then by
// KEY_text gets a second one, which a second pass leaves alone.
//
// Where a text stops being JSON (a byte out of JSON's grammar, UTF-8 that
// is not well-formed, nesting deeper than kMaxDepth, the stream's end
// inside it) what was held goes out as it came, what was added before
// stands, and the rest of that line passes as it came; the scan starts
// again at the next line, between texts. A fault at the first byte of a
// line that is not a blank starts it there instead, and an RS starts it at
// the RS, so a line cut short costs that line only. Between texts, a byte
// that starts no JSON value makes the rest of its line pass as it came: a
// line that is not JSON (a plain log line among the texts) passes whole.
//
// The scanner holds the name of the member being read up to a key's length,
// the number it is parsing, the nesting as one bit a level and what
// FieldScanner holds of a string (with each escape among it), so a text of
// any length and layout goes through in flat memory, and each byte goes
// out as soon as what it decides has arrived.
class JsonFieldScanner final : public StreamScanner {
 public:
  // Each key nonempty and at most FieldScanner::kMaxKeyLength bytes; texts
  // is asked with a key's index in keys, in members and in string values
  // alike, and outlives the scanner.
  JsonFieldScanner(std::vector<std::string> keys, TextLookup& texts);
  JsonFieldScanner(const JsonFieldScanner&) = delete;
  JsonFieldScanner& operator=(const JsonFieldScanner&) = delete;

  static constexpr size_t kMaxDepth = 512;
  static constexpr size_t kMaxHeldRuns = 32;

  void feed(const char* data, size_t size, FieldSink& sink) override;
  void finish(FieldSink& sink) override;
  void abandon(FieldSink& sink) override;

 private:
  enum class State : uint8_t {
    kBetween,      // between texts: blanks, RS, or a text's first byte
    kPass,         // not JSON or no longer JSON: to the newline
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
  // A string value from p, its text through textScanner_.
  const char* scanValue(const char* p, const char* end, FieldSink& sink);
  // The escape in escape_ and escaped_ is whole: its character to the text.
  // The next byte of the escape open in a string (escape_ says where; a
  // \u's code unit builds in unit_): false when the escape cannot go on so.
  bool escapeContinues(char c);
  void escapeEnded();
  // The string value being read ends (closed: at its closing quote, else at
  // a fault or the stream's end): what the text scanner holds goes out.
  void endText(bool closed);
  const char* scanNumber(const char* p, const char* end);
  bool push(bool object);
  void pop();
  bool inObject() const { return (nesting_[(depth_ - 1) / 64] >> ((depth_ - 1) % 64) & 1) != 0; }
  // The next byte of the UTF-8 sequence open in a string: false when it is
  // out of the range its lead byte allows (the string stops being JSON).
  bool utf8Continues(char byte) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (c < utf8Low_ || c > utf8High_) return false;
    --utf8Left_;
    utf8Low_ = 0x80;
    utf8High_ = 0xbf;
    return true;
  }
  // The value whose first byte is at p: false when none starts there.
  bool startValue(const char* p);
  // The value just ended before p: its member goes now if the chunk's
  // bytes from p decide it, else they are held.
  void valueEnded(const char* p, const char* end, FieldSink& sink);
  // 1 when the bytes from p add the member of the key, 0 when they do not,
  // -1 when they do not say within the chunk.
  int decideAhead(const char* p, const char* end, size_t key) const;
  void putMember(size_t key, std::string_view text, FieldSink& sink) const;
  void nameEnded();
  // p is the byte the grammar refuses: the scan goes on from the next line,
  // or from p itself when it is an RS or a line's first byte but blanks.
  void fault(const char* p);
  bool startsLine(const char* p) const;
  // Whether a plain string's bytes may hold a field of the text rule.
  bool mayHoldField(const char* p, const char* end) const;
  void release(bool addMember, FieldSink& sink);
  bool holdRun(char c);
  void reset();

  // The text scanner's index: one for the members' names and the strings'
  // texts.
  const KeyIndex& keys() const { return textScanner_.keys(); }

  TextLookup& texts_;
  std::vector<std::string> textNames_;     // KEY_text of each key
  std::vector<std::string> memberStarts_;  // ,"KEY_text":" of each key

  State state_ = State::kBetween;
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

  const char* from_ = nullptr;   // in feed(): the chunk's bytes not yet put
  const char* chunk_ = nullptr;  // in feed(): the chunk's first byte
  // Whether the stream before the chunk ends with a newline and blanks (or
  // is empty): a fault at the chunk's first bytes is then at a line's start.
  bool atLineStart_ = true;
  uint8_t bom_ = 0;  // the bytes of the byte order mark seen; 3: past it

  // The text of a string value, as FieldScanner reads it: plain bytes and
  // UTF-8 as they are, an escape as one byte, its character. The sink
  // between them writes each escape back as it was written; the texts are
  // this scanner's, the text scanner asks them itself.
  class TextSink final : public FieldSink {
   public:
    void put(const char* data, size_t size) override;
    void annotation(std::string_view text) override;
    // An escape fed to the text scanner as the byte at offset fed.
    void escaped(uint64_t fed, const char* raw, size_t size);
    void reset();

    FieldSink* out = nullptr;
    uint64_t fed = 0;  // the bytes given to the text scanner

   private:
    struct Escape {
      uint64_t at;  // its byte's offset in what the text scanner was fed
      uint8_t size;
      char raw[6];
    };
    std::vector<Escape> escapes_;  // in order, from first_ on not yet put
    size_t first_ = 0;
    uint64_t put_ = 0;  // the bytes the text scanner has put
  };
  FieldScanner textScanner_;
  TextSink textSink_;
  bool inText_ = false;  // a string value's text is being fed
  char escaped_[6];      // the escape read so far
  uint8_t escapedSize_ = 0;
  uint16_t unit_ = 0;  // a \u's code unit so far
};

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_JSONLINES_H
