// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Uses the C++ library, so that a build without one cannot link it.
#include <string>
#include <vector>

#include <fix/fix.h>

extern "C" const char* fix_name(int value) {
  static const std::vector<std::string> names = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
  return value >= 0 && value < static_cast<int>(names.size()) ? names[value].c_str() : "";
}
