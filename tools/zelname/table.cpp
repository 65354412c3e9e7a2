// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "table.h"

#include <string.h>

#include <algorithm>

#include <zelutils/ZelUtils.h>

#include "json.h"
#include "kinds.h"
#include "output.h"

namespace zelname {
namespace {

// zelname decodes from a copy of the library's filled tables, indexed by
// value, rather than through the lookups: a miss is zelname's to report, so
// a build with a diagnostic sink still prints one line for it, and a value
// costs an index instead of a tree search.
template <typename Enum>
Kind kindOf(const char* name, const std::map<Enum, const char* const>& table) {
  std::vector<std::pair<int32_t, const char*>> rows;
  // The map's keys are unique, so no value gets two rows; the text pointers are copied, not the
  // texts, so these must outlive the Kind.
  for (const auto& row : table) rows.emplace_back(static_cast<int32_t>(row.first), row.second);
  return makeKind(name, std::move(rows));
}

}  // namespace

const Row* Kind::search(int32_t value) const {
  // Relies on makeKind() having sorted rows by value; lower_bound stops at the first value not
  // below the one sought, which may be a larger one or the end.
  const auto row = std::lower_bound(rows.begin(), rows.end(), value,
                                    [](const Row& each, int32_t v) { return each.value < v; });
  return row != rows.end() && row->value == value ? &*row : nullptr;
}

// Scans rows in ascending order, so when values share a text, the lowest one is returned.
const Row* Kind::findText(const char* text, size_t size) const {
  for (const Row& row : rows) {
    if (row.length == size && memcmp(row.text, text, size) == 0) return &row;
  }
  return nullptr;
}

Kind makeKind(const char* name, std::vector<std::pair<int32_t, const char*>> rows,
              int64_t maxSpan) {
  std::sort(rows.begin(), rows.end());
  Kind kind;
  kind.name = name;
  kind.json = std::string("{\"kind\": \"") + name + "\"";
  kind.jsonInput = ", " + kind.json + ", \"input\": ";
  for (const auto& row : rows) {
    const size_t length = strlen(row.second);
    const std::string textLine = std::string(row.second, length) + "\n";
    const std::string valueLine = std::to_string(row.first) + "\n";
    // The two sizes come from the lines before padding, so they count only the text or digits and
    // the newline.
    kind.rows.push_back({row.first, row.second, length,
                         ", \"value\": " + std::to_string(row.first) +
                             ", \"text\": " + jsonString(row.second, length) + "}",
                         Output::padded(textLine), Output::padded(valueLine), textLine.size(),
                         valueLine.size()});
  }
  // Subtracted in 64 bits, as the distance between two int32_t values can overflow 32. With the
  // default maxSpan of 65536, values 0 and 65535 are indexed, while 0 and 65536 leave dense empty
  // and find() searches.
  if (!kind.rows.empty() &&
      static_cast<int64_t>(kind.rows.back().value) - kind.rows.front().value < maxSpan) {
    kind.first = kind.rows.front().value;
    // Gaps keep -1: values 3 and 5 give first = 3 and dense = {0, -1, 1}.
    kind.dense.resize(static_cast<size_t>(kind.rows.back().value - kind.first + 1), -1);
    for (size_t i = 0; i < kind.rows.size(); ++i) {
      kind.dense[static_cast<size_t>(kind.rows[i].value - kind.first)] = static_cast<int32_t>(i);
    }
  }
  return kind;
}

std::vector<Kind> loadKinds() {
  // Has to come before the tables are copied below, since later changes to them do not reach the
  // kinds.
  ZelUtils::init();
  std::vector<Kind> kinds;
#define ZELNAME_KIND(name, Enum, lookup, table)    \
  kinds.push_back(kindOf(#name, ZelUtils::table)); \
  kinds.back().enumeration = #Enum;
  ZELUTILS_KINDS(ZELNAME_KIND)
#undef ZELNAME_KIND
  return kinds;
}

std::string kindNames(const std::vector<Kind>& kinds) {
  std::string names;
  for (const Kind& kind : kinds) names += (names.empty() ? "" : " ") + std::string(kind.name);
  return names;
}

const Kind* findKind(const std::vector<Kind>& kinds, std::string_view name, KindNames names) {
  for (const Kind& kind : kinds) {
    if (name == kind.name) return &kind;
    // The null check comes first because comparing a string_view with a null pointer is undefined.
    if (names == KindNames::kKindsAndEnumerations && kind.enumeration != nullptr &&
        name == kind.enumeration) {
      return &kind;
    }
  }
  return nullptr;
}

}  // namespace zelname
