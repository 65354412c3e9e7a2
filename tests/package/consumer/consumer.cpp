// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// A component built against an installed or platform-built libzelutils: a few
// lookups, both readers and the formatter, each checked; prints one line.
#include <stdio.h>
#include <string.h>

#include <zelutils/ZelUtils.h>

// Asked for a language mode, the build must have compiled this in it: a
// package target that raises its consumers' standard does so silently.
#ifdef ZELUTILS_CONSUMER_CPLUSPLUS
static_assert(__cplusplus == ZELUTILS_CONSUMER_CPLUSPLUS,
              "not compiled in the C++ standard the consumer asked for");
#endif

static int failures = 0;

static void expectText(const char* got, const char* want) {
  if (strcmp(got, want) != 0) {
    printf("got \"%s\", want \"%s\"\n", got, want);
    ++failures;
  }
}

int main() {
  expectText(ZelUtils::getZelCmdStr(ZEL_REQUEST_VENDOR_CMD), "ZEL_REQUEST_VENDOR_CMD");
  expectText(ZelUtils::getZelNwStateStr(ZEL_NW_STATE_UNKNOWN_OR_INVALID), "unknown or invalid");
  expectText(ZelUtils::getZelRatSubTypeStr(ZEL_RAT_SUBTYPE_1XRTT), "subtype_1xRTT");
  expectText(ZelUtils::getZelRetTypeStr(ZEL_RET_ERR_READING_FILE_STAT),
             "ZEL_RET_ERR_READING_FILE_STAT");
  if (ZelUtils::getZelRatStr(static_cast<zel_rat_type>(99)) != ZelUtils::EMPTY_STRING) {
    puts("a value without a text did not give EMPTY_STRING");
    ++failures;
  }

  // A frame with its 16-bit type at an odd offset, followed by a 32-bit length.
  const uint8_t frame[] = {0xFF, 0x06, 0x00, 0x78, 0x56, 0x34, 0x12};
  const auto type = static_cast<zel_msg_enum_type>(ZelUtils::getUint16(frame + 1));
  if (ZelUtils::getUint32(frame + 3) != 0x12345678u) {
    puts("getUint32 misread the frame");
    ++failures;
  }

  char line[40];
  tzel_format_log_msg(line, sizeof line, "msg %s", ZelUtils::getZelMsgStr(type));
  expectText(line, "msg ZEL_REQUEST_BRING_RAT_UP_MSG");
  char tiny[5];
  tzel_format_log_msg(tiny, sizeof tiny, "%d", 123456);
  expectText(tiny, "1234");

  if (failures == 0) puts(line);
  return failures == 0 ? 0 : 1;
}
