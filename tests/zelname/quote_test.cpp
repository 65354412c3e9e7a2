// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Shell quoting for messages, as ls writes file names, and its cut.
#include "quote.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace zelname {
namespace {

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

// File names as ls --quoting-style=shell-escape writes them with LC_ALL=C:
// bare when a shell reads them back unchanged, quoted as above otherwise.
TEST(QuoteName, OnlyWhenTheNameNeedsIt) {
  const std::string limit(kShownBytes, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"nosuch.log", "nosuch.log"},
      {"-", "-"},
      {"%+,-./:@]_09AZaz", "%+,-./:@]_09AZaz"},
      {"a#~", "a#~"},
      {"{a}", "{a}"},
      {"", "''"},
      {"a b", "'a b'"},
      {"#a", "'#a'"},
      {"~x", "'~x'"},
      {"{", "'{'"},
      {"}", "'}'"},
      {"a=b", "'a=b'"},
      {"a*b", "'a*b'"},
      {"a?b", "'a?b'"},
      {"a[b", "'a[b'"},
      {"a^b", "'a^b'"},
      {"a!b", "'a!b'"},
      {"a\\b", "'a\\b'"},
      {"it's", "\"it's\""},
      {"a\tb", "'a'$'\\t''b'"},
      {"\xc3\xa9", "''$'\\303\\251'"},
      {limit, limit},
      // Past the limit only quotes can show the cut: quote()'s form, in quotes.
      {limit + "a", quote((limit + "a").c_str())},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(quoteName(name.c_str()), want);
  }
}

TEST(QuoteShell, CutAtTheLimit) {
  // 'a...a' of exactly kShownBytes: 255 letters and the opening quote.
  const std::string fits(kShownBytes - 1, 'a');
  EXPECT_EQ(quoted(fits), "'" + fits + "'") << "exactly the limit is not cut";
  EXPECT_EQ(quoted(fits + "b"), "'" + fits + "...'") << "one byte more is";
  EXPECT_EQ(quoted(fits, true), "'" + fits + "...'") << "nor is it when more follows";
  // Cut right after an escape: the $'...' closed, then "..." in quotes.
  const std::string before(kShownBytes - 4, 'a');
  EXPECT_EQ(quoted(before + "\x01" + "zz"), "'" + before + "'$'\\001''...'");
  EXPECT_EQ(quoted(fits + "'"), "'" + fits + "...'")
      << "a quote past the cut chose the double quotes";
  const std::string doubled(kShownBytes - 2, 'a');
  EXPECT_EQ(quoted("'" + doubled), "\"'" + doubled + "\"");
  EXPECT_EQ(quoted("'" + doubled + "b"), "\"'" + doubled + "...\"");
}

}  // namespace
}  // namespace zelname
