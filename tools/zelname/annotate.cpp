// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "annotate.h"

#include <string.h>

#include <utility>

#include "text.h"

namespace zelname {

namespace {

struct WordBytes {
  bool is[256] = {};
  constexpr WordBytes() {
    for (int c = '0'; c <= '9'; ++c) is[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) is[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) is[c] = true;
    is[static_cast<unsigned char>('_')] = true;
  }
};
constexpr WordBytes kWord;

inline bool word(char c) { return kWord.is[static_cast<unsigned char>(c)]; }
inline bool sign(char c) { return c == '+' || c == '-'; }

}  // namespace

bool isWordByte(unsigned char c) { return kWord.is[c]; }

FieldScanner::FieldScanner(std::vector<std::string> keys) : keys_(std::move(keys)) {
  for (const std::string& key : keys_) {
    if (key.size() > longestKey_) longestKey_ = key.size();
  }
  byLength_.resize(longestKey_ + 1);
  for (size_t i = 0; i < keys_.size(); ++i) {
    const std::string& key = keys_[i];
    byLength_[key.size()].push_back(static_cast<int>(i));
    lengthsByFirstByte_[static_cast<unsigned char>(key[0])] |= uint64_t{1} << (key.size() - 1);
  }
  // The keys grouped by their last byte, each group's entries side by side.
  for (unsigned last = 0; last < 256; ++last) {
    endingsFrom_[last] = static_cast<uint32_t>(endings_.size());
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (static_cast<unsigned char>(keys_[i].back()) == last) {
        endings_.push_back({keys_[i].data(), keys_[i].size(), static_cast<int>(i)});
      }
    }
  }
  endingsFrom_[256] = static_cast<uint32_t>(endings_.size());
}

inline int FieldScanner::findKey(const char* name, size_t length) const {
  // Most words before '=' in a log are no key: their length and first byte
  // already say so.
  if (length == 0 || length > longestKey_ ||
      !(lengthsByFirstByte_[static_cast<unsigned char>(name[0])] >> (length - 1) & 1)) {
    return -1;
  }
  for (const int i : byLength_[length]) {
    if (memcmp(keys_[static_cast<size_t>(i)].data(), name, length) == 0) return i;
  }
  return -1;
}

inline int FieldScanner::keyBefore(const char* chunk, const char* at) const {
  if (static_cast<size_t>(at - chunk) > longestKey_) {
    // Every key and the byte before it lie in this chunk: the word before
    // '=' is a key if it ends like one, is one and starts after a byte that
    // is not a word byte. Most words before '=' in a log end like no key.
    const unsigned char last = static_cast<unsigned char>(at[-1]);
    for (const Ending *e = endings_.data() + endingsFrom_[last], *const stop =
                                                                     endings_.data() +
                                                                     endingsFrom_[last + 1];
         e < stop; ++e) {
      const char* const start = at - e->length;
      if (start[0] == e->name[0] && !word(start[-1]) && memcmp(start, e->name, e->length) == 0) {
        return e->key;
      }
    }
    return -1;
  }
  // Back over the word before '=', no further than one byte past the longest
  // key: a longer word is no key, whatever its start.
  const char* start = at;
  while (start > chunk && word(start[-1]) && static_cast<size_t>(at - start) <= longestKey_) {
    --start;
  }
  const size_t length = static_cast<size_t>(at - start);
  if (start > chunk || length > longestKey_) return findKey(start, length);
  return keyAcrossChunks(chunk, length);
}

int FieldScanner::keyAcrossChunks(const char* chunk, size_t length) const {
  // The word reaches back into the bytes before this chunk. The tail holds
  // longestKey_ + 1 of them, or the whole stream if it is shorter, so a word
  // that covers it all is either too long or starts the stream.
  size_t from = tailSize_;
  while (from > 0 && word(tail_[from - 1]) && length <= longestKey_) --from, ++length;
  if (length > longestKey_) return -1;
  if (from == tailSize_) return findKey(chunk, length);
  char name[kMaxKeyLength];
  const size_t inTail = tailSize_ - from;
  memcpy(name, tail_ + from, inTail);
  memcpy(name + inTail, chunk, length - inTail);
  return findKey(name, length);
}

void FieldScanner::keepTail(const char* data, size_t size) {
  const size_t keep = longestKey_ + 1;
  if (size >= keep) {
    memcpy(tail_, data + size - keep, keep);
    tailSize_ = keep;
    return;
  }
  const size_t old = tailSize_ + size > keep ? keep - size : tailSize_;
  memmove(tail_, tail_ + tailSize_ - old, old);
  memcpy(tail_ + old, data, size);
  tailSize_ = old + size;
}

const char* FieldScanner::endField(FieldSink& sink, const char* passed, const char* end,
                                   Parse parse, int32_t value) const {
  if (parse != Parse::kOk) return passed;
  if (end > passed) sink.put(passed, static_cast<size_t>(end - passed));
  sink.field(static_cast<size_t>(openKey_), value);
  return end;
}

