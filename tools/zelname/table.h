// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's copy of the library's tables, indexed by value.
#ifndef ZELUTILS_TOOLS_ZELNAME_TABLE_H
#define ZELUTILS_TOOLS_ZELNAME_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelname {

struct Row {
  int32_t value;
  const char* text;
  size_t length;
  std::string json;  // ", \"value\": VALUE, \"text\": TEXT}", TEXT as a JSON string, made once
  // The output lines of a hit, made once: "TEXT\n" for a number, "VALUE\n"
  // for a text, as Output::padded() keeps them.
  std::string textLine, valueLine;
  size_t textLineSize, valueLineSize;
};

struct Kind {
  const char* name;
  // The name the library's diagnostics give the enumeration
  // ("zel_cmd_enum_type"); null for a kind made outside loadKinds().
  const char* enumeration = nullptr;
  std::string json;       // "{\"kind\": \"NAME\"", made once
  std::string jsonInput;  // ", {\"kind\": \"NAME\", \"input\": ", the start of a VALUE's
  std::vector<Row> rows;  // ascending by value
  int64_t first = 0;      // the value of dense[0]
  // The index in rows of each value from `first` on, or -1: indices, not
  // pointers, so a Kind stays valid wherever it is moved or copied. Empty
  // when the values lie too far apart, and then find() searches rows.
  std::vector<int32_t> dense;

  const Row* find(int32_t value) const {
    if (dense.empty()) return search(value);
    const int64_t index = static_cast<int64_t>(value) - first;
    if (index < 0 || index >= static_cast<int64_t>(dense.size())) return nullptr;
    const int32_t row = dense[static_cast<size_t>(index)];
    return row < 0 ? nullptr : &rows[static_cast<size_t>(row)];
  }
  // The binary search of rows, for values too far apart to index.
  const Row* search(int32_t value) const;
  const Row* findText(const char* text, size_t size) const;
};

// A kind from its rows, in any order of values; indexed when the values
// span fewer than maxSpan.
Kind makeKind(const char* name, std::vector<std::pair<int32_t, const char*>> rows,
              int64_t maxSpan = int64_t{1} << 16);

// The library's six kinds, as src/kinds.h lists them.
std::vector<Kind> loadKinds();

// "cmd msg ...", for the help and the usage errors.
std::string kindNames(const std::vector<Kind>& kinds);

// Which names find a kind: its KIND only (a KIND operand, KEY=KIND), or its
// enumeration's name too (a KEY of --annotate).
enum class KindNames { kKinds, kKindsAndEnumerations };

// The one lookup of a kind by name: the whole name, exactly, or null.
const Kind* findKind(const std::vector<Kind>& kinds, std::string_view name,
                     KindNames names = KindNames::kKinds);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_TABLE_H
