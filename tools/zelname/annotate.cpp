// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "annotate.h"

#include <string.h>

#include <utility>

#include "kinds.h"
#include "number.h"

namespace zelname {

namespace {

struct WordBytes {
  bool is[256] = {};
  constexpr WordBytes() {
    for (int c = '0'; c <= '9'; ++c) is[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) is[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) is[c] = true;
    is['_'] = true;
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
    keyLengths_ |= uint64_t{1} << (key.size() % 64);
  }
}

int FieldScanner::findKey(const char* name, size_t length) const {
  if (length == 0 || length > longestKey_ || !(keyLengths_ >> (length % 64) & 1)) return -1;
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i].size() == length && memcmp(keys_[i].data(), name, length) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int FieldScanner::keyBefore(const char* chunk, const char* at) const {
  // Back over the word before '=', no further than one byte past the longest
  // key: a longer word is no key, whatever its start.
  const char* start = at;
  while (start > chunk && word(start[-1]) && static_cast<size_t>(at - start) <= longestKey_) {
    --start;
  }
  size_t length = static_cast<size_t>(at - start);
  if (start > chunk || length > longestKey_) return findKey(start, length);
  // The word reaches back into the bytes before this chunk. The tail holds
  // longestKey_ + 1 of them, or the whole stream if it is shorter, so a word
  // that covers it all is either too long or starts the stream.
  size_t from = tailSize_;
  while (from > 0 && word(tail_[from - 1]) && length <= longestKey_) --from, ++length;
  if (length > longestKey_) return -1;
  if (from == tailSize_) return findKey(start, length);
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

void FieldScanner::carryStart(const char* data, size_t size) {
  carrySize_ = 0;
  hopeless_ = false;
  carry(data, size);
}

void FieldScanner::carry(const char* data, size_t size) {
  for (size_t i = 0; i < size && !hopeless_; ++i) {
    if (carrySize_ == kCarryCapacity) {
      // Make room by dropping a leading zero that changes neither the value
      // nor whether it is a number: in decimal one of at least three (so the
      // digits still start with "00", never "0x"), in hexadecimal one of at
      // least two after 0x (so digits remain). Without one, the number has
      // more significant digits than 32 bits hold, or is not a number.
      const size_t digits = sign(carry_[0]) ? 1 : 0;
      char* const d = carry_ + digits;
      const bool hex = d[0] == '0' && (d[1] == 'x' || d[1] == 'X');
      char* const drop = hex ? d + 2 : d;
      if (drop[0] == '0' && drop[1] == '0' && (hex || drop[2] == '0')) {
        memmove(drop, drop + 1, static_cast<size_t>(carry_ + carrySize_ - drop - 1));
        --carrySize_;
      } else {
        hopeless_ = true;
        break;
      }
    }
    carry_[carrySize_++] = data[i];
  }
}

void FieldScanner::endField(FieldSink& sink, const char* number, size_t size) {
  int32_t value;
  if (parseInt32(number, size, &value) == Parse::kOk)
    sink.field(static_cast<size_t>(openKey_), value);
}

void FieldScanner::feed(const char* data, size_t size, FieldSink& sink) {
  const char* p = data;
  const char* const end = data + size;
  const char* passed = data;  // bytes before this have gone to the sink

  if (open_ != Open::kNone && p < end) {
    const char* q = p;
    if (open_ == Open::kSign && sign(*q)) ++q;
    while (q < end && word(*q)) ++q;
    carry(p, static_cast<size_t>(q - p));
    if (q == end) {
      if (q > p) open_ = Open::kDigits;
      sink.put(data, size);
      keepTail(data, size);
      return;
    }
    open_ = Open::kNone;
    if (!hopeless_) {
      sink.put(data, static_cast<size_t>(q - data));
      passed = q;
      endField(sink, carry_, carrySize_);
    }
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
      carryStart(p, static_cast<size_t>(q - p));
      break;
    }
    sink.put(passed, static_cast<size_t>(q - passed));
    passed = q;
    endField(sink, p, static_cast<size_t>(q - p));
    p = q;
  }
  sink.put(passed, static_cast<size_t>(end - passed));
  keepTail(data, size);
}

void FieldScanner::finish(FieldSink& sink) {
  if (open_ != Open::kNone && !hopeless_) endField(sink, carry_, carrySize_);
  open_ = Open::kNone;
  tailSize_ = 0;
}

bool annotateKeys(const std::vector<const char*>& operands, std::vector<AnnotateKey>* keys,
                  std::string* error) {
  struct Names {
    const char* kind;
    const char* enumeration;
  };
#define ZELNAME_KIND(name, Enum, lookup, table) {#name, #Enum},
  static constexpr Names kNames[] = {ZELUTILS_KINDS(ZELNAME_KIND)};
#undef ZELNAME_KIND
  constexpr size_t kKinds = sizeof kNames / sizeof kNames[0];
  std::string kindList;
  for (const Names& names : kNames)
    kindList += (kindList.empty() ? "" : " ") + std::string(names.kind);

  keys->clear();
  if (operands.empty()) {
    for (size_t kind = 0; kind < kKinds; ++kind) {
      keys->push_back({kNames[kind].kind, kind});
      keys->push_back({kNames[kind].enumeration, kind});
    }
    return true;
  }
  for (const char* operand : operands) {
    const char* const equals = strchr(operand, '=');
    AnnotateKey key;
    size_t kind = kKinds;
    if (equals == nullptr) {
      key.name = operand;
      for (size_t i = 0; i < kKinds; ++i) {
        if (key.name == kNames[i].kind || key.name == kNames[i].enumeration) kind = i;
      }
      if (kind == kKinds) {
        *error = "unknown key " + quote(operand) + " (a KIND: " + kindList +
                 "; an enumeration name; or KEY=KIND)";
        return false;
      }
    } else {
      key.name.assign(operand, static_cast<size_t>(equals - operand));
      for (size_t i = 0; i < kKinds; ++i) {
        if (strcmp(equals + 1, kNames[i].kind) == 0) kind = i;
      }
      if (kind == kKinds) {
        *error = "unknown kind " + quote(equals + 1) + " in " + quote(operand) +
                 " (one of: " + kindList + ")";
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
    key.kind = kind;
    bool repeated = false;
    for (const AnnotateKey& other : *keys) {
      if (other.name != key.name) continue;
      if (other.kind != key.kind) {
        *error = "key " + quote(operand) + " given as " + kNames[other.kind].kind + " and as " +
                 kNames[key.kind].kind;
        return false;
      }
      repeated = true;
    }
    if (!repeated) keys->push_back(std::move(key));
  }
  return true;
}

}  // namespace zelname
