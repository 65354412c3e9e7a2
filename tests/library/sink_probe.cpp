// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Makes exactly one lookup miss and one null read, between a hit and a valid
// read that must stay silent; sink_test.cmake checks what reached the sink.
// With --threads, 8 threads make 50 misses each at once instead.
// Prints nothing itself; the exit status is a bit mask of what went wrong.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <zelutils/ZelUtils.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SINK_PROBE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SINK_PROBE_SANITIZED 1
#endif

namespace {
[[maybe_unused]] bool gCounting = false;
[[maybe_unused]] int gAllocations = 0;
}  // namespace

// On glibc the executable's malloc family replaces the C library's for the
// whole process, so every allocation the diagnostics make is counted;
// sanitizers bring their own allocator instead.
#if defined(__GLIBC__) && !defined(SINK_PROBE_SANITIZED)
#define SINK_PROBE_COUNTS_ALLOCATIONS 1
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);

void* malloc(size_t size) noexcept {
  if (gCounting) ++gAllocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  if (gCounting) ++gAllocations;
  return __libc_calloc(count, size);
}
void* realloc(void* old, size_t size) noexcept {
  if (gCounting) ++gAllocations;
  return __libc_realloc(old, size);
}
}
#endif

int concurrentMisses() {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int& threadWrong : wrong) {
    threads.emplace_back([&threadWrong] {
      for (int i = 0; i < 50; ++i) {
        if (ZelUtils::getZelCmdStr(static_cast<zel_cmd_enum_type>(-1)) != ZelUtils::EMPTY_STRING) {
          threadWrong = 64;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int threadWrong : wrong) {
    if (threadWrong != 0) return threadWrong;
  }
  return 0;
}

// A sink whose write fails (stderr on /dev/full) must still leave errno as
// the caller had it.
int missIntoFullStderr() {
  const int full = open("/dev/full", O_WRONLY);
  if (full < 0 || dup2(full, STDERR_FILENO) < 0) return 0;  // no /dev/full here
  errno = 1234;
  ZelUtils::getZelMsgStr(static_cast<zel_msg_enum_type>(0));
  ZelUtils::getUint32(nullptr);
  return errno == 1234 ? 0 : 8;
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--threads") == 0) return concurrentMisses();
  if (argc > 1 && strcmp(argv[1], "--full-stderr") == 0) return missIntoFullStderr();
  int wrong = 0;
  const uint8_t field[] = {0x34, 0x12};
  if (ZelUtils::getUint16(field) != 0x1234) wrong |= 1;
  ZelUtils::init();  // the fill allocates; the diagnostics must not

  errno = 1234;
  gCounting = true;
  if (ZelUtils::getZelMsgStr(static_cast<zel_msg_enum_type>(0)) != ZelUtils::EMPTY_STRING)
    wrong |= 2;
  if (ZelUtils::getUint16(nullptr) != 0) wrong |= 4;
  gCounting = false;
  if (errno != 1234) wrong |= 8;

  const char* const hit = ZelUtils::getZelMsgStr(ZEL_REQUEST_BRING_RAT_UP_MSG);
  if (hit == nullptr || hit[0] != 'Z') wrong |= 16;
#if defined(SINK_PROBE_COUNTS_ALLOCATIONS) && !defined(SINK_PROBE_LIBLOG)
  // Debian's liblog sets itself up with a few allocations on its first message.
  if (gAllocations != 0) wrong |= 32;
#endif
  return wrong;
}
