// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Any capacity from -2 to 600 and fuzzed arguments under fixed formats: the
// output is snprintf's, cut to the capacity, in a buffer of exactly that size.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <zelutils/ZelUtils.h>

#include "fuzz_check.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

template <typename... Args>
void checkFormat(int32_t capacity, const char* format, Args... args) {
  tzel_format_log_msg(nullptr, capacity, format, args...);  // never written through
  const int length = snprintf(nullptr, 0, format, args...);
  FUZZ_CHECK(length >= 0);
  std::vector<char> reference(static_cast<size_t>(length) + 1);
  snprintf(reference.data(), reference.size(), format, args...);

  if (capacity <= 0) {
    unsigned char guard[16];
    memset(guard, kUntouched, sizeof guard);
    tzel_format_log_msg(reinterpret_cast<char*>(guard), capacity, format, args...);
    for (unsigned char byte : guard) FUZZ_CHECK(byte == kUntouched);
    return;
  }
  std::unique_ptr<char[]> dest(new char[static_cast<size_t>(capacity)]);
  memset(dest.get(), kUntouched, static_cast<size_t>(capacity));
  tzel_format_log_msg(dest.get(), capacity, format, args...);
  const size_t kept = std::min(static_cast<size_t>(length), static_cast<size_t>(capacity) - 1);
  FUZZ_CHECK(memcmp(dest.get(), reference.data(), kept) == 0);
  FUZZ_CHECK(dest[kept] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const int32_t capacity = static_cast<int32_t>((data[0] | data[1] << 8) % 603) - 2;
  const unsigned choice = data[2] % 5;
  int32_t number;
  memcpy(&number, data + 3, sizeof number);
  // The rest is the %s argument; an embedded NUL ends it early, as in C.
  const std::string text(reinterpret_cast<const char*>(data + 7), size - 7);
  const char* s = text.c_str();
  switch (choice) {
    case 0:
      checkFormat(capacity, "%s", s);
      break;
    case 1:
      checkFormat(capacity, "%d", number);
      break;
    case 2:
      checkFormat(capacity, "zel_cmd_enum_type=%d string value is not known", number);
      break;
    case 3:
      checkFormat(capacity, "%s=%d [%s]", s, number, s);
      break;
    default:
      // Surplus arguments are ignored by printf; passing one keeps the call checked.
      checkFormat(capacity, "Invalid input passed NULL", 0);
      break;
  }
  return 0;
}
