// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "mmexternal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <utility>

#include "quote.h"

namespace zelname {

namespace {

// What a byte becomes in a JSON string: itself (0), or an escape.
struct Escapes {
  char escape[256][7] = {};  // NUL-terminated; empty for a byte kept as it is
  constexpr Escapes() {
    constexpr char kHex[] = "0123456789abcdef";
    for (int c = 0; c < 0x20; ++c) {
      const char e[7] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15], 0};
      for (int i = 0; i < 7; ++i) escape[c][i] = e[i];
    }
    const char del[7] = {'\\', 'u', '0', '0', '7', 'f', 0};
    for (int i = 0; i < 7; ++i) escape[0x7f][i] = del[i];
    const struct {
      char byte, letter;
    } kShort[] = {{'"', '"'},  {'\\', '\\'}, {'\n', 'n'}, {'\r', 'r'},
                  {'\t', 't'}, {'\b', 'b'},  {'\f', 'f'}};
    for (const auto& s : kShort) {
      char* e = escape[static_cast<unsigned char>(s.byte)];
      e[0] = '\\';
      e[1] = s.letter;
      e[2] = 0;
    }
  }
};
constexpr Escapes kEscapes;

inline bool kept(unsigned char c) { return kEscapes.escape[c][0] == 0; }

// data as the inside of a JSON string: bytes from 0x80 go as they are (the
// caller judges the UTF-8).
void putEscaped(Spool& spool, const char* data, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* const end = p + size;
  while (p < end) {
    const unsigned char* const run = p;
    while (p < end && kept(*p)) ++p;
    if (p > run) spool.put(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p == end) return;
    const char* const e = kEscapes.escape[*p];
    spool.put(e, e[1] == 'u' ? 6 : 2);
    ++p;
  }
}

// A scanner in front of the text rule's, telling whether --match chose a
// line of the text: the selector gives it the chosen lines only.
class ChoiceTap final : public StreamScanner {
 public:
  explicit ChoiceTap(StreamScanner& inner) : inner_(inner) {}
  void feed(const char* data, size_t size, FieldSink& sink) override {
    chosen = true;
    inner_.feed(data, size, sink);
  }
  void finish(FieldSink& sink) override {
    chosen = true;
    inner_.finish(sink);
  }
  void abandon(FieldSink& sink) override { inner_.abandon(sink); }
  bool chosen = false;

 private:
  StreamScanner& inner_;
};

// The text rule's sink: the bytes JSON-escaped into the spool, their UTF-8
// judged, and whether a text was added.
class EscapingSink final : public FieldSink {
 public:
  explicit EscapingSink(Spool& spool) : spool_(spool) {}
  void put(const char* data, size_t size) override {
    check.add(data, size);
    putEscaped(spool_, data, size);
  }
  void annotation(std::string_view text) override {
    changed = true;
    spool_.put("(", 1);
    putEscaped(spool_, text.data(), text.size());
    spool_.put(")", 1);
  }
  void reset() {
    check.reset();
    changed = false;
  }
  Utf8Check check;
  bool changed = false;

 private:
  Spool& spool_;
};

// --annotate --json's sink for one member of "$!" fed as {MEMBER}: the
// bytes into the spool but for the opening brace, counted, since the scanner
// only ever adds bytes: more out than in is a changed member.
class MemberSink final : public FieldSink {
 public:
  explicit MemberSink(Spool& spool) : spool_(spool) {}
  void put(const char* data, size_t size) override {
    written += size;
    if (skip_ > 0 && size > 0) {
      const size_t skipped = size < skip_ ? size : skip_;
      skip_ -= skipped;
      data += skipped;
      size -= skipped;
    }
    spool_.put(data, size);
  }
  void annotation(std::string_view text) override {
    // Inside a JSON string: the text escaped as JSON has it.
    changed = true;
    written += text.size() + 2;
    spool_.put("(", 1);
    putEscaped(spool_, text.data(), text.size());
    spool_.put(")", 1);
  }
  void reset() {
    written = 0;
    skip_ = 1;
    changed = false;
  }
  uint64_t written = 0;
  bool changed = false;

