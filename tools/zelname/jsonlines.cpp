// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "jsonlines.h"

#include <string.h>

#include <utility>

#include "ascii.h"
#include "json.h"

namespace zelname {

namespace {

// JSON's blanks, in a text and between texts: a newline is one too, so a
// text may take any number of lines.
inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The blanks that may stand before a line's first byte.
inline bool lineBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// RFC 7464's record separator, before each text of a JSON text sequence.
constexpr char kRs = '\x1e';

// The UTF-8 byte order mark some writers put before the first text.
constexpr unsigned char kBom[3] = {0xef, 0xbb, 0xbf};

inline bool startsValue(char c) {
  return c == '{' || c == '[' || c == '"' || c == '-' || isDigit(c) || c == 't' || c == 'f' ||
         c == 'n';
}

inline unsigned hexValue(char c) {
  return isDigit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Whether a text must be escaped in a JSON string.
inline bool needsEscape(std::string_view text) {
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return true;
  }
  return false;
}

inline const char* skipBlanks(const char* p, const char* end) {
  while (p < end && blank(*p)) ++p;
  return p;
}

// The first byte at or after p that a string does not just copy: '"', '\\',
// a control byte or the start of a UTF-8 sequence; or end. Eight bytes a
// step: most of a log of JSON lines is the plain ASCII of its strings.
inline const char* stringSpecial(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  while (end - p >= 8) {
    uint64_t x;
    memcpy(&x, p, 8);
    // (x | kHigh) - 0x20 a byte borrows from no other byte, and clears the
    // top bit of exactly the bytes below 0x20 (and of some at 0x80 and
    // above, which x & kHigh finds anyway).
    const uint64_t found = zeroBytes(x ^ (kOnes * '"')) | zeroBytes(x ^ (kOnes * '\\')) |
                           (~((x | kHigh) - kOnes * 0x20) & kHigh) | (x & kHigh);
    if (found != 0) {
      return firstFound(p, found);
    }
    p += 8;
  }
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
    ++p;
  }
  return p;
}

// The bytes a string copies: not '"' or '\\', no control byte, no UTF-8.
struct PlainBytes {
  bool is[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x80; ++c) is[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;

// Whether a string can go on with byte c, which makes a name other than
// KEY_text: not a control byte, nor one that starts no UTF-8 sequence.
inline bool continuesString(unsigned char c) {
  return c >= 0x20 && (c < 0x80 || (c >= 0xc2 && c <= 0xf4));
}

inline bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The lead byte c of a UTF-8 sequence: what is left of it and the range of
// its next byte, or false when c starts none.
inline bool utf8Lead(unsigned char c, uint8_t* left, unsigned char* low, unsigned char* high) {
  *low = 0x80;
  *high = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    *left = 1;
  } else if (c >= 0xe0 && c <= 0xef) {
    *left = 2;
    if (c == 0xe0) *low = 0xa0;   // not overlong
    if (c == 0xed) *high = 0x9f;  // no surrogate
  } else if (c >= 0xf0 && c <= 0xf4) {
    *left = 3;
    if (c == 0xf0) *low = 0x90;   // not overlong
    if (c == 0xf4) *high = 0x8f;  // not past U+10FFFF
  } else {
    return false;
  }
  return true;
}

}  // namespace

JsonFieldScanner::JsonFieldScanner(std::vector<std::string> names, TextLookup& texts)
    : texts_(texts), textScanner_(std::move(names), texts) {
  for (size_t key = 0; key < keys().size(); ++key) {
    textNames_.push_back(keys().name(key) + "_text");
    memberStarts_.push_back(",\"" + keys().name(key) + "_text\":\"");
  }
}

bool JsonFieldScanner::push(bool object) {
  if (depth_ == kMaxDepth) return false;
  const uint64_t bit = uint64_t{1} << (depth_ % 64);
  uint64_t& word = nesting_[depth_ / 64];
  word = object ? word | bit : word & ~bit;
  ++depth_;
  state_ = object ? State::kObjectFirst : State::kArrayFirst;
  return true;
}

void JsonFieldScanner::pop() {
  --depth_;
  state_ = depth_ == 0 ? State::kBetween : State::kAfterValue;
}

bool JsonFieldScanner::mayHoldField(const char* p, const char* end) const {
  // A field is a key, its closing quote if it has one, blanks, then the
  // separator: most separators in a log's strings (a time's, a URL's) come
  // after a byte that ends no key.
  for (const char* at = nextSeparator(p, end); at < end; at = nextSeparator(at + 1, end)) {
    const char* q = at;
    while (q > p && (q[-1] == ' ' || q[-1] == '\t')) --q;
    if (q > p && (q[-1] == '"' || q[-1] == '\'')) --q;
    if (q > p && keys().endsAKey(static_cast<unsigned char>(q[-1]))) return true;
  }
  return false;
}

bool JsonFieldScanner::startsLine(const char* p) const {
  const char* q = p;
  while (q > chunk_ && lineBlank(q[-1])) --q;
  return q > chunk_ ? q[-1] == '\n' : atLineStart_;
}

void JsonFieldScanner::fault(const char* p) {
  if (inText_) endText(false);
  depth_ = 0;
  valueKey_ = memberKey_ = -1;
  // A line cut short, then a text on the next line: the text starts where
  // the grammar refused it, and the cut line alone gets nothing more.
  state_ = *p == kRs || startsLine(p) ? State::kBetween : State::kPass;
}

bool JsonFieldScanner::startValue(const char* p) {
  const char first = *p;
  valueKey_ = memberKey_;
  memberKey_ = -1;
  switch (first) {
    case '"':
      state_ = State::kString;
      inName_ = false;
      inText_ = false;
      escape_ = utf8Left_ = 0;
      integer_ = true;
      number_.reset();
      return true;
    case '{':
    case '[':
      if (!push(first == '{')) {
        fault(p);
        return false;
      }
      return true;
    case 't':
      literal_ = "true";
      break;
    case 'f':
      literal_ = "false";
      break;
    case 'n':
      literal_ = "null";
      break;
    default:
      if (first != '-' && !isDigit(first)) {
        fault(p);
        return false;
      }
      state_ = State::kNumber;
      numberPart_ = first == '-'   ? NumberPart::kMinus
                    : first == '0' ? NumberPart::kZero
                                   : NumberPart::kInteger;
      integer_ = true;
      if (valueKey_ >= 0) {
        number_.reset();
        number_.feed(&first, 1);
      }
      return true;
  }
  state_ = State::kLiteral;
  literalAt_ = 1;
  return true;
}

void JsonFieldScanner::nameEnded() {
  state_ = State::kAfterName;
  memberKey_ = nameEscaped_ ? -1 : keys().find(name_, nameLength_);
}

void JsonFieldScanner::valueEnded(const char* p, const char* end, FieldSink& sink) {
  const int key = valueKey_;
  valueKey_ = -1;
  if (key < 0 || !integer_) return;
  int32_t value = 0;
  if (number_.result(&value) != Parse::kOk) return;
  const std::string_view text = texts_.text(static_cast<size_t>(key), value);
  if (text.empty()) return;
  // What follows decides, most often within the chunk: then the grammar
  // scans those bytes as any others.
  const int verdict = decideAhead(p, end, static_cast<size_t>(key));
  if (verdict == 0) return;
  sink.put(from_, static_cast<size_t>(p - from_));
  from_ = p;
  if (verdict > 0) {
    putMember(static_cast<size_t>(key), text, sink);
    return;
  }
  // Else the bytes from here are held.
  held_ = Held::kBeforeComma;
  heldKey_ = key;
  heldValue_ = value;
  runCount_ = 0;
  nameMatched_ = 0;
}

int JsonFieldScanner::decideAhead(const char* p, const char* end, size_t key) const {
  // Spaces alone before and after the comma: the held runs are then four at
  // most, far from kMaxHeldRuns. Other blanks are left to the held bytes.
  while (p < end && *p == ' ') ++p;
  if (p == end || blank(*p)) return -1;
  if (*p == '}') return 1;
  if (*p != ',') return 0;
  ++p;
  while (p < end && *p == ' ') ++p;
  if (p == end || blank(*p)) return -1;
  if (*p != '"') return 0;
  const std::string& name = textNames_[key];
  for (size_t matched = 0; ++p < end; ++matched) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (matched < name.size() && c == static_cast<unsigned char>(name[matched])) continue;
    if (c == '"') return matched != name.size() ? 1 : 0;
    return continuesString(c) ? 1 : 0;
  }
  return -1;
}

