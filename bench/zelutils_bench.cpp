// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Lookups, readers and the formatter, each beside the bare operation it is
// meant to cost no more than. bench/ratios.py turns a run into ratios.
#include <stdio.h>

#include <map>

#include <benchmark/benchmark.h>
#include <zelutils/ZelUtils.h>

namespace {

// Every command value in turn, so no single key path is all the predictor sees.
constexpr int kHitKeys = 28;

std::map<int32_t, const char*> copyOfCommandTable() {
  ZelUtils::init();
  std::map<int32_t, const char*> copy;
  for (const auto& row : ZelUtils::cmd) copy.emplace(row.first, row.second);
  return copy;
}

const std::map<int32_t, const char*>& bareTable() {
  static const std::map<int32_t, const char*> table = copyOfCommandTable();
  return table;
}

__attribute__((noinline)) const char* bareFind(const std::map<int32_t, const char*>& table,
                                               int32_t key) {
  const auto row = table.find(key);
  return row == table.end() ? "" : row->second;
}

// Filled at run time so the compiler cannot fold the baseline's loads away.
const char* kTextsByIndex[kHitKeys];

void fillTextsByIndex() {
  for (const auto& row : bareTable()) kTextsByIndex[row.first - 1] = row.second;
}

__attribute__((noinline)) const char* boundsCheckedIndex(int32_t key) {
  if (key < 1 || key > kHitKeys) return "";
  return kTextsByIndex[key - 1];
}

__attribute__((noinline)) void bareSnprintf(char* buffer, int32_t key) {
  snprintf(buffer, 512, "zel_cmd_enum_type=%d string value is not known", key);
}

void BM_BaselineMapFind(benchmark::State& state) {
  const auto& table = bareTable();
  int32_t key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bareFind(table, key % kHitKeys + 1));
    ++key;
  }
}
BENCHMARK(BM_BaselineMapFind);

void BM_BaselineArrayIndex(benchmark::State& state) {
  fillTextsByIndex();
  int32_t key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(boundsCheckedIndex(key % kHitKeys + 1));
    ++key;
  }
}
BENCHMARK(BM_BaselineArrayIndex);

void BM_BaselineSnprintf(benchmark::State& state) {
  char buffer[512];
  int32_t key = 0;
  for (auto _ : state) {
    bareSnprintf(buffer, key % kHitKeys + 29);
    benchmark::DoNotOptimize(buffer);
    ++key;
  }
}
BENCHMARK(BM_BaselineSnprintf);

// Keys firstKey .. firstKey + 27: command values 1 to 28 hit, 29 and up miss.
void BM_Lookup(benchmark::State& state, int32_t firstKey) {
  ZelUtils::init();
  int32_t key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ZelUtils::getZelCmdStr(static_cast<zel_cmd_enum_type>(key % kHitKeys + firstKey)));
    ++key;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Lookup, hit, 1);
BENCHMARK_CAPTURE(BM_Lookup, hit, 1)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(BM_Lookup, miss, kHitKeys + 1);

// Both readers at an odd address, from a buffer the compiler cannot see through.
template <typename Reader>
void BM_ReadAtOddAddress(benchmark::State& state, Reader read) {
  alignas(8) uint8_t buffer[16] = {0, 0x11, 0x22, 0x33, 0x44};
  const uint8_t* odd = buffer + 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(odd);
    benchmark::DoNotOptimize(read(odd));
  }
}
BENCHMARK_CAPTURE(BM_ReadAtOddAddress, getUint32, &ZelUtils::getUint32);
BENCHMARK_CAPTURE(BM_ReadAtOddAddress, getUint16, &ZelUtils::getUint16);

void BM_Formatter(benchmark::State& state) {
  char buffer[512];
  int32_t key = 0;
  for (auto _ : state) {
    tzel_format_log_msg(buffer, sizeof buffer, "zel_cmd_enum_type=%d string value is not known",
                        key % kHitKeys + 29);
    benchmark::DoNotOptimize(buffer);
    ++key;
  }
}
BENCHMARK(BM_Formatter);

}  // namespace

BENCHMARK_MAIN();
