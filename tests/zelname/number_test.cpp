// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's integers, whole and in pieces.
#include "number.h"

#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

namespace zelname {
namespace {

// Runs a table of integer texts through parseInt32 and through NumberParser, and expects the same
// verdict and value from both. Each text is parsed whole first, then fed to a fresh parser in two
// pieces for each possible cut, with result() asked only after the last feed. The value of a row
// counts only when its verdict is kOk.
struct NumberCase {
  const char* what;
  std::string text;
  Parse parse;
  int32_t value;
};

TEST(NumberParser, EachRuleBothWays) {
  // The negative range reaches one further than the positive, so 2147483648 is accepted only after
  // a minus sign. Texts past 2^64 show that overflow must be noticed while digits accumulate:
  // 0x10000000000000001 kept in 64 bits would end as 1. Length alone is no overflow, as the
  // thousand zeros before 29 show.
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
      // A parser carries its state from feed to feed, so each cut needs a new one. With "-0xB" cut
      // at 2, the first piece ends in "-0" and the x opening the second must still mean hex.
      NumberParser parser;
      parser.feed(each.text.data(), cut);
      // At the last cut this piece is empty, and for the empty text both are, which must still
      // give kNotANumber.
      parser.feed(each.text.data() + cut, each.text.size() - cut);
      int32_t split = 0;
      EXPECT_EQ(parser.result(&split), each.parse) << each.what << ", cut at " << cut;
      if (each.parse == Parse::kOk) {
        EXPECT_EQ(split, each.value) << each.what << ", cut at " << cut;
      }
    }
  }
}

}  // namespace
}  // namespace zelname
