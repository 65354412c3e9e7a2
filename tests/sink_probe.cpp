// Makes exactly one lookup miss and one null read, between a hit and a valid
// read that must stay silent; sink_test.cmake checks what reached the sink.
// Prints nothing itself; the exit status says whether every result was right.
#include <errno.h>

#include <zelutils/ZelUtils.h>

int main() {
  int wrong = 0;
  const uint8_t field[] = {0x34, 0x12};
  if (ZelUtils::getUint16(field) != 0x1234) wrong |= 1;
  errno = 1234;
  if (ZelUtils::getZelMsgStr(static_cast<zel_msg_enum_type>(0)) != ZelUtils::EMPTY_STRING) wrong |= 2;
  if (ZelUtils::getUint16(nullptr) != 0) wrong |= 4;
  if (errno != 1234) wrong |= 8;
  const char* const hit = ZelUtils::getZelMsgStr(ZEL_REQUEST_BRING_RAT_UP_MSG);
  if (hit == nullptr || hit[0] != 'Z') wrong |= 16;
  return wrong;
}
