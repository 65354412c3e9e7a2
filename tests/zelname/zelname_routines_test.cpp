// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's routines one by one: what a case table states better than a
// whole process. tests/zelname/zelname_test.sh keeps what only a process shows.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "number.h"
#include "output.h"
#include "reader.h"
#include "table.h"
#include "text.h"
#include "value.h"

namespace zelname {
namespace {

// What an Output wrote, through a pipe read on another thread.
class Captured {
 public:
  // The thread drains the pipe while the test still writes, so a text larger than the pipe's
  // capacity does not block the writer. It starts in the body, not in an initializer, because it
  // appends to text_, which is declared after reader_ and must be constructed first.
  Captured() {
    EXPECT_EQ(pipe(fds_), 0);
    reader_ = std::thread([this] {
      char block[4096];
      ssize_t got;
      while ((got = read(fds_[0], block, sizeof block)) > 0) text_.append(block, got);
    });
  }
  // Destroying a std::thread that is still joinable ends the process, so a test that did not call
  // text() gets its thread joined here.
  ~Captured() {
    if (reader_.joinable()) text();
  }
  // Lent, not given: text() closes this descriptor, so whoever writes to it must have finished by
  // then and must not close it.
  int fd() const { return fds_[1]; }
  // Everything written, once the writer is done.
  const std::string& text() {
    // The write end goes first: the thread's read returns 0 only when no write end is open, so
    // joining before this would wait for ever. Call text() once, as a second call would join a
    // thread that has already been joined.
    close(fds_[1]);
    reader_.join();
    // The read end has to stay open until the join, since the thread reads from it up to the end
    // of data.
    close(fds_[0]);
    return text_;
  }