void JsonFieldScanner::putMember(size_t key, std::string_view text, FieldSink& sink) const {
  // ,"KEY_text":" made once; most texts need no escape.
  const std::string& start = memberStarts_[key];
  if (needsEscape(text)) {
    sink.put(start.data(), start.size() - 1);
    const std::string json = jsonString(text.data(), text.size());
    sink.put(json.data(), json.size());
    return;
  }
  sink.put(start.data(), start.size());
  sink.put(text.data(), text.size());
  sink.put("\"", 1);
}

const char* JsonFieldScanner::scanString(const char* p, const char* end) {
  // A member's name: its bytes kept up to a key's length.
  while (p < end) {
    if (escape_ != 0) {
      if (!escapeContinues(*p)) {
        fault(p);
        return p;
      }
      ++p;
      continue;
    }
    if (utf8Left_ != 0) {
      if (!utf8Continues(*p)) {
        fault(p);
        return p;
      }
      ++p;
      continue;
    }
    const char* const run = p;
    p = stringSpecial(p, end);
    if (p > run) {
      const size_t size = static_cast<size_t>(p - run);
      if (nameLength_ < sizeof name_) {
        memcpy(name_ + nameLength_, run,
               size < sizeof name_ - nameLength_ ? size : sizeof name_ - nameLength_);
      }
      nameLength_ += size;
    }
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') {
      nameEnded();
      return p + 1;
    }
    if (c < 0x20) {
      fault(p);
      return p;
    }
    // A backslash, or a byte of UTF-8: no key has one.
    nameEscaped_ = true;
    if (c == '\\') {
      escape_ = 1;
    } else if (!utf8Lead(c, &utf8Left_, &utf8Low_, &utf8High_)) {
      fault(p);
      return p;
    }
    ++p;
  }
  return p;
}

