// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Allocation counts and allocation failure during the fill, with the global
// allocator replaced. Each scenario runs in a forked child of an unfilled parent.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zelutils/ZelUtils.h>

#include "test_support.h"

namespace {

std::atomic<long> gNewCalls{0};
// 0: never fail; n: call n (counted in gNewCalls) and later ones fail.
std::atomic<long> gFailAtCall{0};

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
// Every form is defined, so no sanitizer runtime's own set gets linked beside it.
void* operator new(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

namespace {

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  gNewCalls.fetch_add(1, std::memory_order_relaxed);
  void* p = nullptr;
  const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  return posix_memalign(&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t alignment) {
  void* p = allocateAligned(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }

namespace {

using zelutils_test::ChildResult;
using zelutils_test::expectedRows;
using zelutils_test::runInChild;
using FreshProcess = zelutils_test::FreshProcessTest;

// The fill makes exactly one allocation per row; lookups after it make none.
TEST_F(FreshProcess, LookupsAllocateNothingAfterTheFill) {
  const ChildResult child = runInChild([] {
    const long beforeFill = gNewCalls.load();
    ZelUtils::init();
    const long fill = gNewCalls.load() - beforeFill;
    const auto& rows = expectedRows();
    // Every kind's misses, from the transcription: a row added there moves
    // them, and a miss must allocate no more than a hit.
    std::vector<std::pair<std::string, int32_t>> misses;
    for (const std::string& kind : zelutils_test::kindNames()) {
      for (int32_t value : zelutils_test::missValues(kind)) misses.emplace_back(kind, value);
    }
    const long beforeLookups = gNewCalls.load();
    for (const auto& row : rows) zelutils_test::lookup(row.kind, row.value);
    for (const auto& miss : misses) zelutils_test::lookup(miss.first, miss.second);
    ZelUtils::getUint32(nullptr);
    printf("fill %ld lookups %ld\n", fill, gNewCalls.load() - beforeLookups);
    return 0;
  });
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.output, "fill " + std::to_string(expectedRows().size()) + " lookups 0\n");
}

// Running out of memory at any row of the fill ends the process with the
// message and status 1, whether the first row, a middle one or the last fails.
TEST_F(FreshProcess, OutOfMemoryDuringTheFillPrintsAndExits) {
  const long rowCount = static_cast<long>(expectedRows().size());
  for (long failingRow : {1L, rowCount / 2 + 1, rowCount}) {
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
