// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The kinds' rows: the value index, its fallback, and the lookup by name.
#include "table.h"

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "value.h"

namespace zelname {
namespace {

Kind sparseKind() {
  // Values too far apart for the index: the binary search answers.
  return makeKind("sparse", {{1 << 20, "far"}, {-5, "low"}, {7, "seven"}, {INT32_MAX, "top"}},
                  1 << 16);
}

TEST(Kind, IndexAndSearchAgree) {
  const Kind sparse = sparseKind();
  ASSERT_TRUE(sparse.dense.empty()) << "the fallback is not what this test runs";
  const Kind dense = makeKind("dense", {{-5, "low"}, {7, "seven"}, {9, "nine"}});
  ASSERT_FALSE(dense.dense.empty());
  for (const Kind* kind : {&sparse, &dense}) {
    for (const Row& row : kind->rows) {
      const Row* found = kind->find(row.value);
      ASSERT_NE(found, nullptr) << kind->name << " " << row.value;
      EXPECT_STREQ(found->text, row.text);
    }
    for (int32_t miss : {INT32_MIN, -6, -4, 0, 6, 8, 10, (1 << 20) - 1, INT32_MAX - 1}) {
      EXPECT_EQ(kind->find(miss), nullptr) << kind->name << " " << miss;
    }
  }
  EXPECT_EQ(sparse.find(INT32_MAX)->text, std::string("top"));
}

TEST(Kind, EveryDisplayTextFitsTheKeptHead) {
  // A text longer than what a VALUE keeps of itself could never be matched.
  for (const Kind& kind : loadKinds()) {
    for (const Row& row : kind.rows) EXPECT_LE(row.length, Value::kHeadBytes) << row.text;
  }
}

// The whole name, exactly: catches a lookup by prefix (cmdx taken for cmd,
// retail for ret) or by a part of the name.
TEST(Kind, FoundByItsWholeName) {
  const std::vector<Kind> kinds = loadKinds();
  struct {
    const char* name;
    const char* kind;               // by KIND
    const char* kindOrEnumeration;  // by KIND or enumeration name
  } cases[] = {
      {"cmd", "cmd", "cmd"},
      {"ret", "ret", "ret"},
      {"cmdx", nullptr, nullptr},
      {"retail", nullptr, nullptr},
      {"cm", nullptr, nullptr},
      {"re", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"CMD", nullptr, nullptr},
      {"zel_cmd_enum_type", nullptr, "cmd"},
      {"ZelRetType", nullptr, "ret"},
      {"zel_cmd_enum_typex", nullptr, nullptr},
      {"zel_cmd_enum", nullptr, nullptr},
      {"ZelRetTyp", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const Kind* kind = findKind(kinds, c.name);
    EXPECT_EQ(kind == nullptr ? std::string("(none)") : std::string(kind->name),
              c.kind == nullptr ? std::string("(none)") : c.kind)
        << c.name;
    kind = findKind(kinds, c.name, KindNames::kKindsAndEnumerations);
    EXPECT_EQ(kind == nullptr ? std::string("(none)") : std::string(kind->name),
              c.kindOrEnumeration == nullptr ? std::string("(none)") : c.kindOrEnumeration)
        << c.name;
  }
}

}  // namespace
}  // namespace zelname