const char* JsonFieldScanner::scanValue(const char* p, const char* end, FieldSink& sink) {
  if (!inText_) {
    // Most strings are plain bytes, whole in the chunk, and most hold no
    // separator, so no field: the text scanner sees only the others.
    const char* const q = stringSpecial(p, end);
    if (q < end && *q == '"') {
      if (valueKey_ >= 0) number_.feed(p, static_cast<size_t>(q - p));
      if (mayHoldField(p, q)) {
        sink.put(from_, static_cast<size_t>(p - from_));
        textSink_.reset();
        textSink_.fed = static_cast<uint64_t>(q - p);
        textScanner_.feed(p, static_cast<size_t>(q - p), textSink_);
        textScanner_.finish(textSink_);
        from_ = q;
      }
      state_ = State::kAfterValue;
      return q + 1;
    }
    // Else the string's bytes go through the text scanner as they come.
    sink.put(from_, static_cast<size_t>(p - from_));
    from_ = p;
    textSink_.reset();
    inText_ = true;
  }
  // The bytes from run on are checked and not yet fed.
  const char* run = p;
  const auto feedRun = [&]() {
    if (p > run) {
      textSink_.fed += static_cast<uint64_t>(p - run);
      textScanner_.feed(run, static_cast<size_t>(p - run), textSink_);
    }
    from_ = p;
  };
  while (p < end) {
    if (escape_ != 0) {
      const char c = *p;
      if (!escapeContinues(c)) {
        fault(p);
        return p;
      }
      escaped_[escapedSize_++] = c;
      from_ = run = ++p;
      if (escape_ == 0) escapeEnded();
      continue;
    }
    if (utf8Left_ != 0) {
      if (!utf8Continues(*p)) {
        feedRun();
        fault(p);
        return p;
      }
      ++p;
      continue;
    }
    const char* const plain = p;
    p = stringSpecial(p, end);
    if (valueKey_ >= 0 && p > plain) number_.feed(plain, static_cast<size_t>(p - plain));
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') {
      feedRun();
      endText(true);
      state_ = State::kAfterValue;
      return p + 1;
    }
    // A backslash, or a byte of UTF-8: no number has one.
    if (valueKey_ >= 0) number_.invalidate();
    if (c == '\\') {
      feedRun();
      escaped_[0] = '\\';
      escapedSize_ = 1;
      escape_ = 1;
      from_ = run = ++p;
      continue;
    }
    if (c < 0x20 || !utf8Lead(c, &utf8Left_, &utf8Low_, &utf8High_)) {
      feedRun();
      fault(p);
      return p;
    }
    ++p;
  }
  feedRun();
  return p;
}

