// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// An unused variable (-Wall): under ZELUTILS_WERROR this must not build.
int main() {
  int unused = 0;
  return 0;
}
