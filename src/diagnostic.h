// Internal: the library's own diagnostics are formatted into a stack buffer of
// this size through tzel_format_log_msg and then dropped.
#ifndef ZELUTILS_SRC_DIAGNOSTIC_H
#define ZELUTILS_SRC_DIAGNOSTIC_H

#include <stdint.h>

namespace zelutils {

constexpr int32_t kDiagnosticCapacity = 512;

}  // namespace zelutils

#endif  // ZELUTILS_SRC_DIAGNOSTIC_H