bool JsonFieldScanner::escapeContinues(char c) {
  if (escape_ == 1) {
    if (c == 'u') {
      escape_ = 5;  // four hexadecimal digits to come
      unit_ = 0;
    } else if (strchr("\"\\/bfnrt", c) != nullptr && c != '\0') {
      escape_ = 0;
    } else {
      return false;
    }
  } else {
    if (!isHex(c)) return false;
    unit_ = static_cast<uint16_t>(unit_ << 4 | hexValue(c));
    escape_ = escape_ == 2 ? 0 : escape_ - 1;
  }
  return true;
}

void JsonFieldScanner::escapeEnded() {
  // The character the escape stands for, as the text rule reads it: past
  // ASCII, a byte that is no word byte, blank, quote or separator.
  char c;
  switch (escaped_[1]) {
    case 'u':
      c = unit_ < 0x80 ? static_cast<char>(unit_) : '\x80';
      break;
    case 'b':
      c = '\b';
      break;
    case 'f':
      c = '\f';
      break;
    case 'n':
      c = '\n';
      break;
    case 'r':
      c = '\r';
      break;
    case 't':
      c = '\t';
      break;
    default:  // '"', '\\' and '/' stand for themselves
      c = escaped_[1];
      break;
  }
  textSink_.escaped(textSink_.fed, escaped_, escapedSize_);
  ++textSink_.fed;
  escapedSize_ = 0;
  textScanner_.feed(&c, 1, textSink_);
}

void JsonFieldScanner::endText(bool closed) {
  if (closed) {
    textScanner_.finish(textSink_);
  } else {
    textScanner_.abandon(textSink_);
  }
  // An escape cut short goes out after what the text scanner held.
  if (escapedSize_ > 0) textSink_.out->put(escaped_, escapedSize_);
  escapedSize_ = 0;
  inText_ = false;
}

void JsonFieldScanner::TextSink::put(const char* data, size_t size) {
  const uint64_t from = put_;
  put_ += size;
  size_t done = 0;
  // Each escape's byte goes out as the escape was written.
  while (first_ < escapes_.size() && escapes_[first_].at < put_) {
    const Escape& escape = escapes_[first_++];
    const size_t at = static_cast<size_t>(escape.at - from);
    if (at > done) out->put(data + done, at - done);
    out->put(escape.raw, escape.size);
    done = at + 1;
  }
  if (size > done) out->put(data + done, size - done);
  if (first_ == escapes_.size()) {
    escapes_.clear();
    first_ = 0;
  } else if (first_ >= 64 && first_ * 2 >= escapes_.size()) {
    escapes_.erase(escapes_.begin(), escapes_.begin() + static_cast<ptrdiff_t>(first_));
    first_ = 0;
  }
}

void JsonFieldScanner::TextSink::annotation(std::string_view text) {
  out->put("(", 1);
  if (needsEscape(text)) {
    const std::string json = jsonString(text.data(), text.size());
    out->put(json.data() + 1, json.size() - 2);
  } else {
    out->put(text.data(), text.size());
  }
  out->put(")", 1);
}

void JsonFieldScanner::TextSink::escaped(uint64_t at, const char* raw, size_t size) {
  Escape escape;
  escape.at = at;
  escape.size = static_cast<uint8_t>(size);
  memcpy(escape.raw, raw, size);
  escapes_.push_back(escape);
}

