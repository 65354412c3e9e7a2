// Scenarios that need a process whose tables are still unfilled. The parent
// never looks anything up; each scenario runs in a forked child.
#include <stdlib.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zelutils/ZelUtils.h>

#include "test_support.h"

namespace {

std::atomic<long> gNewCalls{0};
std::atomic<long> gFailAtCall{0};  // 0: never fail; n: the n-th call from now throws

void* allocate(std::size_t size) {
  const long call = gNewCalls.fetch_add(1, std::memory_order_relaxed) + 1;
  const long failAt = gFailAtCall.load(std::memory_order_relaxed);
  if (failAt != 0 && call >= failAt) return nullptr;
  return malloc(size == 0 ? 1 : size);
}

}  // namespace

// g++ pairs the library's inlined news with these deletes and misreads the
// replacement as a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Replaces the global allocator for the whole process, the library included.
void* operator new(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }

namespace {

using zelutils_test::ChildResult;
using zelutils_test::expectedRows;
using zelutils_test::runInChild;
using zelutils_test::tableSizes;

class FreshProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // The children inherit this state, so this is what they start from.
    ASSERT_TRUE(ZelUtils::isInitNeeded);
    ASSERT_EQ(tableSizes(), "0,0,0,0,0,0");
    expectedRows();  // read the transcription before forking
  }
};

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
  EXPECT_EQ(child.output,
            "before: 1 0,0,0,0,0,0\n"
            "lookup: rat_wwan\n"
            "after: 0 28,22,6,5,18,13\n"
            "again: 0 28,22,6,5,18,13 same rows\n");
}

TEST_F(FreshProcess, ExplicitInitFillsTheTables) {
  const ChildResult child = runInChild([] {
    ZelUtils::init();
    printf("%d %s %s\n", ZelUtils::isInitNeeded, tableSizes().c_str(),
           ZelUtils::getZelRetTypeStr(ZEL_RET_OK));
    return 0;
  });
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.output, "0 28,22,6,5,18,13 ZEL_RET_OK\n");
}

// Threads released at once make the process's first lookups, on all six
// kinds; each then checks every text.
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
  if (tableSizes() != "28,22,6,5,18,13") return 3;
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

// The fill makes exactly one allocation per row; lookups after it make none.
TEST_F(FreshProcess, LookupsAllocateNothingAfterTheFill) {
  const ChildResult child = runInChild([] {
    const long beforeFill = gNewCalls.load();
    ZelUtils::init();
    const long fill = gNewCalls.load() - beforeFill;
    const auto& rows = expectedRows();
    const long beforeLookups = gNewCalls.load();
    for (const auto& row : rows) zelutils_test::lookup(row.kind, row.value);
    for (int32_t value : {0, 29, -1, 1000000}) ZelUtils::getZelCmdStr(static_cast<zel_cmd_enum_type>(value));
    ZelUtils::getUint32(nullptr);
    printf("fill %ld lookups %ld\n", fill, gNewCalls.load() - beforeLookups);
    return 0;
  });
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.output, "fill 92 lookups 0\n");
}

// Running out of memory at any row of the fill ends the process with the
// message and status 1, whether the first row, a middle one or the last fails.
TEST_F(FreshProcess, OutOfMemoryDuringTheFillPrintsAndExits) {
  for (long failingRow : {1L, 47L, 92L}) {
    SCOPED_TRACE("allocation " + std::to_string(failingRow));
    const ChildResult child = runInChild([failingRow] {
      gNewCalls.store(0);
      gFailAtCall.store(failingRow);
      ZelUtils::getZelMsgStr(ZEL_REQUEST_BRING_RAT_UP_MSG);
      gFailAtCall.store(0);
      printf("survived\n");
      return 0;
    });
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.exitStatus, 1);
    EXPECT_EQ(child.output, "out of memory\n\n");
  }
}

}  // namespace