 private:
  Spool& spool_;
  size_t skip_ = 1;
};

}  // namespace

Spool::Spool(std::string dir, size_t memory)
    : dir_(std::move(dir)), memory_(memory), buffer_(new char[memory]) {}

Spool::~Spool() {
  if (fd_ >= 0) close(fd_);
}

bool Spool::writeFile(const char* data, size_t size) {
  if (error_ != 0) return false;
  if (fd_ < 0) {
    // Unlinked from the start where the kernel can (O_TMPFILE): nothing is
    // left behind whatever ends the process.
#ifdef O_TMPFILE
    fd_ = open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0) {
      std::string name = dir_ + "/zelname-mmexternal-XXXXXX";
      fd_ = mkostemp(&name[0], O_CLOEXEC);
      if (fd_ >= 0) unlink(name.c_str());
    }
    if (fd_ < 0) {
      error_ = errno;
      return false;
    }
  }
  uint64_t at = fileSize_;
  while (size > 0) {
    const ssize_t wrote = pwrite(fd_, data, size, static_cast<off_t>(at));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error_ = wrote < 0 ? errno : ENOSPC;
      return false;
    }
    data += wrote;
    size -= static_cast<size_t>(wrote);
    at += static_cast<uint64_t>(wrote);
  }
  return true;
}

void Spool::spill(const char* data, size_t size) {
  // The buffer to the file, then the bytes to the buffer, or straight to
  // the file when they would not fit in it either. Sizes are counted even
  // after a failure, so that truncate() keeps its meaning.
  writeFile(buffer_.get(), used_);
  fileSize_ += used_;
  used_ = 0;
  if (size <= memory_) {
    memcpy(buffer_.get(), data, size);
    used_ = size;
    return;
  }
  writeFile(data, size);
  fileSize_ += size;
}

void Spool::truncate(uint64_t size) {
  if (size >= fileSize_) {
    if (size - fileSize_ < used_) used_ = static_cast<size_t>(size - fileSize_);
    return;
  }
  fileSize_ = size;
  used_ = 0;
  // The disk space of a long message back once it is answered.
  if (size == 0 && fd_ >= 0 && ftruncate(fd_, 0) != 0) error_ = errno;
}

void Spool::writeTo(Output& out) {
  uint64_t at = 0;
  while (at < fileSize_ && error_ == 0) {
    uint64_t want = fileSize_ - at;
    const size_t block = out.capacity() < memory_ ? out.capacity() : memory_;
    if (want > block) want = block;
    char* const dest = out.reserve(static_cast<size_t>(want));
    const ssize_t got = pread(fd_, dest, static_cast<size_t>(want), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error_ = got < 0 ? errno : EIO;
      break;
    }
    out.commit(static_cast<size_t>(got));
    at += static_cast<uint64_t>(got);
  }
  out.put(buffer_.get(), used_);
  truncate(0);
}

void Utf8Check::add(const char* data, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* const end = p + size;
  while (valid_ && p < end) {
    const unsigned char c = *p++;
    if (left_ > 0) {
      if (c < low_ || c > high_) {
        valid_ = false;
        return;
      }
      --left_;
      low_ = 0x80;
      high_ = 0xbf;
      continue;
    }
    if (c < 0x80) continue;
    if (c >= 0xc2 && c <= 0xdf) {
      left_ = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
      left_ = 2;
      // E0 would be overlong below A0, ED a UTF-16 surrogate from A0.
      if (c == 0xe0) low_ = 0xa0;
      if (c == 0xed) high_ = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      left_ = 3;
      // F0 overlong below 90, F4 past U+10FFFF from 90.
      if (c == 0xf0) low_ = 0x90;
      if (c == 0xf4) high_ = 0x8f;
    } else {
      valid_ = false;
    }
  }
}

bool parseMmInput(const char* word, MmInput* input) {
  static const struct {
    const char* word;
    MmInput input;
  } kWords[] = {
      {"msg", MmInput::kMsg}, {"rawmsg", MmInput::kRawmsg}, {"fulljson", MmInput::kFulljson}};
  for (const auto& each : kWords) {
    if (strcmp(word, each.word) == 0) {
      *input = each.input;
      return true;
    }
  }
  return false;
}

