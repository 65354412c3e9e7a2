// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --match's line selector: which lines reach the inner scanner, as
// whole streams of their own, and that the others pass unchanged; that it
// judges a line by its start only, up to its limit or its first NUL; that
// the answer is the same however the stream is cut into chunks; and that
// what it holds goes out once judged, not at the line's end.
#include "select.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zelname::FieldSink;
using zelname::LinePatterns;
using zelname::LineSelector;
using zelname::StreamScanner;

class Sink : public FieldSink {
 public:
  void put(const char* data, size_t size) override { out.append(data, size); }
  std::string out;
};

// Passes its bytes on inside "<" and ">": each stream it is given is marked
// where it starts and where it is finished, "!" where it is abandoned.
class Marker final : public StreamScanner {
 public:
  void feed(const char* data, size_t size, FieldSink& sink) override {
    if (!open_) sink.put("<", 1);
    open_ = true;
    sink.put(data, size);
  }
  void finish(FieldSink& sink) override {
    sink.put(open_ ? ">" : "<>", open_ ? 1 : 2);
    open_ = false;
  }
  void abandon(FieldSink& sink) override {
    sink.put("!", 1);
    open_ = false;
  }

 private:
  bool open_ = false;
};

struct Case {
  const char* name;  // the fault the case would show
  std::vector<const char*> patterns;
  size_t limit;
  std::string input;
  std::string want;
};

template <size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

const size_t kLimit = LineSelector::kLimit;
const std::string kLong(3 * kLimit, 'x');

const std::vector<Case> kCases = {
    {"a chosen line and one passed",
     {" ZelService: "},
     kLimit,
     "I ZelService: cmd=5\nI WifiStateMachine: cmd=5\n",
     "<I ZelService: cmd=5\n>I WifiStateMachine: cmd=5\n"},
    {"several patterns: any one chooses",
     {"^A", "B$", "C"},
     kLimit,
     "A1\n2B\nxCx\nD\n",
     "<A1\n><2B\n><xCx\n>D\n"},
    {"none matching: the stream unchanged", {"nothing"}, kLimit, "a\nb\n\nc", "a\nb\n\nc"},
    {"every line matching: each a stream of its own",
     {"."},
     kLimit,
     "a\nb\nc\n",
     "<a\n><b\n><c\n>"},
    {"the empty stream", {"^"}, kLimit, "", ""},
    {"a last line without its newline, chosen", {"b"}, kLimit, "a\nb", "a\n<b>"},
    {"a last line without its newline, passed", {"a"}, kLimit, "a\nb", "<a\n>b"},
    {"empty lines are lines", {"^$"}, kLimit, "\nx\n\n", "<\n>x\n<\n>"},
    {"^ is each line's start", {"^I "}, kLimit, "aI b\nI c\n", "aI b\n<I c\n>"},
    {"$ is each line's end, before its newline", {"c$"}, kLimit, "abc\ncd\n", "<abc\n>cd\n"},
    {"a CR before the newline is part of the line",
     {"c$", "d\r$"},
     kLimit,
     "abc\r\ncd\r\n",
     "abc\r\n<cd\r\n>"},
    {"alternation and classes as grep -E",
     {"cmd=[0-9]+|ret=-?[0-9]"},
     kLimit,
     "x cmd=5\ny ret=-1\nz cmd=\n",
     "<x cmd=5\n><y ret=-1\n>z cmd=\n"},
    {"a match past the limit does not count",
     {"abc"},
     8,
     "0123456789abc\nabc\n",
     "0123456789abc\n<abc\n>"},
    {"the start of a long line still chooses it whole",
     {"^0123"},
     8,
     "0123456789abc\nx\n",
     "<0123456789abc\n>x\n"},
    {"a match ending at the limit counts", {"567$", "4567"}, 8, "01234567\n", "<01234567\n>"},
    {"$ at the limit of a longer line does not match",
     {"7$"},
     8,
     "012345678\n01234567\n",
     "012345678\n<01234567\n>"},
    {"the whole of a line of the limit's length",
     {"^01234567$"},
     8,
     "01234567\n012345678\n",
     "<01234567\n>012345678\n"},
    {"a limit of 0: only the empty line and ^ alone", {"^$"}, 0, "\na\n", "<\n>a\n"},
    {"the patterns see no further than a NUL",
     {"cd"},
     kLimit,
     bytes("ab\0cd\nxcd\n"),
     bytes("ab\0cd\n<xcd\n>")},
    {"$ does not match at a NUL", {"b$"}, kLimit, bytes("ab\0\nab\n"), bytes("ab\0\n<ab\n>")},
    {"a line chosen before its NUL goes whole",
     {"^ab"},
     kLimit,
     bytes("ab\0cd\n"),
     bytes("<ab\0cd\n>")},
    {"a NUL first: the text is empty, the line goes on",
     {"^$", "x"},
     kLimit,
     bytes("\0x\n\0\n"),
     bytes("\0x\n\0\n")},
    {"lines far longer than the limit",
     {"^x"},
     kLimit,
     kLong + "\ny" + kLong + "\n",
     "<" + kLong + "\n>y" + kLong + "\n"},
    {"a line's start past the limit of the last line",
     {"^y"},
     4,
     "xxxxxxxxx\nyes\n",
     "xxxxxxxxx\n<yes\n>"},
};

