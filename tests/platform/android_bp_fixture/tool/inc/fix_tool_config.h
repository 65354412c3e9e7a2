// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#pragma once

// C++17: an inline variable.
inline constexpr int kFixToolValue = 7;