// The text rule over one text, --match's selector before it.
struct Modifier::Text {
  Text(const std::vector<AnnotateKey>& keys, const LinePatterns* patterns, Spool& spool)
      : texts(keys), fields(keyNames(keys), texts), tap(fields), sink(spool) {
    scanner = &tap;
    if (patterns != nullptr && !patterns->empty()) {
      selector = std::make_unique<LineSelector>(*patterns, tap);
      scanner = selector.get();
    }
  }
  KeyTexts texts;
  FieldScanner fields;
  ChoiceTap tap;
  std::unique_ptr<LineSelector> selector;
  StreamScanner* scanner;
  EscapingSink sink;
  bool open = false;  // fed since the last finish() or abandon()
};

// fulljson: rsyslog's JSON object, read as its bytes come (a message of any
// size in flat memory), validated as far as telling a JSON object from
// anything else takes, with the "msg" string unescaped into the text rule
// and each member of "$!" fed to --annotate --json's scanner as {MEMBER}.
enum class Modifier::State : uint8_t {
  kStart,        // before the top-level '{'
  kObjectFirst,  // after '{': a name or '}'
  kObjectNext,   // after ',' in an object: a name
  kName,         // in a name
  kAfterName,    // before ':'
  kValue,        // a value's first byte
  kArrayFirst,   // after '[': a value or ']'
  kString,       // in a string value
  kLiteral,      // true, false, null
  kNumber,
  kAfterValue,  // ',', '}' or ']'
  kEnd,         // after the top-level object: blanks only
  kFault,       // not a JSON object: the rest of the line is ignored
};

struct Modifier::Tree {
  Tree(const std::vector<AnnotateKey>& keys, Spool& spool)
      : texts(keys), members(keyNames(keys), texts), sink(spool) {}
  KeyTexts texts;
  JsonFieldScanner members;
  MemberSink sink;
  Utf8Check check;  // of the member's bytes

  static constexpr size_t kMaxDepth = 512;
  // Where the line's parse is; a new message starts from a new one.
  struct Parse {
    State state = State::kStart;
    uint64_t nesting[kMaxDepth / 64] = {};  // bit set: an object
    size_t depth = 0;
    // The string being read: what is left of an escape (1 after the
    // backslash, then 2 to 5 for the \u's digits), the \u's code unit, and
    // a high surrogate waiting for its low one.
    uint8_t escape = 0;
    uint32_t unit = 0;
    uint32_t high = 0;
    bool inName = false;
    // The top-level member's name, up to 4 bytes (its length counts them
    // all), and whether it is escaped.
    char name[4] = {};
    size_t nameLength = 0;
    bool nameOther = false;
    enum class Role : uint8_t { kNone, kMsg, kTree } role = Role::kNone;
    const char* literal = nullptr;
    uint8_t literalAt = 0;
    // "msg": being unescaped into the text rule; whether it is well-formed.
    bool decoding = false;
    bool msgBad = false;
    bool msgSeen = false;
    bool msgKept = false;
    // "$!": its object open at depth 2, whether --match lets it be
    // annotated, and the member being read (capturing) from its name's
    // quote on.
    bool inTree = false;
    bool treeSeen = false;
    bool treeChosen = true;
    bool treeKept = false;  // "$!":{ written
    bool capturing = false;
    const char* captureFrom = nullptr;
    uint64_t fed = 0;   // bytes given to members, its braces included
    uint64_t mark = 0;  // the spool's size before the part being made
    char decoded[256];
    size_t decodedSize = 0;

    bool inObject() const { return (nesting[(depth - 1) / 64] >> ((depth - 1) % 64) & 1) != 0; }
  } p;
};

Modifier::Modifier(MmInput input, const std::vector<AnnotateKey>& keys,
                   const LinePatterns* patterns, Output& out, Messages& messages,
                   std::string tempDir, size_t memory)
    : input_(input),
      out_(out),
      messages_(messages),
      patterns_(patterns != nullptr && !patterns->empty()),
      spool_(std::move(tempDir), memory),
      text_(std::make_unique<Text>(keys, patterns, spool_)) {
  if (input_ == MmInput::kFulljson) tree_ = std::make_unique<Tree>(keys, spool_);
}

