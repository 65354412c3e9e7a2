// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "value.h"

#include <stdio.h>

namespace zelname {
namespace {

// A number as the user wrote it, cut like a quoted input when it is long.
void appendShown(const Value& value, TextBuffer& text) {
  text.append(value.head(), value.headSize());
  if (value.size() > value.headSize()) text.append("...", 3);
}

bool cut(const Value& value) { return value.size() > value.headSize(); }

}  // namespace

void decodeOther(const Kind& kind, const Value& value, Decoded* result) {
  result->row = nullptr;
  result->fromNumber = result->hasValue = false;
  result->error.clear();
  switch (value.number(&result->value)) {
    case Parse::kOk:
      result->hasValue = true;
      result->fromNumber = true;
      result->row = kind.find(result->value);
      if (result->row == nullptr) {
        result->error.append("no text for value ");
        appendShown(value, result->error);
        if (cut(value)) {
          // The written form is cut: the value it stands for, in full.
          char digits[16];
          const int length =
              snprintf(digits, sizeof digits, " (%d)", static_cast<int>(result->value));
          result->error.append(digits, static_cast<size_t>(length));
        }
      }
      return;
    case Parse::kOutOfRange:
      appendShown(value, result->error);
      result->error.append(" is outside the 32-bit signed range");
      return;
    case Parse::kNotANumber:
      break;
  }
  if (startsLikeANumber(value.head(), value.headSize())) {
    quoteShell(value.head(), value.headSize(), cut(value), result->error);
    result->error.append(" is not a valid number");
    return;
  }
  if (!cut(value)) result->row = kind.findText(value.head(), value.headSize());
  if (result->row != nullptr) {
    result->hasValue = true;
    result->value = result->row->value;
    return;
  }
  result->error.append("no value has the text ");
  quoteShell(value.head(), value.headSize(), cut(value), result->error);
}

}  // namespace zelname
