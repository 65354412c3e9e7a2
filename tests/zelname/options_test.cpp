// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The long options' lookup, as getopt_long judges a name, on a table of its
// own with the shapes zelname's may take: names that share a prefix, a name
// that is a prefix of another, two names of one option, each kind of
// argument.
#include "options.h"

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelname {
namespace {

using Argument = LongOption::Argument;
using Result = LongOptionMatch::Result;

constexpr LongOption kTable[] = {
    {"annotate", Argument::kNone, 1},  {"annex", Argument::kRequired, 2},
    {"list", Argument::kNone, 3},      {"listen", Argument::kNone, 4},
    {"color", Argument::kOptional, 5}, {"colour", Argument::kOptional, 5},
    {"mode", Argument::kOptional, 6},
};

struct OptionCase {
  const char* arg;
  const char* next;  // the argument after it, or null
  Result result;
  const char* name;      // the option found (kFound and the argument errors)
  const char* argument;  // its argument, or null
  bool usedNext;
  std::vector<std::string> candidates;  // kAmbiguous
  const char* error;                    // longOptionError(), unless kFound
};

TEST(LongOptions, AsGetoptLongJudgesThem) {
  const OptionCase cases[] = {
      // The whole name, and each prefix of one name only.
      {"--annotate", nullptr, Result::kFound, "annotate", nullptr, false, {}, nullptr},
      {"--anno", nullptr, Result::kFound, "annotate", nullptr, false, {}, nullptr},
      {"--annot", "x", Result::kFound, "annotate", nullptr, false, {}, nullptr},
      {"--anne", "v", Result::kFound, "annex", "v", true, {}, nullptr},
      // A prefix of two options: ambiguous, naming both in the table's order.
      {"--ann",
       nullptr,
       Result::kAmbiguous,
       nullptr,
       nullptr,
       false,
       {"annotate", "annex"},
       "option '--ann' is ambiguous; possibilities: '--annotate' '--annex'"},
      {"--a=1",
       nullptr,
       Result::kAmbiguous,
       nullptr,
       nullptr,
       false,
       {"annotate", "annex"},
       "option '--a=1' is ambiguous; possibilities: '--annotate' '--annex'"},
      // A whole name wins over the longer names it starts; its prefix does not.
      {"--list", nullptr, Result::kFound, "list", nullptr, false, {}, nullptr},
      {"--liste", nullptr, Result::kFound, "listen", nullptr, false, {}, nullptr},
      {"--lis",
       nullptr,
       Result::kAmbiguous,
       nullptr,
       nullptr,
       false,
       {"list", "listen"},
       "option '--lis' is ambiguous; possibilities: '--list' '--listen'"},
      // Two names of one option are one candidate.
      {"--col", nullptr, Result::kFound, "color", nullptr, false, {}, nullptr},
      {"--colou", nullptr, Result::kFound, "colour", nullptr, false, {}, nullptr},
      // No such name, or more than a name.
      {"--x", nullptr, Result::kUnknown, nullptr, nullptr, false, {}, "unrecognized option '--x'"},
      {"--annotatex",
       nullptr,
       Result::kUnknown,
       nullptr,
       nullptr,
       false,
       {},
       "unrecognized option '--annotatex'"},
      {"--Annotate",
       nullptr,
       Result::kUnknown,
       nullptr,
       nullptr,
       false,
       {},
       "unrecognized option '--Annotate'"},
      // A required argument: after =, possibly empty, or the next argument
      // whatever it starts with; none at the end is an error.
      {"--annex=a=b", "n", Result::kFound, "annex", "a=b", false, {}, nullptr},
      {"--annex=", "n", Result::kFound, "annex", "", false, {}, nullptr},
      {"--annex", "--list", Result::kFound, "annex", "--list", true, {}, nullptr},
      {"--anne",
       nullptr,
       Result::kNeedsArgument,
       "annex",
       nullptr,
       false,
       {},
       "option '--annex' requires an argument"},
      // No argument: an = is an error naming the whole option.
      {"--anno=1",
       nullptr,
       Result::kTakesNoArgument,
       "annotate",
       nullptr,
       false,
       {},
       "option '--annotate' doesn't allow an argument"},
      {"--list=",
       nullptr,
       Result::kTakesNoArgument,
       "list",
       nullptr,
       false,
       {},
       "option '--list' doesn't allow an argument"},
      // An optional argument only after =, never the next argument.
      {"--mode", "fulljson", Result::kFound, "mode", nullptr, false, {}, nullptr},
      {"--mo=rawmsg", "x", Result::kFound, "mode", "rawmsg", false, {}, nullptr},
      {"--mode=", nullptr, Result::kFound, "mode", "", false, {}, nullptr},
  };
  for (const OptionCase& each : cases) {
    SCOPED_TRACE(each.arg);
    const LongOptionMatch match = matchLongOption(kTable, std::size(kTable), each.arg, each.next);
    EXPECT_EQ(match.result, each.result);
    if (each.name == nullptr) {
      EXPECT_TRUE(match.result == Result::kUnknown || match.result == Result::kAmbiguous);
    } else {
      ASSERT_NE(match.option, nullptr);
      EXPECT_STREQ(match.option->name, each.name);
    }
    if (each.argument == nullptr) {
      EXPECT_EQ(match.argument, nullptr);
    } else {
      ASSERT_NE(match.argument, nullptr);
      EXPECT_STREQ(match.argument, each.argument);
    }
    EXPECT_EQ(match.usedNext, each.usedNext);
    std::vector<std::string> candidates;
    for (const LongOption* candidate : match.candidates) candidates.push_back(candidate->name);
    EXPECT_EQ(candidates, each.candidates);
    EXPECT_EQ(longOptionError(match, each.arg), each.error == nullptr ? "" : each.error);
  }
}

}  // namespace
}  // namespace zelname
