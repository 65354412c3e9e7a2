// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// UTF-8 judged and JSON strings written as their bytes go by, cut anywhere.
#include "json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "output.h"

namespace zelname {
namespace {

// Checks UTF-8 sequence lengths and the JSON form of byte strings by comparing real output with
// expected text. The helper json() sends its bytes through JsonString into an Output with a
// 64-byte block, whose pipe a Captured reads on another thread. The cuts split the input into
// successive add() calls between one begin() and one end(), so the tests can run the same case
// whole and in pieces and demand equal results.
std::string json(const std::string& bytes, const std::vector<size_t>& cuts = {}) {
  Captured captured;
  {
    Output out(captured.fd(), Output::OnError::kDrop, 64);
    JsonString string(out);
    string.begin();
    size_t from = 0;
    // Cuts are ascending offsets no larger than the size, since cut - from is unsigned and would
    // wrap. For "abc", {1, 2} adds "a" and "b" here and "c" below.
    for (size_t cut : cuts) {
      string.add(bytes.data() + from, cut - from);
      from = cut;
    }
    string.add(bytes.data() + from, bytes.size() - from);
    string.end();
    // Must come before text(), which closes the descriptor this Output writes to.
    out.flush();
  }
  return captured.text();
}

struct Utf8Case {
  const char* what;  // and the fault that would pass it
  std::string bytes;
  // A length of 0 stands for no well-formed multi-byte sequence at the start, ASCII included.
  size_t length;
};

TEST(Utf8, EachFormOfEachLength) {
  // Overlong forms spell a value that fits in fewer bytes: C0 AF would decode to 0x2F, and E0 9F
  // BF to U+07FF, which two bytes hold. F4 90 80 80 would decode to U+110000, one past the limit.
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
    EXPECT_EQ(
        utf8Length(reinterpret_cast<const unsigned char*>(each.bytes.data()), each.bytes.size()),
        each.length)
        << each.what;
  }
}

struct JsonCase {
  const char* what;
  std::string bytes;
  std::string json;
};

TEST(JsonString, EscapesAndReplacements) {
  // Replacement goes byte by byte: in E2 C3 A9 only E2 is replaced, and C3 A9 is then judged
  // afresh and kept. The literal before "A" is split because \x82A would read as one hex escape.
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
      // Cuts at 0 and at the size make one piece empty, which must change nothing.
      EXPECT_EQ(json(each.bytes, {cut}), each.json) << each.what << ", cut at " << cut;
    }
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < each.bytes.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(json(each.bytes, everyByte), each.json) << each.what << ", byte by byte";
  }
}

TEST(JsonString, LongerThanTheOutputBlock) {
  // 64-byte blocks: the escapes of a long run go out in slices.
  const std::string nul(1000, '\0');
  std::string want = "\"";
  for (size_t i = 0; i < nul.size(); ++i) want += "\\u0000";
  EXPECT_EQ(json(nul), want + "\"");
  // Offset 201 falls after the 200 x's and C3, so A9 arrives in the next add().
  EXPECT_EQ(json(std::string(200, 'x') + "\xc3\xa9", {201}),
            "\"" + std::string(200, 'x') + "\xc3\xa9\"");
  // A sequence across the end of a slice (10 bytes here) with exactly one
  // slice after what was consumed: held as the end of data, it overflowed
  // the carry.
  const std::string across = std::string(9, 'x') + "\xc3\xa9" + std::string(8, 'y');
  // 9 + 2 + 8 makes 19 bytes. Once the nine x's are consumed, C3 A9 and the eight y's leave
  // exactly 10.
  EXPECT_EQ(json(across), "\"" + across + "\"");
}

TEST(JsonString, TheStartUpFormAgrees) {
  for (const std::string& text : {std::string("ZEL_RET_OK"), std::string("a\"b\x01\xc3\xa9\xff")}) {
    EXPECT_EQ(jsonString(text.data(), text.size()), json(text));
  }
}

}  // namespace
}  // namespace zelname
