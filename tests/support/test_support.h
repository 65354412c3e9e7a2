// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Shared helpers for the library's tests.
#ifndef ZELUTILS_TESTS_TEST_SUPPORT_H
#define ZELUTILS_TESTS_TEST_SUPPORT_H

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "transcription.h"

namespace zelutils_test {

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
