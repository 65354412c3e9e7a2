// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "select.h"

#include <string.h>

#include <utility>

namespace zelname {

LinePatterns::~LinePatterns() {
  for (const std::unique_ptr<regex_t>& pattern : patterns_) regfree(pattern.get());
}

bool LinePatterns::add(const char* pattern, std::string* error) {
  std::unique_ptr<regex_t> compiled(new regex_t);
  // REG_NOSUB: only whether a line matches is asked, which lets the matcher
  // skip the bookkeeping of where.
  const int code = regcomp(compiled.get(), pattern, REG_EXTENDED | REG_NOSUB);
  if (code != 0) {
    char reason[256];
    regerror(code, compiled.get(), reason, sizeof reason);
    *error = reason;
    return false;
  }
  patterns_.push_back(std::move(compiled));
  return true;
}

bool LinePatterns::matches(const char* text, bool cut) const {
  const int flags = cut ? REG_NOTEOL : 0;
  for (const std::unique_ptr<regex_t>& pattern : patterns_) {
    if (regexec(pattern.get(), text, 0, nullptr, flags) == 0) return true;
  }
  return false;
}

LineSelector::LineSelector(const LinePatterns& patterns, StreamScanner& inner, size_t limit)
    : patterns_(patterns), inner_(inner), limit_(limit) {
  held_.reserve(limit_);
}

namespace {

// The first newline or NUL of data, or data + size.
const char* lineStop(const char* data, size_t size) {
  const char* const end = data + size;
  const char* newline = static_cast<const char*>(memchr(data, '\n', size));
  const char* const nul = static_cast<const char*>(memchr(data, '\0', size));
  if (newline == nullptr) newline = end;
  return nul != nullptr && nul < newline ? nul : newline;
}

}  // namespace

void LineSelector::feed(const char* data, size_t size, FieldSink& sink) {
  while (size > 0) {
    if (state_ == State::kHolding) {
      // One byte past the room too: whether the line goes on after its
      // first limit_ bytes, which decides whether "$" may match there.
      const size_t room = limit_ - held_.size();
      const size_t look = size < room + 1 ? size : room + 1;
      const char* const stop = lineStop(data, look);
      const size_t before = static_cast<size_t>(stop - data);
      if (before < look) {
        held_.append(data, before);
        decide(*stop == '\0', sink);
        data = stop;
        size -= before;
      } else if (look > room) {
        held_.append(data, room);
        decide(true, sink);
        data += room;
        size -= room;
      } else {
        held_.append(data, size);
        return;
      }
      continue;
    }
    const char* const newline = static_cast<const char*>(memchr(data, '\n', size));
    const size_t part = newline == nullptr ? size : static_cast<size_t>(newline - data) + 1;
    if (state_ == State::kChosen) {
      inner_.feed(data, part, sink);
      if (newline != nullptr) inner_.finish(sink);
    } else {
      sink.put(data, part);
    }
    if (newline != nullptr) state_ = State::kHolding;
    data += part;
    size -= part;
  }
}

void LineSelector::decide(bool cut, FieldSink& sink) {
  if (patterns_.matches(held_.c_str(), cut)) {
    state_ = State::kChosen;
    inner_.feed(held_.data(), held_.size(), sink);
  } else {
    state_ = State::kPassed;
    sink.put(held_.data(), held_.size());
  }
  held_.clear();
}

void LineSelector::finish(FieldSink& sink) {
  // A last line without its newline is a line too.
  if (state_ == State::kHolding && !held_.empty()) decide(false, sink);
  if (state_ == State::kChosen) inner_.finish(sink);
  state_ = State::kHolding;
}

void LineSelector::abandon(FieldSink& sink) {
  if (state_ == State::kHolding) sink.put(held_.data(), held_.size());
  if (state_ == State::kChosen) inner_.abandon(sink);
  held_.clear();
  state_ = State::kHolding;
}

}  // namespace zelname
