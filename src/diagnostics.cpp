#include <stdarg.h>
#include <stdio.h>

#include <zelutils/ZelUtils.h>

extern "C" void tzel_format_log_msg(char* dest, int32_t capacity, const char* format, ...) {
  // The capacity test is signed on purpose: a negative capacity is a no-op,
  // not a huge size_t.
  if (dest == nullptr || capacity <= 0) return;
  if (format == nullptr) {
    dest[0] = '\0';
    return;
  }
  va_list args;
  va_start(args, format);
  const int written = vsnprintf(dest, static_cast<size_t>(capacity), format, args);
  va_end(args);
  // On an encoding error vsnprintf may leave partial, unterminated output.
  if (written < 0) dest[0] = '\0';
}