 private:
  int fds_[2];
  std::thread reader_;
  // Belongs to the reader thread until the join in text(). That join, not a lock, is what lets the
  // test's thread read it.
  std::string text_;
};

// Cuts are ascending offsets into bytes, each ending one add(): "abc" with {1} is added as "a",
// then "bc". Out of order, cut - from would wrap round, as both are unsigned.
std::string json(const std::string& bytes, const std::vector<size_t>& cuts = {}) {
  Captured captured;
  {
    // The inner scope ends the Output before text() closes the descriptor under it.
    Output out(captured.fd(), Output::OnError::kDrop, 64);
    JsonString string(out);
    string.begin();
    size_t from = 0;
    for (size_t cut : cuts) {
      string.add(bytes.data() + from, cut - from);
      from = cut;
    }
    // The rest after the last cut. It is empty for empty input or a cut at the very end, so adding
    // zero bytes has to leave the string unchanged.
    string.add(bytes.data() + from, bytes.size() - from);
    string.end();
    out.flush();
  }
  return captured.text();
}

struct Utf8Case {
  const char* what;  // and the fault that would pass it
  std::string bytes;
  // 0 stands for anything that is not a well-formed multi-byte sequence at the start of bytes,
  // plain ASCII included.
  size_t length;
};

// The cases sit in pairs on both sides of a limit, mostly one set by the second byte. E0 9F BF
// would be U+07FF, which two bytes can hold, so E0 needs A0 or more; F4 90 80 80 would be
// U+110000, so F4 allows no more than 8F.
TEST(Utf8, EachFormOfEachLength) {
  const Utf8Case cases[] = {
      {"ASCII is no multi-byte sequence", "A", 0},
      {"smallest 2-byte", "\xc2\x80", 2},
      {"largest 2-byte", "\xdf\xbf", 2},
      {"2-byte overlong (C0)", "\xc0\xaf", 0},
      {"2-byte overlong (C1)", "\xc1\xbf", 0},
      {"smallest 3-byte", "\xe0\xa0\x80", 3},
      {"3-byte overlong (E0 below A0)", "\xe0\x9f\xbf", 0},
      {"3-byte overlong of U+0000", "\xe0\x80\x80", 0},
      {"last before the surrogates", "\xed\x9f\xbf", 3},
      {"first surrogate", "\xed\xa0\x80", 0},
      {"last surrogate", "\xed\xbf\xbf", 0},
      {"first after the surrogates", "\xee\x80\x80", 3},
      {"largest 3-byte", "\xef\xbf\xbf", 3},
      {"smallest 4-byte", "\xf0\x90\x80\x80", 4},
      {"4-byte overlong (F0 below 90)", "\xf0\x8f\xbf\xbf", 0},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4},
      {"past U+10FFFF (F4 90)", "\xf4\x90\x80\x80", 0},
      {"past U+10FFFF (F5)", "\xf5\x80\x80\x80", 0},
      {"no lead byte: FF", "\xff\x80", 0},
      {"a lone continuation byte", "\x80", 0},
      {"continuation byte missing", "\xe2\x28\xa1", 0},
      {"cut short by the end", "\xe2\x82", 0},
  };
  for (const Utf8Case& each : cases) {
    // The bytes go in as unsigned char, because a lead byte such as E2 is negative where char is
    // signed. The size bounds the look-ahead: for E2 82 it is 2, and the third byte that E2 calls
    // for does not exist.
    EXPECT_EQ(
        utf8Length(reinterpret_cast<const unsigned char*>(each.bytes.data()), each.bytes.size()),
        each.length)
        << each.what;
  }
}

struct JsonCase {
  const char* what;
  std::string bytes;
  // The whole output, with the quotes that begin() and end() put round it.
  std::string json;
};

TEST(JsonString, EscapesAndReplacements) {
  const JsonCase cases[] = {
      {"plain bytes copied", "abc", "\"abc\""},
      {"quote and backslash", "q\"b\\", "\"q\\\"b\\\\\""},
      {"control bytes as \\u00XX, lower-case hex", std::string("\0\x1f\n\x7f", 4),
       "\"\\u0000\\u001f\\u000a\\u007f\""},
      {"valid UTF-8 kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"a multi-byte character at the very end kept", "e\xc3\xa9", "\"e\xc3\xa9\""},
      {"each ill-formed byte one U+FFFD",
       "m\xe2\x82"
       "A",
       "\"m\\ufffd\\ufffdA\""},
      {"a cut sequence at the end", "e\xe2\x82", "\"e\\ufffd\\ufffd\""},
      {"surrogate: three bytes, three U+FFFD", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"3-byte overlong", "\xe0\x80\xaf", "\"\\ufffd\\ufffd\\ufffd\""},
      {"4-byte overlong", "\xf0\x80\x80\xaf", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"a lead byte then a valid one", "\xe2\xc3\xa9", "\"\\ufffd\xc3\xa9\""},
      {"empty", "", "\"\""},
  };
  for (const JsonCase& each : cases) {
    EXPECT_EQ(json(each.bytes), each.json) << each.what;
    // Streamed in pieces split anywhere, a sequence across two pieces
    // included, the string is the same.
    for (size_t cut = 0; cut <= each.bytes.size(); ++cut) {
      // Cuts at 0 and at the size give an empty first or last piece; the ones between split the
      // sequences themselves.
      EXPECT_EQ(json(each.bytes, {cut}), each.json) << each.what << ", cut at " << cut;
    }
    std::vector<size_t> everyByte;
    // Starting at 1 and stopping before the size gives one byte to each add(), so a 4-byte
    // character is complete only at the fourth call. For empty bytes the loop does not run and
    // json() makes its single empty add.
    for (size_t cut = 1; cut < each.bytes.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(json(each.bytes, everyByte), each.json) << each.what << ", byte by byte";
  }
}

TEST(JsonString, LongerThanTheOutputBlock) {
  // 64-byte blocks: the escapes of a long run go out in slices.
  const std::string nul(1000, '\0');
  std::string want = "\"";
  // Each NUL grows to six bytes, so 1000 of them make 6000 bytes between the quotes, far more than
  // the 64-byte block.
  for (size_t i = 0; i < nul.size(); ++i) want += "\\u0000";
  EXPECT_EQ(json(nul), want + "\"");
  // The cut at 201 falls between C3, at offset 200, and A9, so the lead byte has to be carried
  // from one add() to the next.
  EXPECT_EQ(json(std::string(200, 'x') + "\xc3\xa9", {201}),
            "\"" + std::string(200, 'x') + "\xc3\xa9\"");
  // A sequence across the end of a slice (10 bytes here) with exactly one
  // slice after what was consumed: held as the end of data, it overflowed
  // the carry.
  const std::string across = std::string(9, 'x') + "\xc3\xa9" + std::string(8, 'y');
  // The input is 9 + 2 + 8 = 19 bytes. The first slice of 10 ends on C3, of which the 9 letters
  // before it can be consumed; the remaining 10 bytes are again one full slice, now starting with
  // the held C3.
  EXPECT_EQ(json(across), "\"" + across + "\"");
}

TEST(JsonString, TheStartUpFormAgrees) {
  for (const std::string& text : {std::string("ZEL_RET_OK"), std::string("a\"b\x01\xc3\xa9\xff")}) {
    // json() serves as the expected value, since the case table above pins its results. The second
    // text mixes a quote, a control byte, a valid 2-byte character and an ill-formed byte.
    EXPECT_EQ(jsonString(text.data(), text.size()), json(text));
  }
}

// With more set, the text goes on past the bytes given, so the result is marked as cut even if
// these bytes fit.
std::string quoted(const std::string& text, bool more = false) {
  TextBuffer buffer;
  quoteShell(text.data(), text.size(), more, buffer);
  return std::string(buffer.data(), buffer.size());
}

struct QuoteCase {
  const char* what;
  std::string text;
  std::string quoted;  // as ls --quoting-style=shell-escape-always writes it, LC_ALL=C
};

// Double quotes serve only a text with a single quote and nothing that is special inside them;
// otherwise a quote closes, escapes and reopens the single quotes. For a quote and a tab: ' opens,
// '\'' writes the quote, ' closes the now empty quotes, and $'\t' follows, giving ''\'''$'\t'.
TEST(QuoteShell, AsLsWritesFileNames) {
  const QuoteCase cases[] = {
      {"empty", "", "''"},
      {"plain", "plain", "'plain'"},
      {"shell specials stay in single quotes", "a$b!c\"d\\e", "'a$b!c\"d\\e'"},
      {"a single quote among plain bytes: double quotes", "it's", "\"it's\""},
      {"a single quote and a $: '\\''", "a'b$c", "'a'\\''b$c'"},
      {"~ and # only first inside double quotes", "~'#", "'~'\\''#'"},
      {"~ first", "~'", "\"~'\""},
      {"a run of bytes in one $'...'", "bad\xff\xfe", "'bad'$'\\377\\376'"},
      {"escaped first: '' before it", "\x1b[31m", "''$'\\033''[31m'"},
      {"letters for C's escapes", std::string("\a\b\t\n\v\f\r\0", 8),
       "''$'\\a\\b\\t\\n\\v\\f\\r\\0'"},
      {"DEL is octal", "\x7f", "''$'\\177'"},
      {"quote then an escaped byte", "'\t", "''\\'''$'\\t'"},
      {"escaped then a quote", "a\t'b\tc", "'a'$'\\t'\\''b'$'\\t''c'"},
      {"UTF-8 is bytes in the C locale", "e\xc3\xa9", "'e'$'\\303\\251'"},
  };
  for (const QuoteCase& each : cases) EXPECT_EQ(quoted(each.text), each.quoted) << each.what;
}

TEST(QuoteShell, CutAtTheLimit) {
  // 'a...a' of exactly kShownBytes: 255 letters and the opening quote.
  const std::string fits(kShownBytes - 1, 'a');
  // The closing quote is not counted towards the limit, and neither are the three dots of a cut
  // text.
  EXPECT_EQ(quoted(fits), "'" + fits + "'") << "exactly the limit is not cut";
  EXPECT_EQ(quoted(fits + "b"), "'" + fits + "...'") << "one byte more is";
  EXPECT_EQ(quoted(fits, true), "'" + fits + "...'") << "nor is it when more follows";
  // Cut right after an escape: the $'...' closed, then "..." in quotes.
  const std::string before(kShownBytes - 4, 'a');
  // 252 letters and the opening quote make 253, still under the limit, so the escape is written
  // whole although it runs past 256. The two letters after it are dropped.
  EXPECT_EQ(quoted(before + "\x01" + "zz"), "'" + before + "'$'\\001''...'");
  EXPECT_EQ(quoted(fits + "'"), "'" + fits + "...'")
      << "a quote past the cut chose the double quotes";
  const std::string doubled(kShownBytes - 2, 'a');
  // The opening double quote, the single quote and 254 letters are exactly 256, so nothing is cut;
  // the b in the next check is one too many.
  EXPECT_EQ(quoted("'" + doubled), "\"'" + doubled + "\"");
  EXPECT_EQ(quoted("'" + doubled + "b"), "\"'" + doubled + "...\"");
}

struct NumberCase {
  const char* what;
  std::string text;
  Parse parse;
  // Compared only when parse is kOk; the 0 in the other rows is a filler.
  int32_t value;
};

// The range is not symmetric: 2147483648 is too large, yet the same digits after a minus sign are
// INT32_MIN. The sign therefore has to take part in the range check, in decimal and in hex alike.
TEST(NumberParser, EachRuleBothWays) {
  const NumberCase cases[] = {
      {"decimal", "6", Parse::kOk, 6},
      {"leading 0 is decimal, not octal", "010", Parse::kOk, 10},
      {"zero", "0", Parse::kOk, 0},
      {"plus sign with a number", "+5", Parse::kOk, 5},
      {"plus sign without one", "+", Parse::kNotANumber, 0},
      {"plus sign and letters", "+abc", Parse::kNotANumber, 0},
      {"minus sign with a number", "-10", Parse::kOk, -10},
      {"minus sign without one", "-", Parse::kNotANumber, 0},
      {"two signs", "+-5", Parse::kNotANumber, 0},
      {"hex", "0x13", Parse::kOk, 19},
      {"upper-case X and digits", "0XfF", Parse::kOk, 255},
      {"negative hex", "-0xB", Parse::kOk, -11},
      {"0x alone", "0x", Parse::kNotANumber, 0},
      {"0x then a sign", "0x-1", Parse::kNotANumber, 0},
      {"x after a second 0", "00x1", Parse::kNotANumber, 0},
      {"hex digit in decimal", "1f", Parse::kNotANumber, 0},
      {"exponent", "1e3", Parse::kNotANumber, 0},
      {"inner blank", "6 7", Parse::kNotANumber, 0},
      {"largest", "2147483647", Parse::kOk, INT32_MAX},
      {"one past the largest", "2147483648", Parse::kOutOfRange, 0},
      {"smallest", "-2147483648", Parse::kOk, INT32_MIN},
      {"one past the smallest", "-2147483649", Parse::kOutOfRange, 0},
      {"largest in hex", "0x7fffffff", Parse::kOk, INT32_MAX},
      {"smallest in hex", "-0x80000000", Parse::kOk, INT32_MIN},
      {"2^32 does not wrap to 0", "4294967296", Parse::kOutOfRange, 0},
      {"2^64 + 1 does not wrap to 1", "0x10000000000000001", Parse::kOutOfRange, 0},
      {"nor in decimal", "18446744073709551617", Parse::kOutOfRange, 0},
      {"nor 2^64 to 0", "-18446744073709551616", Parse::kOutOfRange, 0},
      {"many leading zeros", std::string(1000, '0') + "29", Parse::kOk, 29},
      {"empty", "", Parse::kNotANumber, 0},
  };
  for (const NumberCase& each : cases) {
    int32_t value = 0;
    EXPECT_EQ(parseInt32(each.text.data(), each.text.size(), &value), each.parse) << each.what;
    if (each.parse == Parse::kOk) {
      EXPECT_EQ(value, each.value) << each.what;
    }
    // Fed in two pieces split anywhere, and byte by byte, the same.
    for (size_t cut = 0; cut <= each.text.size(); ++cut) {
      // A parser keeps its state between feeds, so each cut needs a new one. "0x13" cut at 1
      // arrives as "0" and "x13": the x is valid only because the parser remembers that a single 0
      // came before it.
      NumberParser parser;
      parser.feed(each.text.data(), cut);
      parser.feed(each.text.data() + cut, each.text.size() - cut);
      int32_t split = 0;
      EXPECT_EQ(parser.result(&split), each.parse) << each.what << ", cut at " << cut;
      if (each.parse == Parse::kOk) {
        EXPECT_EQ(split, each.value) << each.what << ", cut at " << cut;
      }
    }
  }
}

struct TrimCase {
  const char* what;
  std::string given;
  std::string value;  // what is left of it
};

// A CR is trimmed at the end but not at the start. Whether a blank or CR is trailing is unknown
// until later bytes come: with "6\r7" cut after the CR, the CR must return to the value once the 7
// arrives.
TEST(Value, TrimmedAtBothEnds) {
  const TrimCase cases[] = {
      {"leading blank", " 6", "6"},
      {"leading tab", "\t6", "6"},
      {"trailing blank", "6 ", "6"},
      {"trailing tab", "6\t", "6"},
      {"trailing CR", "6\r", "6"},
      {"several trailing CRs and blanks", "6\r \r\t", "6"},
      {"a leading CR stays", "\r6", "\r6"},
      {"inner blanks stay", " unknown  or invalid ", "unknown  or invalid"},
      {"inner CR stays", "6\r7", "6\r7"},
      {"blanks only", " \t\r ", ""},
  };
  for (const TrimCase& each : cases) {
    // In one piece, and in two split anywhere, whether or not the pieces last.
    for (size_t cut = 0; cut <= each.given.size(); ++cut) {
      for (bool lasting : {false, true}) {
        Value value;
        value.reset();
        value.add(each.given.data(), cut, false);
        // The last argument tells whether the bytes outlive the call. Both answers must give the
        // same value, and the first piece is passed as not lasting in either case.
        value.add(each.given.data() + cut, each.given.size() - cut, lasting);
        EXPECT_EQ(std::string(value.head(), value.headSize()), each.value)
            << each.what << ", cut at " << cut;
        int32_t number = 0;
        // The expected verdict comes from parsing the trimmed text in one go, so the number fed
        // piece by piece must ignore the same blanks as the head. For blanks only, that is the
        // verdict on an empty text.
        const Parse want = parseInt32(each.value.data(), each.value.size(), &number);
        EXPECT_EQ(value.number(&number), want) << each.what << ", cut at " << cut;
      }
    }
  }
}

TEST(Value, KeepsTheHeadOfALongValue) {
  Value value;
  value.reset();
  const std::string digits(1000, '7');
  // Steps of 7 make 142 full pieces, 994 bytes, and a last one of 6, which the min keeps inside
  // the string.
  for (size_t i = 0; i < digits.size(); i += 7)
    value.add(digits.data() + i, std::min<size_t>(7, digits.size() - i), false);
  // The size counts all the bytes that were added, while the head holds no more than kHeadBytes of
  // them.
  EXPECT_EQ(value.size(), digits.size());
  EXPECT_EQ(std::string(value.head(), value.headSize()), digits.substr(0, Value::kHeadBytes));
}

// The values span from -5 to 2147483647, a distance that does not even fit in an int32_t. The rows
// are not given in value order, which a binary search depends on, so the ordering is not the
// caller's task.
Kind sparseKind() {
  // Values too far apart for the index: the binary search answers.
  return makeKind("sparse", {{1 << 20, "far"}, {-5, "low"}, {7, "seven"}, {INT32_MAX, "top"}},
                  1 << 16);
}

TEST(Kind, IndexAndSearchAgree) {
  const Kind sparse = sparseKind();
  // Without this check and the one on dense below, both kinds could take the same path through
  // find() and the comparison would prove nothing.
  ASSERT_TRUE(sparse.dense.empty()) << "the fallback is not what this test runs";
  const Kind dense = makeKind("dense", {{-5, "low"}, {7, "seven"}, {9, "nine"}});
  ASSERT_FALSE(dense.dense.empty());
  for (const Kind* kind : {&sparse, &dense}) {
    for (const Row& row : kind->rows) {
      const Row* found = kind->find(row.value);
      ASSERT_NE(found, nullptr) << kind->name << " " << row.value;
      EXPECT_STREQ(found->text, row.text);
    }
    // Values that miss in both kinds: direct neighbours of rows, such as -6 and -4 round -5, a gap
    // at 0, and the far ends. INT32_MAX - 1 is 2147483651 above the lowest row, so an offset
    // worked out in 32 bits would overflow.
    for (int32_t miss : {INT32_MIN, -6, -4, 0, 6, 8, 10, (1 << 20) - 1, INT32_MAX - 1}) {
      EXPECT_EQ(kind->find(miss), nullptr) << kind->name << " " << miss;
    }
  }
  // The std::string makes this compare the characters and not two pointers.
  EXPECT_EQ(sparse.find(INT32_MAX)->text, std::string("top"));
}

TEST(Kind, EveryDisplayTextFitsTheKeptHead) {
  // A text longer than what a VALUE keeps of itself could never be matched.
  for (const Kind& kind : loadKinds()) {
    for (const Row& row : kind.rows) EXPECT_LE(row.length, Value::kHeadBytes) << row.text;
  }
}

// Folds both outcomes into one string, so that a table row can expect either. The "hit " in front
// keeps a row's text from passing for an error; the error is read only when row is null.
std::string message(const Kind& kind, const std::string& given) {
  Value value;
  value.reset();
  value.add(given.data(), given.size(), true);
  Decoded result;
  decode(kind, value, &result);
  return result.row != nullptr ? std::string("hit ") + result.row->text
                               : std::string(result.error.data(), result.error.size());
}

TEST(Decode, MessagesOfEachKindOfMiss) {
  const Kind kind = sparseKind();
  // 256 zeros parse to 0, which has no row in the sparse kind. With an 8 after them the shown
  // digits alone would read as 0, hence the real value in brackets. In the long text, the opening
  // quote, "low" and 252 blanks fill the 256 bytes before the dots.
  const std::string at(kShownBytes, '0');
  struct {
    const char* what;
    std::string given;
    std::string message;
  } cases[] = {
      {"a hit by number", " 7\r", "hit seven"},
      {"a hit by text", "low", "hit low"},
      {"no text", "8", "no text for value 8"},
      {"out of range", "-2147483649", "-2147483649 is outside the 32-bit signed range"},
      {"not a number", "+abc", "'+abc' is not a valid number"},
      {"no value", "lo w", "no value has the text 'lo w'"},
      {"a number of exactly the shown length is not marked", at, "no text for value " + at},
      {"a cut number shows its value", at + "8", "no text for value " + at + "... (8)"},
      {"a long text is not a hit by its head", "low" + std::string(300, ' ') + "x",
       "no value has the text 'low" + std::string(kShownBytes - 4, ' ') + "...'"},
  };
  for (const auto& each : cases) EXPECT_EQ(message(kind, each.given), each.message) << each.what;
}

TEST(LineReader, PiecesAndTheUnterminatedLastLine) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string input = "6\nlonger than a block\n\nlast";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Reader and writer share one thread here: were the write end still open, the read after the
  // last byte would wait for ever instead of seeing the end.
  close(fds[1]);
  LineReader reader(fds[0], nullptr, 8);
  // One string is open from the start and a new one is opened after each line's end, so the four
  // lines leave an empty fifth, which the expected list includes.
  std::vector<std::string> lines(1);
  std::vector<bool> newlines;
  LineReader::Piece piece;
  while (reader.next(&piece)) {
    lines.back().append(piece.data, piece.size);
    if (piece.ends) {
      // The end of data also ends a line, with newline false: that is how "last" differs from the
      // three before it.
      newlines.push_back(piece.newline);
      lines.emplace_back();
    }
  }
  close(fds[0]);
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"6", "longer than a block", "", "last", ""}));
  EXPECT_EQ(newlines, (std::vector<bool>{true, true, true, false}));
}

