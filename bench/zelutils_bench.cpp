// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Lookups, readers and the formatter, each beside the bare operation it is
// meant to cost no more than. bench/ratios.py turns a run into ratios.
#include <stdio.h>

#include <map>
#include <vector>

#include <benchmark/benchmark.h>
#include <zelutils/ZelUtils.h>

namespace {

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

// Every command value in turn, so no single key path is all the predictor
// sees, and as many values past the last one for the misses: both taken from
// the table, so that a new row neither changes the mix nor turns a miss into
// a hit.
struct Keys {
  std::vector<int32_t> hits;
  std::vector<int32_t> misses;
};

const Keys& keys() {
  static const Keys keys = [] {
    Keys made;
    for (const auto& row : bareTable()) made.hits.push_back(row.first);
    for (size_t i = 1; i <= made.hits.size(); ++i)
      made.misses.push_back(made.hits.back() + static_cast<int32_t>(i));
    return made;
  }();
  return keys;
}

// The next key of a list, wrapping by a compare rather than a division, so
// that the loop costs the subject and its baseline alike and little.
class KeyCycle {
 public:
  explicit KeyCycle(const std::vector<int32_t>& keys) : keys_(keys) {}
  int32_t next() {
    const int32_t key = keys_[index_];
    if (++index_ == keys_.size()) index_ = 0;
    return key;
  }

 private:
  const std::vector<int32_t>& keys_;
  size_t index_ = 0;
};

__attribute__((noinline)) const char* bareFind(const std::map<int32_t, const char*>& table,
                                               int32_t key) {
  const auto row = table.find(key);
  return row == table.end() ? "" : row->second;
}

// Filled at run time so the compiler cannot fold the baseline's loads away:
// the texts by value from the first command value to the last.
std::vector<const char*> gTextsByIndex;

void fillTextsByIndex() {
  const auto& table = bareTable();
  gTextsByIndex.assign(static_cast<size_t>(table.rbegin()->first - table.begin()->first + 1), "");
  for (const auto& row : table)
    gTextsByIndex[static_cast<size_t>(row.first - table.begin()->first)] = row.second;
}

__attribute__((noinline)) const char* boundsCheckedIndex(int32_t key) {
  const int32_t first = keys().hits.front();
  if (key < first || key - first >= static_cast<int32_t>(gTextsByIndex.size())) return "";
  return gTextsByIndex[static_cast<size_t>(key - first)];
}

__attribute__((noinline)) void bareSnprintf(char* buffer, int32_t key) {
  snprintf(buffer, 512, "zel_cmd_enum_type=%d string value is not known", key);
}

void BM_BaselineMapFind(benchmark::State& state) {
  const auto& table = bareTable();
  KeyCycle key(keys().hits);
  for (auto _ : state) benchmark::DoNotOptimize(bareFind(table, key.next()));
}
BENCHMARK(BM_BaselineMapFind);

void BM_BaselineArrayIndex(benchmark::State& state) {
  fillTextsByIndex();
  KeyCycle key(keys().hits);
  for (auto _ : state) benchmark::DoNotOptimize(boundsCheckedIndex(key.next()));
}
BENCHMARK(BM_BaselineArrayIndex);

void BM_BaselineSnprintf(benchmark::State& state) {
  char buffer[512];
  KeyCycle key(keys().misses);
  for (auto _ : state) {
    bareSnprintf(buffer, key.next());
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_BaselineSnprintf);

// Every command value in turn, or as many values past the last one.
void BM_Lookup(benchmark::State& state, bool hit) {
  ZelUtils::init();
  KeyCycle key(hit ? keys().hits : keys().misses);
  for (auto _ : state)
    benchmark::DoNotOptimize(ZelUtils::getZelCmdStr(static_cast<zel_cmd_enum_type>(key.next())));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Lookup, hit, true);
BENCHMARK_CAPTURE(BM_Lookup, hit, true)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(BM_Lookup, miss, false);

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
  KeyCycle key(keys().misses);
  for (auto _ : state) {
    tzel_format_log_msg(buffer, sizeof buffer, "zel_cmd_enum_type=%d string value is not known",
                        key.next());
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Formatter);

}  // namespace

BENCHMARK_MAIN();
