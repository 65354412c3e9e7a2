// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "options.h"

#include <string.h>

#include "quote.h"

namespace zelname {

LongOptionMatch matchLongOption(const LongOption* table, size_t size, const char* arg,
                                const char* next) {
  LongOptionMatch match;
  const char* const name = arg + 2;
  const char* const equals = strchr(name, '=');
  // Only the part before the = is looked up: --match=x compares the 5 bytes of "match".
  const size_t length = equals == nullptr ? strlen(name) : static_cast<size_t>(equals - name);
  const LongOption* found = nullptr;
  for (size_t i = 0; i < size; ++i) {
    const LongOption& option = table[i];
    if (strncmp(option.name, name, length) != 0) continue;
    // The first length bytes are equal and hold no NUL, so the table's name is at least that long
    // and this index stays inside it.
    if (option.name[length] == '\0') {
      // The whole name: no other entry can make it ambiguous.
      found = &option;
      // Longer names earlier in the table may already have been collected as candidates; left in,
      // they would turn this exact match into kAmbiguous below.
      match.candidates.clear();
      break;
    }
    // Each later match is compared with the first one only. With entries annotate and all, --a
    // finds annotate, then all differs, and both become candidates; the first is added just once,
    // at the first conflict.
    if (found != nullptr && (found->id != option.id || found->argument != option.argument)) {
      if (match.candidates.empty()) match.candidates.push_back(found);
      match.candidates.push_back(&option);
    }
    if (found == nullptr) found = &option;
  }
  // The result is still kUnknown here, its initial value.
  if (found == nullptr) return match;
  match.option = found;
  if (!match.candidates.empty()) {
    match.result = LongOptionMatch::Result::kAmbiguous;
    return match;
  }
  match.result = LongOptionMatch::Result::kFound;
  if (equals != nullptr) {
    if (found->argument == LongOption::Argument::kNone) {
      match.result = LongOptionMatch::Result::kTakesNoArgument;
    } else {
      // --NAME= gives an empty string, not null, so a caller can tell it from a kOptional option
      // given without =, whose argument stays null.
      match.argument = equals + 1;
    }
  } else if (found->argument == LongOption::Argument::kRequired) {
    // The next argument is the option's, whatever it starts with, as getopt
    // takes it.
    if (next == nullptr) {
      match.result = LongOptionMatch::Result::kNeedsArgument;
    } else {
      match.argument = next;
      match.usedNext = true;
    }
  }
  return match;
}

std::string longOptionError(const LongOptionMatch& match, const char* arg) {
  using Result = LongOptionMatch::Result;
  switch (match.result) {
    case Result::kFound:
      break;
    case Result::kUnknown:
      return "unrecognized option " + quote(arg);
    case Result::kAmbiguous: {
      std::string text = "option " + quote(arg) + " is ambiguous; possibilities:";
      for (const LongOption* candidate : match.candidates) {
        text += " '--";
        text += candidate->name;
        text += '\'';
      }
      return text;
    }
    case Result::kNeedsArgument:
      // The table's full name is shown, even when arg was a shortened prefix.
      return std::string("option '--") + match.option->name + "' requires an argument";
    case Result::kTakesNoArgument:
      return std::string("option '--") + match.option->name + "' doesn't allow an argument";
  }
  return std::string();
}

}  // namespace zelname
