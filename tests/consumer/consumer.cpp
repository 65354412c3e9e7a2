/*
 * Exits 0 only if a two-byte message code decodes and formats to the expected text.
 */
#include <stdio.h>
#include <string.h>

#include <zelutils/ZelUtils.h>

int main() {
  // Low byte first, so this reads as 6.
  const uint8_t frame[] = {0x06, 0x00};
  const auto type = static_cast<zel_msg_enum_type>(ZelUtils::getUint16(frame));
  char line[64];
  tzel_format_log_msg(line, sizeof line, "msg %s", ZelUtils::getZelMsgStr(type));
  puts(line);
  return strcmp(line, "msg ZEL_REQUEST_BRING_RAT_UP_MSG") == 0 ? 0 : 1;
}
