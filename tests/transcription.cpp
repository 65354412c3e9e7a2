// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "transcription.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <zelutils/ZelUtils.h>

#include "kinds.h"

namespace zelutils_test {

// Reads a tab-separated file of expected texts and reaches the library's lookups and tables by
// kind name, so that tests can compare the two. The functions that touch the library expand the
// ZELUTILS_KINDS list, which also fixes the order of names and sizes. tableSizes, emptySizes and
// expectedSizes build strings of one format, so a test can compare them directly.
const std::vector<std::string>& kindNames() {
#define ZELUTILS_KIND_NAME(name, Enum, lookup, table) #name,
  static const std::vector<std::string> names = {ZELUTILS_KINDS(ZELUTILS_KIND_NAME)};
#undef ZELUTILS_KIND_NAME
  return names;
}

namespace {

std::string transcriptionPath() {
#ifdef ZELUTILS_TEST_DATA_DIR
  return ZELUTILS_TEST_DATA_DIR "/display_texts.tsv";
#else
  // Platform test runs install the data file beside the test binary.
  char exe[PATH_MAX];
  // The returned length delimits the path because readlink adds no NUL; a failure leads to "." as
  // the directory.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string self = length > 0 ? std::string(exe, static_cast<size_t>(length)) : "";
  const size_t slash = self.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/tests/data/display_texts.tsv";
#endif
}

}  // namespace

const std::vector<TextRow>& expectedRows() {
  // Parsing happens once, on the first call, and later calls return the same vector.
  static const std::vector<TextRow> rows = [] {
    std::vector<TextRow> parsed;
    const std::string path = transcriptionPath();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      TextRow row;
      std::string value;
      // Only the first two reads stop at a tab, so the text keeps any tabs of its own; an empty
      // text counts as malformed.
      if (!std::getline(fields, row.kind, '\t') || !std::getline(fields, value, '\t') ||
          !std::getline(fields, row.text)) {
        fprintf(stderr, "malformed transcription line: %s\n", line.c_str());
        abort();
      }
      row.value = static_cast<int32_t>(std::stol(value));
      parsed.push_back(row);
    }
    // The total the protocol's definition gives: a row lost or added in the
    // transcription fails here rather than shifting what the tests compare.
    if (parsed.size() != 92) {
      fprintf(stderr, "%s has %zu rows, expected 92\n", path.c_str(), parsed.size());
      abort();
    }
    return parsed;
  }();
  return rows;
}

const char* lookup(const std::string& kind, int32_t value) {
// The list supplies the member name for the parameter lookup, so the expansion calls ZelUtils and
// not this function.
#define ZELUTILS_KIND_LOOKUP(name, Enum, lookup, table) \
  if (kind == #name) return ZelUtils::lookup(static_cast<Enum>(value));
  ZELUTILS_KINDS(ZELUTILS_KIND_LOOKUP)
#undef ZELUTILS_KIND_LOOKUP
  fprintf(stderr, "unknown kind %s\n", kind.c_str());
  abort();
}

namespace {

template <typename Enum>
std::vector<std::pair<int32_t, const char*>> rowsOf(
    const std::map<Enum, const char* const>& table) {
  std::vector<std::pair<int32_t, const char*>> rows;
  // Only the pointers are copied; the texts stay the library's.
  for (const auto& row : table) rows.emplace_back(static_cast<int32_t>(row.first), row.second);
  return rows;
}

}  // namespace

std::vector<std::pair<int32_t, const char*>> tableRows(const std::string& kind) {
#define ZELUTILS_KIND_TABLE(name, Enum, lookup, table) \
  if (kind == #name) return rowsOf(ZelUtils::table);
  ZELUTILS_KINDS(ZELUTILS_KIND_TABLE)
#undef ZELUTILS_KIND_TABLE
  fprintf(stderr, "unknown kind %s\n", kind.c_str());
  abort();
}

std::string tableSizes() {
  std::string sizes;
// The comma goes before each count but the first, which the still empty string marks.
#define ZELUTILS_KIND_SIZE(name, Enum, lookup, table) \
  sizes += (sizes.empty() ? "" : ",") + std::to_string(ZelUtils::table.size());
  ZELUTILS_KINDS(ZELUTILS_KIND_SIZE)
#undef ZELUTILS_KIND_SIZE
  return sizes;
}

std::string emptySizes() {
  std::string sizes;
  for (size_t i = 0; i < kindNames().size(); ++i) sizes += i == 0 ? "0" : ",0";
  return sizes;
}

std::string expectedSizes() {
  std::string sizes;
  for (const std::string& kind : kindNames()) {
    size_t count = 0;
    // A match counts as 1, so a kind without rows yields "0" and keeps its place in the list.
    for (const TextRow& row : expectedRows()) count += row.kind == kind;
    sizes += (sizes.empty() ? "" : ",") + std::to_string(count);
  }
  return sizes;
}

}  // namespace zelutils_test