void JsonFieldScanner::TextSink::reset() {
  escapes_.clear();
  first_ = 0;
  put_ = 0;
  fed = 0;
}

const char* JsonFieldScanner::scanNumber(const char* p, const char* end) {
  while (p < end) {
    const char c = *p;
    switch (numberPart_) {
      case NumberPart::kMinus:
        if (!isDigit(c)) {
          fault(p);
          return p;
        }
        numberPart_ = c == '0' ? NumberPart::kZero : NumberPart::kInteger;
        if (valueKey_ >= 0) number_.feed(p, 1);
        ++p;
        continue;
      case NumberPart::kInteger: {
        const char* q = p;
        while (q < end && isDigit(*q)) ++q;
        if (valueKey_ >= 0 && q > p) number_.feed(p, static_cast<size_t>(q - p));
        p = q;
        if (p == end) return p;
      }
        [[fallthrough]];
      case NumberPart::kZero:
        if (*p == '.') {
          numberPart_ = NumberPart::kPoint;
        } else if (*p == 'e' || *p == 'E') {
          numberPart_ = NumberPart::kE;
        } else {
          state_ = State::kAfterValue;
          return p;
        }
        integer_ = false;
        ++p;
        continue;
      case NumberPart::kPoint:
      case NumberPart::kESign:
        if (!isDigit(c)) {
          fault(p);
          return p;
        }
        numberPart_ =
            numberPart_ == NumberPart::kPoint ? NumberPart::kFraction : NumberPart::kExponent;
        ++p;
        continue;
      case NumberPart::kE:
        if (c == '+' || c == '-') {
          numberPart_ = NumberPart::kESign;
        } else if (isDigit(c)) {
          numberPart_ = NumberPart::kExponent;
        } else {
          fault(p);
          return p;
        }
        ++p;
        continue;
      case NumberPart::kFraction:
        if (isDigit(c)) {
          ++p;
          continue;
        }
        if (c == 'e' || c == 'E') {
          numberPart_ = NumberPart::kE;
          ++p;
          continue;
        }
        state_ = State::kAfterValue;
        return p;
      case NumberPart::kExponent:
        if (isDigit(c)) {
          ++p;
          continue;
        }
        state_ = State::kAfterValue;
        return p;
    }
  }
  return p;
}

const char* JsonFieldScanner::members(const char* p, const char* end, FieldSink& sink) {
  // Most of a log of JSON lines is members of objects, "NAME":VALUE, one
  // after another: straight from one to the next, the rest left to step().
  for (;;) {
    const char* at = skipBlanks(p, end);
    if (at == end || *at != '"') return p;
    const char* q = at + 1;
    while (q < end && kPlain.is[static_cast<unsigned char>(*q)]) ++q;
    if (q == end || *q != '"' || q + 1 == end || q[1] != ':') return p;
    memberKey_ = keys().find(at + 1, static_cast<size_t>(q - at - 1));
    at = skipBlanks(q + 2, end);
    if (at == end) {
      state_ = State::kValue;
      return at;
    }
    const char c = *at;
    if (c == '"') {
      startValue(at);
      p = scanValue(at + 1, end, sink);
    } else if (c == '-' || isDigit(c)) {
      startValue(at);
      p = scanNumber(at + 1, end);
    } else {
      state_ = State::kValue;
      return at;
    }
    if (state_ != State::kAfterValue) return p;
    valueEnded(p, end, sink);
    if (held_ != Held::kNone) return p;
    at = skipBlanks(p, end);
    if (at == end || *at != ',' || !inObject()) return p;
    p = at + 1;
    state_ = State::kObjectNext;
  }
}

