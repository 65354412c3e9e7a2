// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include <string.h>

#include <type_traits>

#include <gtest/gtest.h>
#include <zelutils/ZelUtils.h>

#include "diagnostic_capture.h"
#include "kinds.h"
#include "transcription.h"

namespace {

using zelutils_test::expectedRows;
using zelutils_test::kindNames;
using zelutils_test::lookup;
using zelutils_test::takeDiagnostics;

// What the 32-bit ARM target relies on: every enumeration is a signed 4-byte type.
template <typename Enum>
constexpr bool isSigned32() {
  return sizeof(Enum) == 4 && std::is_same<std::underlying_type_t<Enum>, int32_t>::value &&
         std::is_signed<std::underlying_type_t<Enum>>::value;
}
// The exported members' exact types are ABI: a bool grown to int, a mapped
// type losing its const, a reader returning a wider integer on one target
// only, fails here, on every target, before any ABI tool runs. Each lookup
// takes only its own enumeration, never a plain integer.
template <typename Enum>
using Table = std::map<Enum, const char* const>;
#define ZELUTILS_KIND_TYPES(name, Enum, lookup, table)                                             \
  static_assert(isSigned32<Enum>(), #Enum " must be int32_t");                                     \
  static_assert(std::is_same<decltype(ZelUtils::table), Table<Enum>>::value, #table);              \
  static_assert(std::is_same<decltype(&ZelUtils::lookup), const char* (*)(Enum)>::value, #lookup); \
  static_assert(!std::is_invocable_v<decltype(&ZelUtils::lookup), int32_t>, #lookup);
ZELUTILS_KINDS(ZELUTILS_KIND_TYPES)
#undef ZELUTILS_KIND_TYPES
static_assert(std::is_same<decltype(ZelUtils::isInitNeeded), bool>::value, "isInitNeeded");
static_assert(std::is_same<decltype(ZelUtils::EMPTY_STRING), const char* const>::value,
              "EMPTY_STRING");
static_assert(std::is_same<decltype(&ZelUtils::init), void (*)()>::value, "init");
static_assert(std::is_same<decltype(&ZelUtils::getUint32), uint32_t (*)(const uint8_t*)>::value,
              "getUint32");
static_assert(std::is_same<decltype(&ZelUtils::getUint16), uint16_t (*)(const uint8_t*)>::value,
              "getUint16");
// (Its printf attribute would be dropped from a template argument, so an
// initialisation checks its type: function pointers never convert.)
[[maybe_unused]] constexpr void (*kFormatter)(char*, int32_t, const char*,
                                              ...) = &tzel_format_log_msg;

// Nor the lookup of another kind: every lookup against every other kind's
// enumeration, for the kinds src/kinds.h lists.
template <typename... Enums>
struct EnumList {};
#define ZELUTILS_KIND_ENUM(name, Enum, lookup, table) Enum,
using AllEnums = EnumList<ZELUTILS_KINDS(ZELUTILS_KIND_ENUM) void>;
#undef ZELUTILS_KIND_ENUM
template <typename Lookup, typename Own, typename... Enums>
constexpr bool takesNoOtherKind(EnumList<Enums...>) {
  return ((std::is_same<Enums, Own>::value || std::is_void<Enums>::value ||
           !std::is_invocable_v<Lookup, Enums>)&&...);
}
#define ZELUTILS_KIND_OWN_ENUM(name, Enum, lookup, table)                        \
  static_assert(takesNoOtherKind<decltype(&ZelUtils::lookup), Enum>(AllEnums{}), \
                #lookup " must take no other kind's enumeration");
ZELUTILS_KINDS(ZELUTILS_KIND_OWN_ENUM)
#undef ZELUTILS_KIND_OWN_ENUM

// A kind src/kinds.h lists gets its hits, misses and miss text from the
// transcription; without rows there it would be tested for nothing.
TEST(Names, EveryKindHasTranscribedRows) {
  for (const std::string& kind : kindNames()) {
    size_t rows = 0;
    for (const auto& row : expectedRows()) rows += row.kind == kind;
    EXPECT_GT(rows, 0u) << "src/kinds.h lists " << kind
                        << ", but tests/data/display_texts.tsv has no row of it";
  }
}

TEST(Names, EveryValueYieldsItsTextAsOneStablePointer) {
  for (const auto& row : expectedRows()) {
    SCOPED_TRACE(row.kind + " " + std::to_string(row.value));
    const char* first = lookup(row.kind, row.value);
    EXPECT_STREQ(first, row.text.c_str());
    EXPECT_EQ(lookup(row.kind, row.value), first);
  }
  EXPECT_TRUE(takeDiagnostics().empty()) << "a hit formatted a diagnostic";
}

TEST(Names, TablesHoldExactlyTheTranscribedRowsInSignedOrder) {
  ZelUtils::init();
  for (const std::string& kind : kindNames()) {
    SCOPED_TRACE(kind);
    std::vector<std::pair<int32_t, std::string>> expected;
    for (const auto& row : expectedRows()) {
      if (row.kind == kind) expected.emplace_back(row.value, row.text);
    }
    std::vector<std::pair<int32_t, std::string>> actual;
    for (const auto& row : zelutils_test::tableRows(kind))
      actual.emplace_back(row.first, row.second);
    EXPECT_EQ(actual, expected);
    // The lookup hands out the table's own pointer, not a copy.
    for (const auto& row : zelutils_test::tableRows(kind))
      EXPECT_EQ(lookup(kind, row.first), row.second);
  }
}

// The misses are the values the transcription does not list (just past each
// end, the gaps, 0, -1, the extremes), so a new row never turns one into a hit.
TEST(Names, MissYieldsEmptyStringAndFormatsItsDiagnostic) {
  ZelUtils::init();
  takeDiagnostics();
  for (const std::string& kind : kindNames()) {
    const std::vector<int32_t> misses = zelutils_test::missValues(kind);
    // At least below, above, and one extreme: the rest may be listed values.
    EXPECT_GE(misses.size(), 3u) << kind;
    for (const int32_t value : misses) {
      SCOPED_TRACE(kind + " " + std::to_string(value));
      const char* result = lookup(kind, value);
      ASSERT_NE(result, nullptr);
      EXPECT_TRUE(result == ZelUtils::EMPTY_STRING)
          << "gave \"" << result << "\": the table has a row the transcription lacks";
      EXPECT_EQ(strlen(result), 0u);
      const auto diagnostics = takeDiagnostics();
      ASSERT_EQ(diagnostics.size(), 1u);
      EXPECT_EQ(diagnostics[0].text, zelutils_test::missText(kind, value));
      EXPECT_EQ(diagnostics[0].capacity, 512);
    }
  }
  EXPECT_EQ(zelutils_test::tableSizes(), zelutils_test::expectedSizes())
      << "a miss changed a table";
}

}  // namespace
