// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// One VALUE judged as its bytes go by: blanks (space, tab) before it and
// blanks and carriage returns after it are not part of it; its number is
// parsed and its first bytes kept for the text match and the message.
#ifndef ZELUTILS_TOOLS_ZELNAME_VALUE_H
#define ZELUTILS_TOOLS_ZELNAME_VALUE_H

#include <stddef.h>
#include <stdint.h>

#include "ascii.h"
#include "message.h"
#include "number.h"
#include "quote.h"
#include "table.h"

// For the few functions that every byte of a VALUE goes through.
#define ZELNAME_HOT inline __attribute__((always_inline))

namespace zelname {

class Value {
 public:
  // The bytes kept: enough for the longest display text and for a message.
  static constexpr size_t kHeadBytes = kShownBytes;

  void reset() {
    started_ = false;
    length_ = trimmed_ = 0;
    head_ = kept_;
    number_.reset();
  }

  // The next bytes of the VALUE as given, blanks and all. lasting says that
  // data stays valid until the VALUE has been decoded (the last piece of a
  // line, an argument): then a VALUE in one piece is not copied at all.
  ZELNAME_HOT void add(const char* data, size_t size, bool lasting) {
    if (!started_) {
      while (size > 0 && isBlank(*data)) ++data, --size;
      if (size == 0) return;
      started_ = true;
      if (lasting) head_ = data;
    } else if (head_ != kept_) {
      // The lasting piece was not the last one after all.
      memcpy(kept_, head_, length_ < kHeadBytes ? static_cast<size_t>(length_) : kHeadBytes);
      head_ = kept_;
    }
    if (head_ == kept_ && length_ < kHeadBytes) {
      const size_t kept =
          size < kHeadBytes - length_ ? size : kHeadBytes - static_cast<size_t>(length_);
      memcpy(kept_ + length_, data, kept);
    }
    size_t inner = size;  // the bytes up to the last one that is not trailing
    while (inner > 0 && isTrailing(data[inner - 1])) --inner;
    if (inner > 0) {
      // Blanks or CRs held from before are inside the VALUE after all.
      if (trimmed_ < length_) number_.invalidate();
      number_.feed(data, inner);
      trimmed_ = length_ + inner;
    }
    length_ += size;
  }

  // The VALUE's length, and its first bytes (at most kHeadBytes of them).
  uint64_t size() const { return trimmed_; }
  const char* head() const { return head_; }
  size_t headSize() const {
    return trimmed_ < kHeadBytes ? static_cast<size_t>(trimmed_) : kHeadBytes;
  }
  Parse number(int32_t* value) const { return number_.result(value); }

 private:
  bool started_ = false;
  uint64_t length_ = 0;   // bytes since the leading blanks
  uint64_t trimmed_ = 0;  // of them, up to the last one that is not trailing
  NumberParser number_;
  const char* head_ = kept_;  // kept_, or the VALUE where it was given
  char kept_[kHeadBytes];
};

struct Decoded;
// decode() for all but a number with a text.
void decodeOther(const Kind& kind, const Value& value, Decoded* result);

// What became of one VALUE: its row, or why there is none.
struct Decoded {
  const Row* row = nullptr;  // null on a miss
  bool fromNumber = false;   // the VALUE was an integer, so the text is printed
  bool hasValue = false;
  int32_t value = 0;
  TextBuffer error;  // the reason of a miss, without the kind
};

// The row of value, or the reason there is none.
inline void decode(const Kind& kind, const Value& value, Decoded* result) {
  // A number with a text is most of what logs hold: no more work for it.
  if (value.number(&result->value) == Parse::kOk) {
    if (const Row* row = kind.find(result->value)) {
      result->row = row;
      result->fromNumber = result->hasValue = true;
      return;
    }
  }
  decodeOther(kind, value, result);
}

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_VALUE_H
