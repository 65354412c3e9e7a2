// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The kinds of display text in one list: each kind's name (zelname's KIND and
// the first column of tests/data/display_texts.tsv), its enumeration, its
// lookup and its table, in the order the library fills the tables. The
// library's table definitions, fill and lookups (src/names.cpp), zelname, the
// tests and the fuzzers are all written from it.
//
//   #define ROW(name, Enum, lookup, table) ...
//   ZELUTILS_KINDS(ROW)
//
// Another enumeration is one more line here (see CONTRIBUTING.md): the
// configure step checks that cmake/zelutils.map exports its lookup and table,
// and src/names.cpp needs its rows as TABLERows.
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