Modifier::~Modifier() = default;

std::string Modifier::defaultTempDir() {
  const char* const dir = getenv("TMPDIR");
  return dir != nullptr && dir[0] == '/' ? dir : "/tmp";
}

void Modifier::feed(const char* data, size_t size) {
  if (input_ == MmInput::kFulljson) {
    feedJson(data, size);
  } else {
    text_->open = true;
    text_->scanner->feed(data, size, text_->sink);
  }
}

void Modifier::endMessage() {
  ++count_;
  if (input_ == MmInput::kFulljson) {
    answerJson();
  } else {
    answerText();
  }
  reset();
}

bool Modifier::run(LineReader& reader) {
  LineReader::Piece piece;
  while (reader.next(&piece)) {
    feed(piece.data, piece.size);
    if (piece.ends) endMessage();
  }
  // A line cut by a read error gets no answer: rsyslog has not finished
  // writing it.
  reset();
  return reader.error() == 0;
}

void Modifier::unchanged(const char* why) {
  putMessage(messages_.stream(), {"--mmexternal: message ", std::to_string(count_), why});
  out_.put("{}\n");
}

void Modifier::answerText() {
  Text& text = *text_;
  text.scanner->finish(text.sink);
  text.open = false;
  if (spool_.error() != 0) {
    return unchanged((std::string(" left as it came: ") + strerror(spool_.error())).c_str());
  }
  if (!text.sink.changed || !text.sink.check.valid()) {
    out_.put("{}\n");
    return;
  }
  if (input_ == MmInput::kRawmsg) {
    out_.put("{\"rawmsg\":\"");
  } else {
    out_.put("{\"msg\":\"");
  }
  spool_.writeTo(out_);
  out_.put("\"}\n");
}

void Modifier::answerJson() {
  const Tree::Parse& s = tree_->p;
  if (s.state != State::kEnd) return unchanged(" is not a JSON object; left as it came");
  if (spool_.error() != 0) {
    return unchanged((std::string(" left as it came: ") + strerror(spool_.error())).c_str());
  }
  if (spool_.size() == 0) {
    out_.put("{}\n");
    return;
  }
  out_.put('{');
  spool_.writeTo(out_);
  if (s.treeKept) out_.put('}');
  out_.put("}\n");
}

void Modifier::reset() {
  Text& text = *text_;
  if (text.open) text.scanner->abandon(text.sink);
  text.open = false;
  text.sink.reset();
  text.tap.chosen = false;
  if (tree_ != nullptr) {
    if (tree_->p.capturing) tree_->members.abandon(tree_->sink);
    tree_->p = Tree::Parse();
  }
  spool_.clear();
}

namespace {

inline bool jsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool numberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}
inline int hexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

}  // namespace

void Modifier::decodedByte(char c) {
  Tree::Parse& s = tree_->p;
  if (s.high != 0) {
    s.msgBad = true;  // a high surrogate without its low one
    s.high = 0;
  }
  if (s.decodedSize == sizeof s.decoded) flushDecoded();
  s.decoded[s.decodedSize++] = c;
}

void Modifier::flushDecoded() {
  Tree::Parse& s = tree_->p;
  if (s.decodedSize == 0) return;
  text_->scanner->feed(s.decoded, s.decodedSize, text_->sink);
  s.decodedSize = 0;
}

