// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The six kinds of display text in one list, for the code around the library
// (zelname, the tests, the fuzzers): each kind's name (zelname's KIND and the
// first column of tests/data/display_texts.tsv), its enumeration, its lookup
// and its table, in the order the library fills the tables.
//
//   #define ROW(name, Enum, lookup, table) ...
//   ZELUTILS_KINDS(ROW)
//
// A seventh enumeration is one more line here (see CONTRIBUTING.md).
#ifndef ZELUTILS_SRC_KINDS_H
#define ZELUTILS_SRC_KINDS_H

#include <zelutils/ZelUtils.h>

#define ZELUTILS_KINDS(X)                                           \
  X(cmd, zel_cmd_enum_type, getZelCmdStr, cmd)                      \
  X(msg, zel_msg_enum_type, getZelMsgStr, msg)                      \
  X(state, zel_network_state_enum_type, getZelNwStateStr, netState) \
  X(rat, zel_rat_type, getZelRatStr, ratType)                       \
  X(subtype, zel_rat_subtype, getZelRatSubTypeStr, ratSubtype)      \
  X(ret, ZelRetType, getZelRetTypeStr, retType)

#endif  // ZELUTILS_SRC_KINDS_H
