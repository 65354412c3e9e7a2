// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include <string.h>

#include <limits>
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
  // Size alone is not enough: an enumeration without a fixed underlying type may get an unsigned
  // one when it has no negative enumerator, and that is also 4 bytes wide.
  return sizeof(Enum) == 4 && std::is_same<std::underlying_type_t<Enum>, int32_t>::value &&
         std::is_signed<std::underlying_type_t<Enum>>::value;
}
// The exported members' exact types are ABI: a bool grown to int, a mapped
// type losing its const, a reader returning a wider integer on one target
// only, fails here, on every target, before any ABI tool runs. Each lookup
// takes only its own enumeration, never a plain integer.
template <typename Enum>
using Table = std::map<Enum, const char* const>;
// Inside this macro, lookup and table are parameters that stand for member names of ZelUtils, so
// lookup here is not the test helper of that name. Each failed assertion prints the enumeration or
// member it concerns.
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
// Comparing values would not catch a widened return type, since 0x2211 is equal as uint16_t and as
// uint32_t; only the exact signature shows it.
static_assert(std::is_same<decltype(&ZelUtils::getUint32), uint32_t (*)(const uint8_t*)>::value,
              "getUint32");
static_assert(std::is_same<decltype(&ZelUtils::getUint16), uint16_t (*)(const uint8_t*)>::value,
              "getUint16");
// (Its printf attribute would be dropped from a template argument, so an
// initialisation checks its type: function pointers never convert.)
[[maybe_unused]] constexpr void (*kFormatter)(char*, int32_t, const char*,
                                              ...) = &tzel_format_log_msg;

// Nor the lookup of another kind.
static_assert(!std::is_invocable_v<decltype(&ZelUtils::getZelCmdStr), zel_msg_enum_type>);
// An unscoped enumeration converts implicitly to an integer but never to another enumeration, so
// these hold only while each parameter keeps its own enumeration type.
static_assert(!std::is_invocable_v<decltype(&ZelUtils::getZelMsgStr), zel_cmd_enum_type>);
static_assert(!std::is_invocable_v<decltype(&ZelUtils::getZelNwStateStr), zel_rat_type>);
static_assert(!std::is_invocable_v<decltype(&ZelUtils::getZelRatStr), zel_rat_subtype>);
static_assert(!std::is_invocable_v<decltype(&ZelUtils::getZelRatSubTypeStr), zel_rat_type>);

TEST(Names, EveryValueYieldsItsTextAsOneStablePointer) {
  for (const auto& row : expectedRows()) {
    SCOPED_TRACE(row.kind + " " + std::to_string(row.value));
    const char* first = lookup(row.kind, row.value);
    EXPECT_STREQ(first, row.text.c_str());
    // EXPECT_EQ on two const char* compares addresses, while the EXPECT_STREQ above compares
    // characters. A lookup that built its text anew in other storage would pass the first and fail
    // here.
    EXPECT_EQ(lookup(row.kind, row.value), first);
  }
  EXPECT_TRUE(takeDiagnostics().empty()) << "a hit formatted a diagnostic";
}

TEST(Names, TablesHoldExactlyTheTranscribedRowsInSignedOrder) {
  // The tables are read directly below, before this test makes any lookup, so they must be filled
  // first even when the test runs alone.
  ZelUtils::init();
  for (const std::string& kind : kindNames()) {
    SCOPED_TRACE(kind);
    // These rows keep the transcription's order and are not sorted, so each kind must be listed
    // there by ascending signed value. A std::map keyed by a signed enumeration iterates the same
    // way: -1 comes before 0, whereas unsigned keys would put it last as 4294967295.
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

struct Miss {
  const char* kind;
  int32_t value;
  const char* diagnostic;
};

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// No value here may have a row in its kind's table: adding one turns the miss into a hit and fails
// the test. The diagnostic names the enumeration type rather than the short kind, and prints the
// value as signed decimal, so -1 must not appear as 4294967295.
const Miss kMisses[] = {
    {"cmd", 0, "zel_cmd_enum_type=0 string value is not known"},
    {"cmd", 29, "zel_cmd_enum_type=29 string value is not known"},
    {"cmd", -1, "zel_cmd_enum_type=-1 string value is not known"},
    {"cmd", kMax, "zel_cmd_enum_type=2147483647 string value is not known"},
    {"cmd", kMin, "zel_cmd_enum_type=-2147483648 string value is not known"},
    {"msg", 0, "zel_msg_enum_type=0 string value is not known"},
    {"msg", 23, "zel_msg_enum_type=23 string value is not known"},
    {"msg", -6, "zel_msg_enum_type=-6 string value is not known"},
    {"state", 6, "zel_network_state_enum_type=6 string value is not known"},
    {"state", -1, "zel_network_state_enum_type=-1 string value is not known"},
    {"rat", 5, "zel_rat_type=5 string value is not known"},
    {"rat", -1, "zel_rat_type=-1 string value is not known"},
    {"subtype", 16, "zel_rat_subtype=16 string value is not known"},
    {"subtype", 17, "zel_rat_subtype=17 string value is not known"},
    {"subtype", 18, "zel_rat_subtype=18 string value is not known"},
    {"subtype", 19, "zel_rat_subtype=19 string value is not known"},
    {"subtype", 22, "zel_rat_subtype=22 string value is not known"},
    {"subtype", -20, "zel_rat_subtype=-20 string value is not known"},
    {"ret", 0, "ZelRetType=0 string value is not known"},
    {"ret", 3, "ZelRetType=3 string value is not known"},
    {"ret", -12, "ZelRetType=-12 string value is not known"},
    {"ret", kMin, "ZelRetType=-2147483648 string value is not known"},
};

TEST(Names, MissYieldsEmptyStringAndFormatsItsDiagnostic) {
  ZelUtils::init();
  // Discards whatever earlier calls left behind, so that the first miss finds exactly its own
  // diagnostic.
  takeDiagnostics();
  for (const Miss& miss : kMisses) {
    SCOPED_TRACE(std::string(miss.kind) + " " + std::to_string(miss.value));
    const char* result = lookup(miss.kind, miss.value);
    EXPECT_EQ(result, ZelUtils::EMPTY_STRING);
    // Fatal, because strlen on a null pointer is undefined.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(strlen(result), 0u);
    const auto diagnostics = takeDiagnostics();
    // Fatal, because the checks below index element 0.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].text, miss.diagnostic);
    EXPECT_EQ(diagnostics[0].capacity, 512);
  }
  // Catches a lookup that inserts an entry for an unknown key, as operator[] on a std::map does.
  EXPECT_EQ(zelutils_test::tableSizes(), zelutils_test::expectedSizes())
      << "a miss changed a table";
}

}  // namespace
