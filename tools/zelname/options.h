// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's long options, looked up as getopt_long looks them up: the whole
// name, or a prefix of exactly one name. Written here rather than taken
// from getopt_long, whose C libraries differ in what they say about an
// ambiguous prefix (glibc names the candidates, bionic and musl do not),
// and which would take a negative VALUE, -1, for an option.
#ifndef ZELUTILS_TOOLS_ZELNAME_OPTIONS_H
#define ZELUTILS_TOOLS_ZELNAME_OPTIONS_H

#include <stddef.h>

#include <string>
#include <string_view>
#include <vector>

namespace zelname {

struct LongOption {
  enum class Argument : unsigned char {
    kNone,      // --NAME
    kRequired,  // --NAME=ARG or --NAME ARG
    kOptional,  // --NAME or --NAME=ARG
  };
  const char* name;  // without its dashes
  Argument argument;
  int id;  // what the caller switches on
};

// One argument that starts with "--" and is not "--" itself, as the table
// reads it.
struct LongOptionMatch {
  enum class Result : unsigned char {
    kFound,           // option, and argument when one was given with =
    kUnknown,         // no name starts so
    kAmbiguous,       // the names in candidates, in the table's order
    kNeedsArgument,   // a kRequired option at the end of the arguments
    kTakesNoArgument  // --NAME=ARG for a kNone option
  };
  Result result = Result::kUnknown;
  const LongOption* option = nullptr;
  // The option's argument: after the =, or (kRequired without =) the next
  // argument, which the caller then skips.
  const char* argument = nullptr;
  bool usedNext = false;  // argument is the next one of argv
  std::vector<const LongOption*> candidates;
};

// arg: the argument as given, "--" included; next: the argument after it,
// or null at the end. An exact name wins over the names it is a prefix of;
// a prefix of several entries is ambiguous unless they are one option
// (the same id and argument), as getopt_long judges it.
LongOptionMatch matchLongOption(const LongOption* table, size_t size, const char* arg,
                                const char* next);

// The usage error's text for a match that is not kFound, as glibc's
// getopt_long words it: "unrecognized option '--x'", "option '--a' is
// ambiguous; possibilities: '--annotate' '--all'", "option '--match'
// requires an argument", "option '--list' doesn't allow an argument".
std::string longOptionError(const LongOptionMatch& match, const char* arg);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_OPTIONS_H
