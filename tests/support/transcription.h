// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The independent transcription of the display texts, and helpers that reach
// the library's lookups and tables by kind name. Free of GoogleTest, so the
// fuzzers use it too.
#ifndef ZELUTILS_TESTS_TRANSCRIPTION_H
#define ZELUTILS_TESTS_TRANSCRIPTION_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace zelutils_test {

// One row of the independent transcription in tests/data/display_texts.tsv.
struct TextRow {
  std::string kind;  // cmd, msg, state, rat, subtype or ret
  int32_t value;
  std::string text;
};

// The kinds in the order the library fills its tables (src/kinds.h).
const std::vector<std::string>& kindNames();

// Reads the transcription; aborts the test binary, naming the file to fix, if
// it is missing or malformed, repeats a value or has a kind src/kinds.h lacks.
const std::vector<TextRow>& expectedRows();

// Values of the named kind that the transcription gives no text: the ones
// just outside its range and in its gaps, 0, -1 and the int32_t extremes.
std::vector<int32_t> missValues(const std::string& kind);

// The diagnostic a miss of the named kind formats: its enumeration's name,
// then "=VALUE string value is not known".
std::string missText(const std::string& kind, int32_t value);

// Calls the lookup of the named kind.
const char* lookup(const std::string& kind, int32_t value);

// Rows the library's table of the named kind holds, in table order.
std::vector<std::pair<int32_t, const char*>> tableRows(const std::string& kind);

// Row counts of the tables, in fill order, as "28,22,6,5,18,13".
std::string tableSizes();

// The same counts taken from the transcription: what a filled library holds.
std::string expectedSizes();

// The counts of unfilled tables: "0,0,0,0,0,0", one per kind.
std::string emptySizes();

}  // namespace zelutils_test

#endif  // ZELUTILS_TESTS_TRANSCRIPTION_H
