// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Needs C++17 (an inline variable, std::optional, a structured binding) and
// its local include directory.
#include <stdio.h>

#include <optional>
#include <utility>

#include <fix/fix.h>

#include "fix_tool_config.h"

int main() {
  const std::optional<std::pair<int, const char*>> named{{kFixToolValue, fix_name(kFixToolValue)}};
  const auto [value, name] = *named;
  printf("%d %s\n", value, name);
}