TEST(LineReader, LetsTheOutputGoBeforeItWaits) {
  // The callback stands for the output's flush: it runs only when the next
  // read would wait, and this one then gives the writer its next line.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Non-blocking, so that a reader that reads before the callback fails
  // (EAGAIN) instead of waiting for ever.
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  const std::vector<std::string> sent = {"1\n", "2\n", "3\n"};
  size_t waits = 0;
  // The callback runs before the first read too, so waits is already 1 when the first line
  // arrives, and the two counts stay equal. The fourth run finds nothing left to send and closes
  // the write end, which ends the reader's loop.
  LineReader reader(fds[0], [&] {
    if (waits < sent.size()) {
      EXPECT_EQ(write(fds[1], sent[waits].data(), sent[waits].size()), 2);
    } else {
      close(fds[1]);
    }
    ++waits;
  });
  LineReader::Piece piece;
  size_t lines = 0;
  while (reader.next(&piece)) {
    ++lines;
    EXPECT_EQ(waits, lines) << "a line was read before the output had gone";
  }
  close(fds[0]);
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(lines, sent.size());
}

// A directory opens for reading, but read() on it fails with EISDIR. next() returns false at a
// failure as at the end of data, so a caller has to ask error() to tell them apart.
TEST(LineReader, ReadErrorNamed) {
  const int directory = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  LineReader reader(directory, nullptr);
  LineReader::Piece piece;
  EXPECT_FALSE(reader.next(&piece));
  EXPECT_EQ(reader.error(), EISDIR);
  close(directory);
}