// The stream fed in the chunks that the cuts (offsets, increasing) make.
std::string select(const Case& c, const std::vector<size_t>& cuts) {
  LinePatterns patterns;
  std::string error;
  for (const char* pattern : c.patterns) EXPECT_TRUE(patterns.add(pattern, &error)) << error;
  Marker inner;
  LineSelector selector(patterns, inner, c.limit);
  Sink sink;
  size_t at = 0;
  for (size_t cut : cuts) {
    selector.feed(c.input.data() + at, cut - at, sink);
    at = cut;
  }
  selector.feed(c.input.data() + at, c.input.size() - at, sink);
  selector.finish(sink);
  return sink.out;
}

TEST(LineSelector, ChoosesLinesByTheirStart) {
  for (const Case& c : kCases) EXPECT_EQ(select(c, {}), c.want) << c.name;
}

TEST(LineSelector, TheSameAtEverySplit) {
  for (const Case& c : kCases) {
    const size_t size = c.input.size();
    // Every cut into two, and for a short input every cut into three; a
    // long one byte by byte too.
    for (size_t first = 0; first <= size; ++first) {
      ASSERT_EQ(select(c, {first}), c.want) << c.name << ", cut at " << first;
      if (size > 40) continue;
      for (size_t second = first; second <= size; ++second) {
        ASSERT_EQ(select(c, {first, second}), c.want)
            << c.name << ", cut at " << first << " and " << second;
      }
    }
    std::vector<size_t> everyByte;
    for (size_t at = 1; at < size; ++at) everyByte.push_back(at);
    ASSERT_EQ(select(c, everyByte), c.want) << c.name << ", byte by byte";
  }
}

// What is held goes out as soon as the line is judged: a line longer than
// the limit is out past its limit before its end has come, and a line
// shorter than it is held whole until its end.
TEST(LineSelector, HoldsNoMoreThanTheLimit) {
  for (const char* pattern : {"^x", "^y"}) {
    LinePatterns patterns;
    std::string error;
    ASSERT_TRUE(patterns.add(pattern, &error));
    Marker inner;
    LineSelector selector(patterns, inner, 16);
    Sink sink;
    const std::string start(16, 'x');
    selector.feed(start.data(), start.size(), sink);
    EXPECT_EQ(sink.out, "") << pattern << ": judged before the limit";
    selector.feed("x", 1, sink);
    const std::string chosen = pattern[1] == 'x' ? "<" : "";
    EXPECT_EQ(sink.out, chosen + start + "x") << pattern;
    for (int i = 0; i < 1000; ++i) selector.feed(start.data(), start.size(), sink);
    EXPECT_EQ(sink.out.size(), chosen.size() + 17 + 16000) << pattern << ": held past the limit";
    selector.feed("\nab", 3, sink);
    EXPECT_EQ(sink.out.substr(sink.out.size() - 2), pattern[1] == 'x' ? "\n>" : "x\n") << pattern;
  }
}

TEST(LineSelector, AbandonedAndStartedAgain) {
  LinePatterns patterns;
  std::string error;
  ASSERT_TRUE(patterns.add("^I Zel", &error));
  Marker inner;
  LineSelector selector(patterns, inner, 8);
  Sink sink;
  // A chosen line cut short: the inner scanner's to abandon.
  selector.feed("I Zel: cmd=5", 12, sink);
  selector.abandon(sink);
  EXPECT_EQ(sink.out, "<I Zel: cmd=5!");
  // A start not yet judged goes out as it came; the next stream starts at
  // a line's start.
  sink.out.clear();
  selector.feed("I Ze", 4, sink);
  selector.abandon(sink);
  selector.feed("I Zel\nx", 7, sink);
  selector.finish(sink);
  selector.feed("x\nI Zel", 7, sink);
  selector.finish(sink);
  EXPECT_EQ(sink.out, "I Ze<I Zel\n>xx\n<I Zel>");
  // A line passed, then abandoned: nothing for the inner scanner.
  sink.out.clear();
  selector.feed("nope, a long line", 17, sink);
  selector.abandon(sink);
  EXPECT_EQ(sink.out, "nope, a long line");
}

TEST(LinePatterns, TakesExtendedRegularExpressions) {
  struct Pattern {
    const char* pattern;
    bool valid;
  };
  // ERE, not BRE: ( and { are operators, and an unmatched one is an error;
  // \( is a literal parenthesis.
  const Pattern kPatterns[] = {
      {" ZelService: ", true},  {"a|b", true}, {"(x)+", true},    {"\\(", true},
      {"[[:digit:]]{2}", true}, {"^", true},   {"(", false},      {"a{1", false},
      {"[z-a]", false},         {"[", false},  {"x{2,1}", false}, {"[[:nope:]]", false},
  };
  for (const Pattern& p : kPatterns) {
    LinePatterns patterns;
    std::string error;
    EXPECT_EQ(patterns.add(p.pattern, &error), p.valid) << p.pattern;
    EXPECT_EQ(error.empty(), p.valid) << p.pattern << ": " << error;
    EXPECT_EQ(patterns.empty(), !p.valid) << p.pattern;
  }
  LinePatterns patterns;
  std::string error;
  ASSERT_TRUE(patterns.add("(ab)+c", &error));
  EXPECT_TRUE(patterns.matches("xababc", false));
  EXPECT_FALSE(patterns.matches("xabbc", false));
  ASSERT_TRUE(patterns.add("^z$", &error));
  EXPECT_TRUE(patterns.matches("z", false));
  EXPECT_FALSE(patterns.matches("z", true));  // only the start of a line
}

}  // namespace
