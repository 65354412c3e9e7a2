// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// What the suite's compiler made of this file, built with the suite's own
// flags: the compiler, the C++ library, the target and the sanitizers, one
// "name=value" line each, for suite_proof.sh to hold to the suite's name.
#include <cstdio>
#include <string>

#ifndef __has_feature
#define __has_feature(x) 0
#endif

int main() {
#if defined(__clang__)
  std::puts("compiler=clang");
#elif defined(__GNUC__)
  std::puts("compiler=gcc");
#else
  std::puts("compiler=other");
#endif
#if defined(_LIBCPP_VERSION)
  std::puts("stdlib=libc++");
#elif defined(__GLIBCXX__)
  std::puts("stdlib=libstdc++");
#else
  std::puts("stdlib=other");
#endif
#if defined(__x86_64__)
  std::puts("arch=x86_64");
#elif defined(__aarch64__)
  std::puts("arch=aarch64");
#elif defined(__arm__)
  std::puts("arch=arm");
#elif defined(__s390x__)
  std::puts("arch=s390x");
#elif defined(__i386__)
  std::puts("arch=i386");
#else
  std::puts("arch=other");
#endif
  std::string sanitizers;
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  sanitizers += " address";
#endif
#if defined(__SANITIZE_THREAD__) || __has_feature(thread_sanitizer)
  sanitizers += " thread";
#endif
  std::printf("sanitizers=%s\n", sanitizers.empty() ? "" : sanitizers.c_str() + 1);
  return 0;
}