void FieldScanner::feed(const char* data, size_t size, FieldSink& sink) {
  const char* p = data;
  const char* const end = data + size;
  const char* passed = data;  // bytes before this have gone to the sink

  if (open_ != Open::kNone && p < end) {
    const char* q = p;
    if (open_ == Open::kSign && sign(*q)) ++q;
    while (q < end && word(*q)) ++q;
    number_.feed(p, static_cast<size_t>(q - p));
    if (q == end) {
      if (q > p) open_ = Open::kDigits;
      sink.put(data, size);
      keepTail(data, size);
      return;
    }
    open_ = Open::kNone;
    int32_t value = 0;
    const Parse parse = number_.result(&value);
    passed = endField(sink, passed, q, parse, value);
    p = q;
  }

  while (p < end) {
    const char* const equals =
        static_cast<const char*>(memchr(p, '=', static_cast<size_t>(end - p)));
    if (equals == nullptr) break;
    p = equals + 1;
    const int key = keyBefore(data, equals);
    if (key < 0) continue;
    const char* q = p;
    if (q < end && sign(*q)) ++q;
    while (q < end && word(*q)) ++q;
    openKey_ = key;
    if (q == end) {
      open_ = q > p ? Open::kDigits : Open::kSign;
      number_.reset();
      number_.feed(p, static_cast<size_t>(q - p));
      break;
    }
    // parseInt32(), with the parser's short path inlined for the common
    // few digits.
    NumberParser number;
    number.feed(p, static_cast<size_t>(q - p));
    int32_t value = 0;
    const Parse parse = number.result(&value);
    passed = endField(sink, passed, q, parse, value);
    p = q;
  }
  sink.put(passed, static_cast<size_t>(end - passed));
  keepTail(data, size);
}

void FieldScanner::finish(FieldSink& sink) {
  if (open_ != Open::kNone) {
    int32_t value = 0;
    const Parse parse = number_.result(&value);
    endField(sink, nullptr, nullptr, parse, value);
  }
  open_ = Open::kNone;
  tailSize_ = 0;
}

std::string enumerationNames(const std::vector<Kind>& kinds, size_t width) {
  std::string names;
  size_t line = 0;  // the length of the last line so far
  for (const Kind& kind : kinds) {
    if (kind.enumeration == nullptr) continue;
    const char* const name = kind.enumeration;
    const size_t length = strlen(name);
    if (line > 0 && line + 1 + length > width) {
      names += '\n';
      line = 0;
    } else if (line > 0) {
      names += ' ';
      ++line;
    }
    names += name;
    line += length;
  }
  return names;
}

bool annotateKeys(const std::vector<const char*>& operands, const std::vector<Kind>& kinds,
                  std::vector<AnnotateKey>* keys, std::string* error) {
  keys->clear();
  if (operands.empty()) {
    for (const Kind& kind : kinds) {
      keys->push_back({kind.name, &kind});
      if (kind.enumeration != nullptr) keys->push_back({kind.enumeration, &kind});
    }
    return true;
  }
  for (const char* operand : operands) {
    const char* const equals = strchr(operand, '=');
    AnnotateKey key{
        std::string(operand, equals ? static_cast<size_t>(equals - operand) : strlen(operand)),
        nullptr};
    if (equals == nullptr) {
      for (const Kind& kind : kinds) {
        if (key.name == kind.name ||
            (kind.enumeration != nullptr && key.name == kind.enumeration)) {
          key.kind = &kind;
        }
      }
      if (key.kind == nullptr) {
        *error = "unknown key " + quote(operand) + " (a KIND: " + kindNames(kinds) +
                 "; an enumeration name; or KEY=KIND)";
        return false;
      }
    } else {
      key.kind = findKind(kinds, equals + 1);
      if (key.kind == nullptr) {
        *error = "unknown kind " + quote(equals + 1) + " in " + quote(operand) +
                 " (one of: " + kindNames(kinds) + ")";
        return false;
      }
      bool wordOnly = !key.name.empty() && key.name.size() <= FieldScanner::kMaxKeyLength;
      for (const char c : key.name) wordOnly = wordOnly && word(c);
      if (!wordOnly) {
        *error = "invalid key " + quote(key.name.data(), key.name.size()) + " in " +
                 quote(operand) + " (1 to 64 ASCII letters, digits and _)";
        return false;
      }
    }
    bool repeated = false;
    for (const AnnotateKey& other : *keys) {
      if (other.name != key.name) continue;
      if (other.kind != key.kind) {
        *error =
            "key " + quote(operand) + " given as " + other.kind->name + " and as " + key.kind->name;
        return false;
      }
      repeated = true;
    }
    if (!repeated) keys->push_back(std::move(key));
  }
  return true;
}

namespace {

// The scanner's output into zelname's: each field with a text gets "(TEXT)".
class Annotator : public FieldSink {
 public:
  Annotator(const std::vector<AnnotateKey>& keys, Output& out) : keys_(keys), out_(out) {}
  void put(const char* data, size_t size) override { out_.put(data, size); }
  void field(size_t key, int32_t value) override {
    const Row* const row = keys_[key].kind->find(value);
    if (row == nullptr) return;
    out_.put('(');
    out_.put(row->text, row->length);
    out_.put(')');
  }

 private:
  const std::vector<AnnotateKey>& keys_;
  Output& out_;
};

}  // namespace

bool annotate(LineReader& reader, const std::vector<AnnotateKey>& keys, Output& out) {
  std::vector<std::string> names;
  for (const AnnotateKey& key : keys) names.push_back(key.name);
  FieldScanner scanner(std::move(names));
  Annotator annotator(keys, out);
  LineReader::Piece piece;
  while (reader.nextBytes(&piece)) scanner.feed(piece.data, piece.size, annotator);
  scanner.finish(annotator);
  return reader.error() == 0;
}

}  // namespace zelname