const char* JsonFieldScanner::step(const char* p, const char* end, FieldSink& sink) {
  // Each state goes on to the next in this loop, to the chunk's end or to
  // bytes held.
  while (p < end) {
    switch (state_) {
      case State::kPass: {
        const void* const newline = memchr(p, '\n', static_cast<size_t>(end - p));
        if (newline == nullptr) return end;
        state_ = State::kBetween;
        p = static_cast<const char*>(newline) + 1;
        continue;
      }
      case State::kBetween:
        while (p < end && (blank(*p) || *p == kRs)) ++p;
        if (p == end) return p;
        if (!startsValue(*p)) {
          // Not JSON: a line of another kind among the texts, or what
          // follows a text on its line.
          state_ = State::kPass;
          continue;
        }
        startValue(p);  // at depth 0, always one
        ++p;
        continue;
      case State::kObjectFirst:
      case State::kObjectNext: {
        const char* const from = p;
        const Held held = held_;  // bytes held already, when one is stepHeld()'s
        p = members(p, end, sink);
        if (held_ != held) return p;
        if (p != from) continue;
      }
        p = skipBlanks(p, end);
        if (p == end) return p;
        if (*p == '"') {
          // Most names are plain bytes, whole in the chunk: looked up where
          // they are.
          const char* q = p + 1;
          while (q < end && kPlain.is[static_cast<unsigned char>(*q)]) ++q;
          if (q < end && *q == '"') {
            memberKey_ = keys().find(p + 1, static_cast<size_t>(q - p - 1));
            state_ = State::kAfterName;
            p = q + 1;
            if (p < end && *p == ':') {
              state_ = State::kValue;
              ++p;
            }
            continue;
          }
          state_ = State::kString;
          inName_ = true;
          escape_ = utf8Left_ = 0;
          nameLength_ = 0;
          nameEscaped_ = false;
          ++p;
          continue;
        }
        if (*p == '}' && state_ == State::kObjectFirst) {
          pop();
          ++p;
          continue;
        }
        fault(p);
        continue;
      case State::kAfterName:
        p = skipBlanks(p, end);
        if (p == end) return p;
        if (*p != ':') {
          fault(p);
          continue;
        }
        state_ = State::kValue;
        ++p;
        continue;
      case State::kValue:
      case State::kArrayFirst:
        p = skipBlanks(p, end);
        if (p == end) return p;
        if (*p == ']' && state_ == State::kArrayFirst) {
          pop();
          ++p;
          continue;
        }
        if (startValue(p)) ++p;
        continue;
      case State::kString:
        p = inName_ ? scanString(p, end) : scanValue(p, end, sink);
        if (state_ == State::kAfterValue) {
          valueEnded(p, end, sink);
          if (held_ != Held::kNone) return p;
        }
        continue;
      case State::kNumber:
        p = scanNumber(p, end);
        if (state_ == State::kAfterValue) {
          valueEnded(p, end, sink);
          if (held_ != Held::kNone) return p;
        }
        continue;
      case State::kLiteral:
        while (p < end && literal_[literalAt_] != '\0' && *p == literal_[literalAt_]) {
          ++literalAt_;
          ++p;
        }
        if (literal_[literalAt_] == '\0') {
          state_ = State::kAfterValue;
        } else if (p < end) {
          fault(p);
        }
        continue;
      case State::kAfterValue:
        if (depth_ == 0) {
          // A text that is no object or array: the next may follow.
          state_ = State::kBetween;
          continue;
        }
        p = skipBlanks(p, end);
        if (p == end) return p;
        if (*p == ',') {
          state_ = inObject() ? State::kObjectNext : State::kValue;
        } else if (*p == (inObject() ? '}' : ']')) {
          pop();
        } else {
          fault(p);
          continue;
        }
        ++p;
        continue;
    }
  }
  return p;
}

bool JsonFieldScanner::holdRun(char c) {
  if (runCount_ > 0 && runs_[runCount_ - 1].byte == c) {
    ++runs_[runCount_ - 1].count;
    return true;
  }
  if (runCount_ == kMaxHeldRuns) return false;
  runs_[runCount_++] = {c, 1};
  return true;
}