void Modifier::codeUnit(uint32_t unit) {
  Tree::Parse& s = tree_->p;
  uint32_t point = unit;
  if (unit >= 0xd800 && unit <= 0xdbff) {
    if (s.high != 0) s.msgBad = true;
    s.high = unit;
    return;
  }
  if (unit >= 0xdc00 && unit <= 0xdfff) {
    if (s.high == 0) {
      s.msgBad = true;  // a low surrogate alone
      return;
    }
    point = 0x10000 + ((s.high - 0xd800) << 10) + (unit - 0xdc00);
    s.high = 0;
  }
  if (point < 0x80) {
    decodedByte(static_cast<char>(point));
  } else if (point < 0x800) {
    decodedByte(static_cast<char>(0xc0 | point >> 6));
    decodedByte(static_cast<char>(0x80 | (point & 0x3f)));
  } else if (point < 0x10000) {
    decodedByte(static_cast<char>(0xe0 | point >> 12));
    decodedByte(static_cast<char>(0x80 | (point >> 6 & 0x3f)));
    decodedByte(static_cast<char>(0x80 | (point & 0x3f)));
  } else {
    decodedByte(static_cast<char>(0xf0 | point >> 18));
    decodedByte(static_cast<char>(0x80 | (point >> 12 & 0x3f)));
    decodedByte(static_cast<char>(0x80 | (point >> 6 & 0x3f)));
    decodedByte(static_cast<char>(0x80 | (point & 0x3f)));
  }
}

bool Modifier::escapeByte(char c) {
  Tree::Parse& s = tree_->p;
  if (s.escape == 1) {
    static const char kFrom[] = "\"\\/bfnrt";
    static const char kTo[] = "\"\\/\b\f\n\r\t";
    const char* const at = strchr(kFrom, c);
    if (c == 'u') {
      s.escape = 2;
      s.unit = 0;
      return true;
    }
    if (c == '\0' || at == nullptr) return false;
    s.escape = 0;
    if (s.decoding) decodedByte(kTo[at - kFrom]);
    return true;
  }
  const int digit = hexDigit(c);
  if (digit < 0) return false;
  s.unit = s.unit << 4 | static_cast<uint32_t>(digit);
  if (++s.escape < 6) return true;
  s.escape = 0;
  if (s.decoding) codeUnit(s.unit);
  return true;
}

void Modifier::parseFault() {
  Tree::Parse& s = tree_->p;
  s.state = State::kFault;
  if (s.decoding) {
    text_->scanner->abandon(text_->sink);
    text_->open = false;
    s.decoding = false;
  }
  if (s.capturing) {
    tree_->members.abandon(tree_->sink);
    s.capturing = false;
  }
}

void Modifier::feedCapture(const char* upto) {
  Tree::Parse& s = tree_->p;
  if (upto <= s.captureFrom) return;
  const size_t size = static_cast<size_t>(upto - s.captureFrom);
  tree_->check.add(s.captureFrom, size);
  tree_->members.feed(s.captureFrom, size, tree_->sink);
  s.fed += size;
  s.captureFrom = upto;
}

void Modifier::startMember(const char* quote) {
  Tree& tree = *tree_;
  Tree::Parse& s = tree.p;
  if (!s.treeChosen) return;
  s.capturing = true;
  s.captureFrom = quote;
  s.mark = spool_.size();
  if (s.treeKept) {
    spool_.put(",", 1);
  } else if (s.msgKept) {
    spool_.put(",\"$!\":{", 7);
  } else {
    spool_.put("\"$!\":{", 6);
  }
  tree.check.reset();
  tree.sink.reset();
  tree.members.feed("{", 1, tree.sink);
  s.fed = 1;
}

void Modifier::endMember(const char* after) {
  Tree& tree = *tree_;
  Tree::Parse& s = tree.p;
  feedCapture(after);
  tree.members.feed("}", 1, tree.sink);
  ++s.fed;
  tree.members.finish(tree.sink);
  s.capturing = false;
  // The scanner only adds bytes: as many out as in is the member as it was.
  const bool changed = tree.sink.changed || tree.sink.written > s.fed;
  if (changed && tree.check.valid() && spool_.size() > s.mark) {
    spool_.truncate(spool_.size() - 1);  // the closing brace fed
    s.treeKept = true;
  } else {
    spool_.truncate(s.mark);
  }
}

void Modifier::endMsg() {
  Tree::Parse& s = tree_->p;
  flushDecoded();
  s.decoding = false;
  Text& text = *text_;
  text.scanner->finish(text.sink);
  text.open = false;
  if (s.high != 0) s.msgBad = true;
  if (text.sink.changed && text.sink.check.valid() && !s.msgBad) {
    spool_.put("\"", 1);
    s.msgKept = true;
  } else {
    spool_.truncate(s.mark);
  }
}

