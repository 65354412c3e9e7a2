// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Any kind, any 32-bit value: the transcribed text, or exactly EMPTY_STRING.
#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>

#include <zelutils/ZelUtils.h>

#include "fuzz_check.h"
#include "transcription.h"

namespace {

// Built once, on the first call, and kept for later inputs. If two rows share a kind and value,
// the later row's text replaces the earlier one.
std::map<std::pair<std::string, int32_t>, std::string>& expectedTexts() {
  static std::map<std::pair<std::string, int32_t>, std::string> texts = [] {
    std::map<std::pair<std::string, int32_t>, std::string> byKey;
    for (const auto& row : zelutils_test::expectedRows()) byKey[{row.kind, row.value}] = row.text;
    return byKey;
  }();
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One byte picks the kind and the next four give the value; bytes after the fifth are ignored.
  if (size < 5) return 0;
  const std::string& kind = zelutils_test::kindNames()[data[0] % zelutils_test::kindNames().size()];
  uint32_t bits;
  // Copied because data + 1 need not be aligned for a 32-bit load.
  memcpy(&bits, data + 1, sizeof bits);
  const int32_t value = static_cast<int32_t>(bits);

  const char* text = zelutils_test::lookup(kind, value);
  FUZZ_CHECK(text != nullptr);
  const auto expected = expectedTexts().find({kind, value});
  if (expected == expectedTexts().end()) {
    // Compares pointers, not characters: a miss must return EMPTY_STRING itself, so an empty
    // string at another address fails here.
    FUZZ_CHECK(text == ZelUtils::EMPTY_STRING);
    FUZZ_CHECK(text[0] == '\0');
  } else {
    FUZZ_CHECK(text != ZelUtils::EMPTY_STRING);
    FUZZ_CHECK(expected->second == text);
  }
  return 0;
}