TEST(Output, ShortWritesGoOnAndAFailureIsKept) {
  Captured captured;
  std::string written;
  {
    // Records of 4 to 6 bytes do not line up with a 16-byte block, so some of them cross its end.
    // The numbers run from -50 to 49 and so take in the sign, zero, and one and two digits.
    Output out(captured.fd(), Output::OnError::kDrop, 16);
    for (int i = 0; i < 100; ++i) {
      out.put("abc", 3);
      out.putDecimal(i - 50);
      written += "abc" + std::to_string(i - 50);
    }
    const std::string big(1000, 'z');  // more than the block: written past it
    out.put(big.data(), big.size());
    written += big;
    EXPECT_TRUE(out.flush());
  }
  EXPECT_EQ(captured.text(), written);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // A write to a pipe without a reader raises SIGPIPE, which by default ends the process. Ignored,
  // it lets the write fail with EPIPE, which kDrop leaves for flush() to report.
  signal(SIGPIPE, SIG_IGN);
  Output broken(fds[1], Output::OnError::kDrop, 16);
  broken.put("lost", 4);
  EXPECT_FALSE(broken.flush());
  broken.put("more", 4);
  EXPECT_FALSE(broken.flush()) << "a later flush forgot the failure";
  close(fds[1]);
}

// The statement runs in a child process, so its exit does not end the tests. On /dev/full each
// write fails with ENOSPC. Code 3 means that the device could not be opened and 0 that flush()
// returned after all; either fails the test, which wants code 1 and the message on standard error.
TEST(OutputDeathTest, AFailureOfStandardOutputEndsTheRunWithItsCause) {
  EXPECT_EXIT(
      {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0) exit(3);
        Output out(full, Output::OnError::kExit, 16);
        out.put("x", 1);
        out.flush();
        exit(0);
      },
      ::testing::ExitedWithCode(1), "zelname: write error: No space left on device");
}

}  // namespace
}  // namespace zelname
