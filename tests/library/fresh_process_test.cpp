// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Scenarios that need a process whose tables are still unfilled. The parent
// never looks anything up; each scenario runs in a forked child.
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zelutils/ZelUtils.h>

#include "test_support.h"

namespace {

using zelutils_test::ChildResult;
using zelutils_test::emptySizes;
using zelutils_test::expectedRows;
using zelutils_test::expectedSizes;
using zelutils_test::runInChild;
using zelutils_test::tableSizes;
using FreshProcess = zelutils_test::FreshProcessTest;

std::string snapshot() {
  std::string all;
  for (const std::string& kind : zelutils_test::kindNames()) {
    for (const auto& row : zelutils_test::tableRows(kind)) {
      all += kind + " " + std::to_string(row.first) + " " + row.second + "\n";
    }
  }
  return all;
}

TEST_F(FreshProcess, FirstLookupOfOneKindFillsAllTablesAndSecondInitChangesNothing) {
  const ChildResult child = runInChild([] {
    printf("before: %d %s\n", ZelUtils::isInitNeeded, tableSizes().c_str());
    printf("lookup: %s\n", ZelUtils::getZelRatStr(ZEL_RAT_WWAN));
    printf("after: %d %s\n", ZelUtils::isInitNeeded, tableSizes().c_str());
    const std::string filled = snapshot();
    ZelUtils::init();
    printf("again: %d %s %s\n", ZelUtils::isInitNeeded, tableSizes().c_str(),
           snapshot() == filled ? "same rows" : "rows changed");
    return 0;
  });
  EXPECT_EQ(child.exitStatus, 0);
  const std::string filled = expectedSizes();
  EXPECT_EQ(child.output, "before: 1 " + emptySizes() +
                              "\n"
                              "lookup: rat_wwan\n"
                              "after: 0 " +
                              filled +
                              "\n"
                              "again: 0 " +
                              filled + " same rows\n");
}

TEST_F(FreshProcess, ExplicitInitFillsTheTables) {
  const ChildResult child = runInChild([] {
    ZelUtils::init();
    printf("%d %s %s\n", ZelUtils::isInitNeeded, tableSizes().c_str(),
           ZelUtils::getZelRetTypeStr(ZEL_RET_OK));
    return 0;
  });
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.output, "0 " + expectedSizes() + " ZEL_RET_OK\n");
}

// Threads released at once make the process's first lookups, on every
// kind; each then checks every text.
int concurrentFirstLookups() {
  constexpr int kThreads = 32;
  const auto& rows = expectedRows();
  std::atomic<int> waiting{kThreads};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      // Start at a different row in each thread so all kinds race.
      for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[(i + static_cast<size_t>(t) * 17) % rows.size()];
        if (row.text != zelutils_test::lookup(row.kind, row.value)) wrong.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  if (tableSizes() != expectedSizes()) return 3;
  return wrong.load() == 0 ? 0 : 4;
}

TEST_F(FreshProcess, ConcurrentFirstLookupsAllGetTheRightTexts) {
  constexpr int kProcesses = 30;
  for (int i = 0; i < kProcesses; ++i) {
    SCOPED_TRACE("process " + std::to_string(i));
    const ChildResult child = runInChild(concurrentFirstLookups);
    ASSERT_EQ(child.signal, 0) << "child ended by a signal (a crash, or SIGALRM on a hang)";
    ASSERT_EQ(child.exitStatus, 0) << "3: wrong table sizes, 4: a wrong text";
  }
}

// Each table's rows, sorted by value as a std::map keeps them, as the
// transcription gives them.
std::string expectedSnapshot() {
  std::string all;
  for (const std::string& kind : zelutils_test::kindNames()) {
    std::vector<std::pair<int32_t, std::string>> rows;
    for (const auto& row : expectedRows()) {
      if (row.kind == kind) rows.emplace_back(row.value, row.text);
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& row : rows) {
      all += kind + " " + std::to_string(row.first) + " " + row.second + "\n";
    }
  }
  return all;
}

// Threads released at once all call init() as the process's first use of the
// library. An init() that fills the tables itself rather than through the
// one-time guard inserts into the same std::map from every thread at once,
// which loses rows, duplicates them or breaks the tree; here that shows as
// wrong sizes, wrong rows, a crash or (under ThreadSanitizer) a race report.
int concurrentInits() {
  constexpr int kThreads = 32;
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      ZelUtils::init();
    });
  }
  for (auto& thread : threads) thread.join();
  if (ZelUtils::isInitNeeded) return 2;
  if (tableSizes() != expectedSizes()) return 3;
  return snapshot() == expectedSnapshot() ? 0 : 4;
}

TEST_F(FreshProcess, ConcurrentInitsFillEveryTableWithExactlyItsRows) {
  constexpr int kProcesses = 30;
  for (int i = 0; i < kProcesses; ++i) {
    SCOPED_TRACE("process " + std::to_string(i));
    const ChildResult child = runInChild(concurrentInits);
    ASSERT_EQ(child.signal, 0) << "child ended by a signal (a crash, or SIGALRM on a hang)";
    ASSERT_EQ(child.exitStatus, 0)
        << "2: still marked unfilled, 3: wrong table sizes, 4: wrong rows, 66: a data race";
  }
}

}  // namespace