const char* JsonFieldScanner::stepHeld(const char* p, const char* end, FieldSink& sink) {
  const char c = *p;
  bool add = false;
  switch (held_) {
    case Held::kBeforeComma:
    case Held::kAfterComma:
      if (blank(c)) {
        if (!holdRun(c)) {
          add = true;  // too many runs to hold: the member goes without them
          break;
        }
        // The rest of the run in one count: blanks change no state.
        const char* q = p + 1;
        while (q < end && *q == c) ++q;
        runs_[runCount_ - 1].count += static_cast<uint64_t>(q - p - 1);
        from_ = q;
        return q;
      }
      if (held_ == Held::kBeforeComma && c == ',') {
        if (!holdRun(c)) {
          add = true;
          break;
        }
        held_ = Held::kAfterComma;
      } else if (held_ == Held::kAfterComma && c == '"') {
        if (!holdRun(c)) {
          add = true;
          break;
        }
        held_ = Held::kName;
      } else {
        // '}' ends the object: the member goes. Anything else ends the JSON.
        add = held_ == Held::kBeforeComma && c == '}';
        release(add, sink);
        from_ = p;
        return p;
      }
      break;
    case Held::kName: {
      const std::string& name = textNames_[static_cast<size_t>(heldKey_)];
      if (c == '"') {
        add = nameMatched_ != name.size();
      } else if (nameMatched_ < name.size() && c == name[nameMatched_]) {
        ++nameMatched_;
        const char* const q = step(p, p + 1, sink);
        from_ = q;
        return q;
      } else {
        add = continuesString(static_cast<unsigned char>(c));
      }
      release(add, sink);
      from_ = p;
      return p;
    }
    case Held::kNone:
      break;
  }
  if (add) {
    release(true, sink);
    from_ = p;
    return p;
  }
  // The comma or the quote: the grammar takes it as well.
  const char* const q = step(p, p + 1, sink);
  from_ = q;
  return q;
}

void JsonFieldScanner::release(bool addMember, FieldSink& sink) {
  if (addMember) {
    const std::string_view text = texts_.text(static_cast<size_t>(heldKey_), heldValue_);
    if (!text.empty()) putMember(static_cast<size_t>(heldKey_), text, sink);
  }
  for (size_t i = 0; i < runCount_; ++i) {
    char block[256];
    memset(block, runs_[i].byte, sizeof block);
    for (uint64_t left = runs_[i].count; left > 0;) {
      const size_t size = left < sizeof block ? static_cast<size_t>(left) : sizeof block;
      sink.put(block, size);
      left -= size;
    }
  }
  if (held_ == Held::kName)
    sink.put(textNames_[static_cast<size_t>(heldKey_)].data(), nameMatched_);
  held_ = Held::kNone;
  runCount_ = 0;
  nameMatched_ = 0;
}

void JsonFieldScanner::feed(const char* data, size_t size, FieldSink& sink) {
  const char* p = data;
  const char* const end = data + size;
  from_ = chunk_ = data;
  textSink_.out = &sink;
  // The byte order mark is skipped over (and passed on); its start alone is
  // no JSON.
  while (bom_ < sizeof kBom && p < end) {
    if (static_cast<unsigned char>(*p) == kBom[bom_]) {
      ++bom_;
      ++p;
      continue;
    }
    if (bom_ > 0) state_ = State::kPass;
    bom_ = sizeof kBom;
  }
  while (p < end) p = held_ != Held::kNone ? stepHeld(p, end, sink) : step(p, end, sink);
  if (held_ == Held::kNone) sink.put(from_, static_cast<size_t>(end - from_));
  const char* q = end;
  while (q > data && lineBlank(q[-1])) --q;
  if (q > data) atLineStart_ = q[-1] == '\n';
  from_ = chunk_ = nullptr;
}

void JsonFieldScanner::finish(FieldSink& sink) {
  // A text cut short by the end of the stream is not JSON: what is held
  // goes out as it came.
  abandon(sink);
}

void JsonFieldScanner::abandon(FieldSink& sink) {
  if (held_ != Held::kNone) release(false, sink);
  if (inText_) {
    textSink_.out = &sink;
    endText(false);
  }
  reset();
}

void JsonFieldScanner::reset() {
  state_ = State::kBetween;
  bom_ = 0;
  atLineStart_ = true;
  inText_ = false;
  escapedSize_ = 0;
  escape_ = utf8Left_ = 0;
  depth_ = 0;
  valueKey_ = memberKey_ = -1;
  held_ = Held::kNone;
  runCount_ = 0;
  nameMatched_ = 0;
}

}  // namespace zelname