// The value that ended right before `after` (a string's closing quote, a
// literal's last letter, the byte after a number, a closing bracket).
void Modifier::valueEnded(const char* after) {
  Tree::Parse& s = tree_->p;
  s.state = s.depth == 0 ? State::kEnd : State::kAfterValue;
  if (s.decoding) endMsg();
  if (s.capturing && s.depth == 2) endMember(after);
}

bool Modifier::push(bool object) {
  Tree::Parse& s = tree_->p;
  if (s.depth == Tree::kMaxDepth) return false;
  const uint64_t bit = uint64_t{1} << (s.depth % 64);
  if (object) {
    s.nesting[s.depth / 64] |= bit;
  } else {
    s.nesting[s.depth / 64] &= ~bit;
  }
  ++s.depth;
  return true;
}

void Modifier::closed(const char* after) {
  Tree::Parse& s = tree_->p;
  --s.depth;
  if (s.inTree && s.depth == 1) s.inTree = false;
  valueEnded(after);
}

void Modifier::feedJson(const char* data, size_t size) {
  Tree::Parse& s = tree_->p;
  const char* p = data;
  const char* const end = data + size;
  if (s.capturing) s.captureFrom = p;
  while (p < end && s.state != State::kFault) {
    const char c = *p;
    switch (s.state) {
      case State::kStart:
      case State::kEnd:
        if (jsonBlank(c)) {
          ++p;
        } else if (c == '{' && s.state == State::kStart) {
          push(true);
          s.state = State::kObjectFirst;
          ++p;
        } else {
          parseFault();
        }
        break;
      case State::kObjectFirst:
      case State::kObjectNext:
        if (jsonBlank(c)) {
          ++p;
        } else if (c == '"') {
          if (s.depth == 1) {
            s.nameLength = 0;
            s.nameOther = false;
          } else if (s.inTree && s.depth == 2) {
            startMember(p);
          }
          s.state = State::kName;
          s.inName = true;
          ++p;
        } else if (c == '}' && s.state == State::kObjectFirst) {
          closed(++p);
        } else {
          parseFault();
        }
        break;
      case State::kName:
      case State::kString: {
        if (s.escape > 0) {
          if (!escapeByte(c)) {
            parseFault();
            break;
          }
          if (s.depth == 1 && s.inName) s.nameOther = true;
          ++p;
          break;
        }
        const char* const run = p;
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
        if (p > run) {
          if (s.decoding) {
            if (s.high != 0) {
              s.msgBad = true;
              s.high = 0;
            }
            flushDecoded();
            text_->scanner->feed(run, static_cast<size_t>(p - run), text_->sink);
          } else if (s.inName && s.depth == 1) {
            for (const char* q = run; q < p; ++q) {
              if (s.nameLength < sizeof s.name) s.name[s.nameLength] = *q;
              ++s.nameLength;
            }
          }
        }
        if (p == end) break;
        if (*p == '\\') {
          s.escape = 1;
          ++p;
        } else if (*p == '"') {
          ++p;
          if (s.inName) {
            s.inName = false;
            s.state = State::kAfterName;
            if (s.depth == 1) {
              const std::string_view name(s.name, s.nameLength < 4 ? s.nameLength : 4);
              s.role = s.nameOther     ? Tree::Parse::Role::kNone
                       : name == "msg" ? Tree::Parse::Role::kMsg
                       : name == "$!"  ? Tree::Parse::Role::kTree
                                       : Tree::Parse::Role::kNone;
              if (s.nameLength > 3) s.role = Tree::Parse::Role::kNone;
            }
          } else {
            valueEnded(p);
          }
        } else {
          parseFault();  // a control byte inside a string
        }
        break;
      }
      case State::kAfterName:
        if (jsonBlank(c)) {
          ++p;
        } else if (c == ':') {
          s.state = State::kValue;
          ++p;
        } else {
          parseFault();
        }
        break;
      case State::kValue:
      case State::kArrayFirst:
        if (jsonBlank(c)) {
          ++p;
          break;
        }
        if (c == ']' && s.state == State::kArrayFirst) {
          closed(++p);
          break;
        }
        startValue(p);
        ++p;
        break;
      case State::kLiteral:
        if (c != s.literal[s.literalAt]) {
          parseFault();
          break;
        }
        ++p;
        if (s.literal[++s.literalAt] == '\0') valueEnded(p);
        break;
      case State::kNumber:
        if (numberByte(c)) {
          ++p;
        } else {
          valueEnded(p);
        }
        break;
      case State::kAfterValue:
        if (jsonBlank(c)) {
          ++p;
        } else if (c == ',') {
          s.state = s.inObject() ? State::kObjectNext : State::kValue;
          ++p;
        } else if (c == (s.inObject() ? '}' : ']')) {
          closed(++p);
        } else {
          parseFault();
        }
        break;
      case State::kFault:
        break;
    }
  }
  if (s.capturing) feedCapture(end);
  if (s.decoding) flushDecoded();
}

