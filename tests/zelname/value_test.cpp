// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// One VALUE as it streams: its trimming, its kept head, and its decoding.
#include "value.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "table.h"

namespace zelname {
namespace {

struct TrimCase {
  const char* what;
  std::string given;
  std::string value;  // what is left of it
};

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
        value.add(each.given.data() + cut, each.given.size() - cut, lasting);
        EXPECT_EQ(std::string(value.head(), value.headSize()), each.value)
            << each.what << ", cut at " << cut;
        int32_t number = 0;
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
  for (size_t i = 0; i < digits.size(); i += 7)
    value.add(digits.data() + i, std::min<size_t>(7, digits.size() - i), false);
  EXPECT_EQ(value.size(), digits.size());
  EXPECT_EQ(std::string(value.head(), value.headSize()), digits.substr(0, Value::kHeadBytes));
}

// The pieces of a VALUE in one buffer that the next piece overwrites, as a
// reader's block is: only the last piece lasts. Catches a first piece kept
// by its address instead of its bytes.
TEST(Value, PiecesInAReusedBuffer) {
  for (const std::string given : {"ZEL_RET_OK", "bogustext", " 12345 ", "1x", "-0x1f"}) {
    for (size_t cut = 1; cut < given.size(); ++cut) {
      char buffer[64];
      Value value;
      value.reset();
      memcpy(buffer, given.data(), cut);
      value.add(buffer, cut, false);
      memset(buffer, '#', sizeof buffer);
      memcpy(buffer, given.data() + cut, given.size() - cut);
      value.add(buffer, given.size() - cut, true);
      size_t begin = given.find_first_not_of(' '), end = given.find_last_not_of(' ') + 1;
      const std::string trimmed = given.substr(begin, end - begin);
      EXPECT_EQ(std::string(value.head(), value.headSize()), trimmed)
          << given << ", cut at " << cut;
      int32_t number = 0, want = 0;
      EXPECT_EQ(value.number(&number), parseInt32(trimmed.data(), trimmed.size(), &want))
          << given << ", cut at " << cut;
      EXPECT_EQ(number, want) << given << ", cut at " << cut;
    }
  }
}

Kind sparseKind() {
  // Values too far apart for the index: the binary search answers.
  return makeKind("sparse", {{1 << 20, "far"}, {-5, "low"}, {7, "seven"}, {INT32_MAX, "top"}},
                  1 << 16);
}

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

}  // namespace
}  // namespace zelname
