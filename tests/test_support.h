// Shared helpers for the library's tests.
#ifndef ZELUTILS_TESTS_TEST_SUPPORT_H
#define ZELUTILS_TESTS_TEST_SUPPORT_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelutils_test {

// One row of the independent transcription in tests/data/display_texts.tsv.
struct TextRow {
  std::string kind;  // cmd, msg, state, rat, subtype or ret
  int32_t value;
  std::string text;
};

// The kinds in the order the library fills its tables.
const std::vector<std::string>& kindNames();

// Reads the transcription; aborts the test binary if it is missing or malformed.
const std::vector<TextRow>& expectedRows();

// Calls the lookup of the named kind.
const char* lookup(const std::string& kind, int32_t value);

// Rows the library's table of the named kind holds, in table order.
std::vector<std::pair<int32_t, const char*>> tableRows(const std::string& kind);

// Row counts of the six tables, in fill order, as "28,22,6,5,18,13".
std::string tableSizes();

struct ChildResult {
  int exitStatus = -1;  // exit code, or -1 when the child ended by a signal
  int signal = 0;
  std::string output;  // everything the child wrote to stdout
};

// Runs body in a forked child (a process whose library state is the
// parent's at the fork) and returns body's result as the exit status.
ChildResult runInChild(const std::function<int()>& body, unsigned timeoutSeconds = 60);

// Fixture for scenarios run in forked children: checks that the parent, and
// so every child at its start, has not filled the tables.
class FreshProcessTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace zelutils_test

#endif  // ZELUTILS_TESTS_TEST_SUPPORT_H