void Modifier::startValue(const char* at) {
  Tree::Parse& s = tree_->p;
  const char c = *at;
  const bool member = s.depth == 1;
  const Tree::Parse::Role role = member ? s.role : Tree::Parse::Role::kNone;
  switch (c) {
    case '{':
      if (!push(true)) return parseFault();
      s.state = State::kObjectFirst;
      if (role == Tree::Parse::Role::kTree && !s.treeSeen) {
        s.treeSeen = true;
        s.inTree = true;
        s.treeChosen = !patterns_ || text_->tap.chosen;
      }
      return;
    case '[':
      if (!push(false)) return parseFault();
      s.state = State::kArrayFirst;
      return;
    case '"':
      s.state = State::kString;
      // "msg" before "$!", as rsyslog writes them; a second one is left.
      if (role == Tree::Parse::Role::kMsg && !s.msgSeen && !s.treeSeen) {
        s.msgSeen = true;
        s.decoding = true;
        s.mark = spool_.size();
        spool_.put("\"msg\":\"", 7);
        text_->open = true;
      }
      return;
    case 't':
      s.literal = "true";
      break;
    case 'f':
      s.literal = "false";
      break;
    case 'n':
      s.literal = "null";
      break;
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        s.state = State::kNumber;
        return;
      }
      return parseFault();
  }
  s.state = State::kLiteral;
  s.literalAt = 1;
}

int runMmexternal(const MmexternalOptions& options, const std::vector<Kind>& kinds, Output& out,
                  Messages& messages, const std::function<void()>& beforeWait, std::string* usage) {
  MmInput input = MmInput::kMsg;
  if (options.input[0] != '\0' && !parseMmInput(options.input, &input)) {
    *usage = "invalid argument " + quote(options.input) +
             " for '--mmexternal' (one of: msg rawmsg fulljson)";
    return -1;
  }
  for (const char* operand : options.operands) {
    if (strchr(operand, '=') == nullptr &&
        findKind(kinds, operand, KindNames::kKindsAndEnumerations) == nullptr) {
      *usage = "extra operand " + quote(operand) +
               ": --mmexternal reads standard input only, and takes KEY operands (a KIND, an "
               "enumeration name or KEY=KIND)";
      return -1;
    }
  }
  std::vector<AnnotateKey> keys;
  if (!annotateKeys(options.operands, options.only, kinds, &keys, usage)) return -1;
  LinePatterns patterns;
  for (const char* pattern : options.matches) {
    std::string error;
    if (!patterns.add(pattern, &error)) {
      *usage = "invalid --match ERE " + quote(pattern) + ": " + error;
      return -1;
    }
  }
  Modifier modifier(input, keys, &patterns, out, messages);
  LineReader reader(STDIN_FILENO, beforeWait);
  reader.waitBeforeEveryRead();
  if (!modifier.run(reader)) {
    messages.report({"read error: ", strerror(reader.error())});
    return 1;
  }
  return 0;
}

}  // namespace zelname
