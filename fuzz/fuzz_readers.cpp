// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Any bytes, every offset: the readers agree with a byte-by-byte sum.
#include <stdint.h>
#include <string.h>

#include <memory>

#include <zelutils/ZelUtils.h>

#include "fuzz_check.h"

namespace {

uint64_t littleEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  uint64_t weight = 1;
  for (size_t i = 0; i < count; ++i, weight *= 256) value += bytes[i] * weight;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so a read past the field is an AddressSanitizer report.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  if (size > 0) memcpy(buffer.get(), data, size);
  for (size_t offset = 0; offset < size; ++offset) {
    const uint8_t* field = buffer.get() + offset;
    if (size - offset >= 4) FUZZ_CHECK(ZelUtils::getUint32(field) == littleEndian(field, 4));
    if (size - offset >= 2) FUZZ_CHECK(ZelUtils::getUint16(field) == littleEndian(field, 2));
  }
  FUZZ_CHECK(ZelUtils::getUint32(nullptr) == 0);
  FUZZ_CHECK(ZelUtils::getUint16(nullptr) == 0);
  return 0;
}
