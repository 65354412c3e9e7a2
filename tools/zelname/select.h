// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate --match: the lines a scanner is given, chosen by
// extended regular expressions on each line's start; the other lines go out
// as they came.
#ifndef ZELUTILS_TOOLS_ZELNAME_SELECT_H
#define ZELUTILS_TOOLS_ZELNAME_SELECT_H

#include <regex.h>
#include <stddef.h>

#include <memory>
#include <string>
#include <vector>

#include "annotate.h"

namespace zelname {

// POSIX extended regular expressions, as grep -E takes them; a line is
// chosen when any one of them matches it.
class LinePatterns {
 public:
  LinePatterns() = default;
  LinePatterns(const LinePatterns&) = delete;
  LinePatterns& operator=(const LinePatterns&) = delete;
  ~LinePatterns();

  // False with regcomp's reason in *error when pattern is not a valid ERE.
  bool add(const char* pattern, std::string* error);
  bool empty() const { return patterns_.empty(); }
  // Whether one of the patterns matches text, which holds no NUL byte and is
  // NUL-terminated; cut: text is only the start of a longer line, so "$"
  // does not match at its end.
  bool matches(const char* text, bool cut) const;

 private:
  std::vector<std::unique_ptr<regex_t>> patterns_;
};

// A scanner that passes each line of the stream to inner when patterns
// choose it, and to the sink unchanged otherwise. A line is its bytes up to
// and including its newline, or up to the end of the stream; inner is given
// the chosen line whole, newline included, and is finished at its end, so
// no field runs from one line into the next.
//
// The patterns see the line without its newline, and only its first limit
// bytes, or the bytes before its first NUL when that comes sooner: a line is
// held only until its end, its first NUL or the byte after its first limit
// bytes, and memory stays flat whatever its length.
class LineSelector final : public StreamScanner {
 public:
  static constexpr size_t kLimit = 4096;

  LineSelector(const LinePatterns& patterns, StreamScanner& inner, size_t limit = kLimit);
  LineSelector(const LineSelector&) = delete;
  LineSelector& operator=(const LineSelector&) = delete;

  void feed(const char* data, size_t size, FieldSink& sink) override;
  void finish(FieldSink& sink) override;
  void abandon(FieldSink& sink) override;

 private:
  enum class State : unsigned char {
    kHolding,  // the line's start, held until it is judged
    kChosen,   // the rest of a chosen line, to inner
    kPassed,   // the rest of a line not chosen, to the sink
  };

  // Judges the held start (cut: the line goes on past it) and hands it on.
  void decide(bool cut, FieldSink& sink);

  const LinePatterns& patterns_;
  StreamScanner& inner_;
  size_t limit_;
  State state_ = State::kHolding;
  // The held start of the line: at most limit_ bytes, none of them a
  // newline or a NUL, so its c_str() is what the patterns see.
  std::string held_;
};

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_SELECT_H
