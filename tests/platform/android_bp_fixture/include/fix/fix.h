// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#pragma once

// The name of a number from 0 to 9, or "" for any other.
extern "C" const char* fix_name(int value);
