// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "transcription.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <zelutils/ZelUtils.h>

#include "kinds.h"

namespace zelutils_test {

// Lets tests compare the library with a tab-separated file of expected texts, addressing both by
// kind name. Several functions expand the ZELUTILS_KINDS list with their own macro, so names,
// lookups, tables and sizes follow one order. expectedRows parses and checks the file once;
// missValues and expectedSizes derive their answers from it, while lookup, tableRows and
// tableSizes ask the library itself. Bad data or an unlisted kind ends the process with a message
// on stderr, so callers have no error result to check.
const std::vector<std::string>& kindNames() {
#define ZELUTILS_KIND_NAME(name, Enum, lookup, table) #name,
  static const std::vector<std::string> names = {ZELUTILS_KINDS(ZELUTILS_KIND_NAME)};
#undef ZELUTILS_KIND_NAME
  return names;
}

namespace {

[[noreturn]] void unknownKind(const std::string& kind) {
  fprintf(stderr, "unknown kind '%s': src/kinds.h does not list it\n", kind.c_str());
  abort();
}

std::string transcriptionPath() {
#ifdef ZELUTILS_TEST_DATA_DIR
  return ZELUTILS_TEST_DATA_DIR "/display_texts.tsv";
#else
  // Platform test runs install the data file beside the test binary.
  char exe[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length. On
  // failure it stays empty, no slash is found and the path becomes relative to the current
  // directory.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string self = length > 0 ? std::string(exe, static_cast<size_t>(length)) : "";
  const size_t slash = self.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/tests/data/display_texts.tsv";
#endif
}

}  // namespace

const std::vector<TextRow>& expectedRows() {
  // The lambda runs on the first call only, and the reference it leaves stays valid afterwards, so
  // later callers pay nothing for parsing.
  static const std::vector<TextRow> rows = [] {
    std::vector<TextRow> parsed;
    const std::string path = transcriptionPath();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      TextRow row;
      std::string value;
      // The third read has no tab delimiter, so a text may itself contain tabs. A blank line, a
      // missing column or an empty text makes one of the reads fail.
      if (!std::getline(fields, row.kind, '\t') || !std::getline(fields, value, '\t') ||
          !std::getline(fields, row.text)) {
        fprintf(stderr, "malformed transcription line: %s\n", line.c_str());
        abort();
      }
      // strtoll, not stol: the platform builds these tests without exceptions.
      char* end = nullptr;
      // strtoll sets errno on overflow but does not clear it on success, so an older error would
      // otherwise condemn a good number.
      errno = 0;
      const long long number = strtoll(value.c_str(), &end, 10);
      // The character check refuses what strtoll would accept, such as " 5" or "+5". The test of
      // end catches "5-3", where parsing stops at the second sign, and a lone "-".
      if (value.empty() || value.find_first_not_of("-0123456789") != std::string::npos ||
          *end != '\0' || errno != 0 || number < std::numeric_limits<int32_t>::min() ||
          number > std::numeric_limits<int32_t>::max()) {
        fprintf(stderr, "%s: '%s' is not a 32-bit value: %s\n", path.c_str(), value.c_str(),
                line.c_str());
        abort();
      }
      row.value = static_cast<int32_t>(number);
      const std::vector<std::string>& kinds = kindNames();
      if (std::find(kinds.begin(), kinds.end(), row.kind) == kinds.end()) {
        fprintf(stderr, "%s has kind '%s', which src/kinds.h does not list: add its line there\n",
                path.c_str(), row.kind.c_str());
        abort();
      }
      // Kind and value together form the key: two kinds may share a number, but one kind may not
      // list it twice.
      for (const TextRow& earlier : parsed) {
        if (earlier.kind == row.kind && earlier.value == row.value) {
          fprintf(stderr, "%s gives %s %d twice\n", path.c_str(), row.kind.c_str(), row.value);
          abort();
        }
      }
      parsed.push_back(row);
    }
    // A file that cannot be opened raises no error above; the loop just reads nothing and ends up
    // here.
    if (parsed.empty()) {
      fprintf(stderr, "%s is missing or empty\n", path.c_str());
      abort();
    }
    // The total is not written here: README.md states it, and the doc_figures
    // test holds that figure to this file, so a lost row still fails.
    return parsed;
  }();
  return rows;
}

const char* lookup(const std::string& kind, int32_t value) {
// Inside the body, lookup is the macro's parameter, replaced by the member name from the list, so
// this does not call itself. The cast lets numbers without an enumerator through, which the miss
// tests need.
#define ZELUTILS_KIND_LOOKUP(name, Enum, lookup, table) \
  if (kind == #name) return ZelUtils::lookup(static_cast<Enum>(value));
  ZELUTILS_KINDS(ZELUTILS_KIND_LOOKUP)
#undef ZELUTILS_KIND_LOOKUP
  unknownKind(kind);
}

namespace {

// The pairs hold the table's own pointers, not copies of the texts, in the map's ascending key
// order.
template <typename Enum>
std::vector<std::pair<int32_t, const char*>> rowsOf(
    const std::map<Enum, const char* const>& table) {
  std::vector<std::pair<int32_t, const char*>> rows;
  for (const auto& row : table) rows.emplace_back(static_cast<int32_t>(row.first), row.second);
  return rows;
}

}  // namespace

std::vector<std::pair<int32_t, const char*>> tableRows(const std::string& kind) {
#define ZELUTILS_KIND_TABLE(name, Enum, lookup, table) \
  if (kind == #name) return rowsOf(ZelUtils::table);
  ZELUTILS_KINDS(ZELUTILS_KIND_TABLE)
#undef ZELUTILS_KIND_TABLE
  unknownKind(kind);
}

std::vector<int32_t> missValues(const std::string& kind) {
  std::set<int64_t> listed;
  for (const TextRow& row : expectedRows()) {
    if (row.kind == kind) listed.insert(row.value);
  }
  // begin and rbegin are dereferenced below, which needs at least one listed value.
  if (listed.empty()) return {};
  // 64-bit, so that the neighbours of the int32_t extremes do not wrap.
  std::set<int64_t> candidates = {*listed.begin() - 1,
                                  *listed.rbegin() + 1,
                                  0,
                                  -1,
                                  std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max()};
  // Every value of a short gap, the two ends of a long one.
  constexpr int64_t kWholeGap = 16;
  for (auto next = std::next(listed.begin()); next != listed.end(); ++next) {
    const int64_t first = *std::prev(next) + 1, last = *next - 1;
    for (int64_t value = first; value <= last; ++value) {
      // With 3 and 40 listed, the gap runs from 4 to 39: 4 is added, 5 jumps to 39, and the loop
      // ends. A gap of up to 16 values is walked whole, and adjacent values give an empty loop.
      if (last - first >= kWholeGap && value == first + 1) value = last;
      candidates.insert(value);
    }
  }
  std::vector<int32_t> misses;
  for (const int64_t value : candidates) {
    // The fixed candidates may be listed values, and a neighbour may lie outside int32_t: if
    // 2147483647 is listed, 2147483648 is dropped here.
    if (!listed.count(value) && value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max())
      misses.push_back(static_cast<int32_t>(value));
  }
  return misses;
}

std::string missText(const std::string& kind, int32_t value) {
  // The protocol's wording; the enumeration's name is src/kinds.h's, which
  // the compiler ties to the lookup's parameter type.
#define ZELUTILS_KIND_MISS(name, Enum, lookup, table) \
  if (kind == #name) return #Enum "=" + std::to_string(value) + " string value is not known";
  ZELUTILS_KINDS(ZELUTILS_KIND_MISS)
#undef ZELUTILS_KIND_MISS
  unknownKind(kind);
}

std::string tableSizes() {
  std::string sizes;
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
    // The comparison adds 1 for a row of this kind and 0 otherwise.
    for (const TextRow& row : expectedRows()) count += row.kind == kind;
    sizes += (sizes.empty() ? "" : ",") + std::to_string(count);
  }
  return sizes;
}

}  // namespace zelutils_test
