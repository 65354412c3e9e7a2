// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include <gtest/gtest.h>
#include <zelutils/ZelUtils.h>

namespace {

// A component's logging wrapper: its arguments forwarded, as a va_list, to
// tzel_vformat_log_msg, which must keep tzel_format_log_msg's rules.
void viaVaList(char* dest, int32_t capacity, const char* format, ...) ZELUTILS_PRINTF(3, 4);
void viaVaList(char* dest, int32_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tzel_vformat_log_msg(dest, capacity, format, args);
  va_end(args);
}

// Every test below holds both formatters to the same rules.
struct NamedFormatter {
  const char* name;
  void (*format)(char* dest, int32_t capacity, const char* format, ...);
};
const NamedFormatter kFormatters[] = {
    {"tzel_format_log_msg", tzel_format_log_msg},
    {"tzel_vformat_log_msg through a wrapper", viaVaList},
};

constexpr char kSentinel = '#';
constexpr size_t kBufferSize = 32;

struct Case {
  int32_t capacity;
  const char* expected;  // nullptr: the buffer must stay untouched
};

// "value=-42!" is 10 characters.
const Case kCases[] = {
    {INT32_MIN, nullptr}, {-1, nullptr},      {0, nullptr},       {1, ""}, {2, "v"},
    {10, "value=-42"},    {11, "value=-42!"}, {32, "value=-42!"},
};

TEST(Formatter, StoresAtMostCapacityMinusOneCharactersAndNul) {
  for (const NamedFormatter& f : kFormatters) {
    SCOPED_TRACE(f.name);
    for (const Case& c : kCases) {
      SCOPED_TRACE("capacity " + std::to_string(c.capacity));
      char buffer[kBufferSize];
      memset(buffer, kSentinel, sizeof buffer);
      f.format(buffer, c.capacity, "%s=%d!", "value", -42);
      if (c.expected == nullptr) {
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, kSentinel));
        continue;
      }
      const size_t length = strlen(c.expected);
      EXPECT_EQ(std::string(buffer, length), c.expected);
      EXPECT_EQ(buffer[length], '\0');
      // Nothing past the terminator is written.
      for (size_t i = length + 1; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], kSentinel) << i;
    }
  }
}

TEST(Formatter, CopiesAFormatWithoutConversions) {
  for (const NamedFormatter& f : kFormatters) {
    SCOPED_TRACE(f.name);
    char buffer[512];
    f.format(buffer, sizeof buffer, "Invalid input passed NULL");
    EXPECT_STREQ(buffer, "Invalid input passed NULL");
  }
}

TEST(Formatter, NullDestinationIsIgnored) {
  for (const NamedFormatter& f : kFormatters) {
    SCOPED_TRACE(f.name);
    f.format(nullptr, 512, "%d", 1);
    f.format(nullptr, -1, "%d", 1);
  }
}

// A null format cannot be formatted; the destination is left empty.
TEST(Formatter, NullFormatLeavesEmptyString) {
  for (const NamedFormatter& f : kFormatters) {
    SCOPED_TRACE(f.name);
    char buffer[8];
    memset(buffer, kSentinel, sizeof buffer);
    const char* format = nullptr;
    f.format(buffer, sizeof buffer, format, 0);
    EXPECT_EQ(buffer[0], '\0');
  }
}

// vsnprintf fails on a wide character the C locale cannot encode; the output
// must then be an empty string, not the bytes formatted before the failure.
TEST(Formatter, EncodingErrorLeavesEmptyString) {
  for (const NamedFormatter& f : kFormatters) {
    SCOPED_TRACE(f.name);
    const wint_t unencodable = 0x100;
    char probe[32];
    if (snprintf(probe, sizeof probe, "prefix %lc", unencodable) >= 0) {
      GTEST_SKIP() << "this C library encodes U+0100 in the C locale";
    }
    char buffer[32];
    memset(buffer, kSentinel, sizeof buffer);
    f.format(buffer, sizeof buffer, "prefix %lc", unencodable);
    EXPECT_EQ(buffer[0], '\0');
  }
}

// A capacity of 0 or less is a no-op even on the paths that would otherwise
// terminate the destination: a null format and a format that fails to encode.
TEST(Formatter, NonPositiveCapacityLeavesTheDestinationUntouchedOnEveryPath) {
  for (const NamedFormatter& f : kFormatters) {
    SCOPED_TRACE(f.name);
    const wint_t unencodable = 0x100;
    for (int32_t capacity : {0, -1, INT32_MIN}) {
      SCOPED_TRACE("capacity " + std::to_string(capacity));
      char buffer[kBufferSize];
      memset(buffer, kSentinel, sizeof buffer);
      const char* format = nullptr;
      f.format(buffer, capacity, format, 0);
      f.format(buffer, capacity, "prefix %lc", unencodable);
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, kSentinel));
    }
  }
}

}  // namespace
