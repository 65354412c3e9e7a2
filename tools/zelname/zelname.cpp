// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname: turns the connectivity service's enumeration values into their
// display texts and back, from the library's own tables. This file holds the
// options and which job they ask for; the jobs are printer.h (the results of
// VALUEs and --list) and annotate.h (--annotate), over message.h (messages
// and their place), quote.h (shell quoting), json.h (UTF-8 and JSON),
// number.h, value.h (one VALUE as it streams), reader.h (standard input),
// output.h and table.h.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "annotate.h"
#include "ascii.h"
#include "jsonlines.h"
#include "message.h"
#include "output.h"
#include "printer.h"
#include "quote.h"
#include "reader.h"
#include "table.h"

#ifndef ZELUTILS_VERSION
#define ZELUTILS_VERSION "unknown"
#endif

namespace zelname {
namespace {

constexpr char kHelp[] =
    "Usage: zelname [OPTION]... KIND [VALUE]...\n"
    "  or:  zelname [OPTION]... --list [KIND]\n"
    "  or:  zelname [OPTION]... --annotate [KEY[=KIND]]...\n"
    "Decode the connectivity service's enumerations with libzelutils' own tables.\n"
    "\n"
    "KIND is one of: @KINDS@.\n"
    "A VALUE that is an integer prints its display text; any other VALUE is a\n"
    "display text and prints its number; one line is printed per VALUE. With no\n"
    "VALUE, values are read from standard input, one per line, whatever bytes the\n"
    "line holds and however long it is, and each line's result is written as soon\n"
    "as the line has been read; blank lines are skipped. Blanks (spaces and tabs)\n"
    "before a VALUE, and blanks and carriage returns after it, are not part of it,\n"
    "on the command line and on standard input alike; blanks inside it are\n"
    "(\"unknown or invalid\").\n"
    "\n"
    "An integer is decimal, or hexadecimal after 0x or 0X, with an optional + or -\n"
    "sign; a leading 0 is decimal, not octal. Every display text starts with a\n"
    "letter, so a VALUE that starts with a digit, + or - must be a valid integer.\n"
    "\n"
    "With --annotate, standard input is a log: each line is written as it came,\n"
    "byte for byte, and before the next line is waited for, except that (TEXT)\n"
    "goes right after each field that has a display text. A field is KEY=NUMBER,\n"
    "KEY:NUMBER, \"KEY\":NUMBER or 'KEY':NUMBER, with any spaces and tabs after\n"
    "the colon. An unquoted KEY starts the line or follows a byte that is not an\n"
    "ASCII letter, digit or _. NUMBER is an integer as above, in the 32-bit range,\n"
    "followed by the end of the line or by a byte that is not a letter, digit or\n"
    "_, but not by '.', ':', '-' or '/' and a digit: in 1.5, 1:30, 3-5 or 1/2 the\n"
    "1 or the 3 is no value. After a field the search goes on after its number.\n"
    "A field already followed by its (TEXT) gets nothing more, so a log annotated\n"
    "twice is the log annotated once. The keys are the KINDs and the names of\n"
    "their enumerations,\n"
    "@ENUMS@,\n"
    "each of its kind, and the KEYs given: a KIND, an enumeration name, or\n"
    "KEY=KIND for a field of another name or a default KEY of another kind; with\n"
    "--only, just the KEYs given. A KEY is 1 to 64 ASCII letters, digits or _.\n"
    "--json does not apply to --annotate.\n"
    "\n"
    "      --annotate  copy the log on standard input, adding the text of each\n"
    "                  field\n"
    "      --only     with --annotate, decode the fields of the KEYs given only\n"
    "      --list     print KIND<TAB>VALUE<TAB>TEXT for every row, or for one KIND\n"
    "      --json     print a JSON array of {\"kind\", \"value\", \"text\"} objects\n"
    "                 instead; for VALUEs each object also has \"input\" (the VALUE\n"
    "                 as given, each byte that is not part of well-formed UTF-8\n"
    "                 replaced by U+FFFD), and a miss has \"text\": null and its\n"
    "                 \"error\"\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "      --         end the options, so that a VALUE may start with -\n"
    "\n"
    "A VALUE that has no match, is not a valid number or is out of range gets a\n"
    "one-line message on standard error (in the JSON output instead, with\n"
    "--json); the other VALUEs are still decoded. The message quotes the VALUE as\n"
    "ls --quoting-style=shell-escape-always does in the C locale, and shows at\n"
    "most 256 bytes of it, ending in ...; a number cut so is followed by its value.\n"
    "\n"
    "Exit status:\n"
    " 0  if every VALUE was decoded, or (--annotate) the log was copied,\n"
    " 1  if some VALUE was not, or the input could not be read or the output\n"
    "    written (the message names the cause),\n"
    " 2  on a usage error.\n"
    "\n"
    "Examples:\n"
    "  zelname msg 6 0x13           print the texts of messages 6 and 19\n"
    "  zelname ret ZEL_RET_OK       print 1\n"
    "  grep -o 'msg=[0-9]*' log | cut -d= -f2 | zelname msg\n"
    "\n"
    "  tail -f log | sed -un 's/.*msg=\\([0-9]*\\).*/\\1/p' | zelname msg\n"
    "\n"
    "  zelname --annotate <log      copy log with the texts added: cmd=5 rat=1 ret=7\n"
    "                               becomes cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)\n"
    "                               rat=1(rat_wlan) ret=7\n"
    "  adb logcat | zelname --annotate request=cmd tech=rat\n"
    "                               decode the request= and tech= fields of a live\n"
    "                               log as it comes, and the default keys' fields\n"
    "  zelname --annotate --only cmd <log\n"
    "                               decode the cmd fields alone\n";

constexpr char kVersion[] = "zelname (libzelutils) " ZELUTILS_VERSION
                            "\n"
                            "Copyright (C) 2026 The libzelutils Authors.\n"
                            "License Apache-2.0: Apache License, Version 2.0 "
                            "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

Output out(STDOUT_FILENO, Output::OnError::kExit);
Output errors(STDERR_FILENO, Output::OnError::kDrop);

bool sameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

Messages messages(out, errors, sameFile(STDOUT_FILENO, STDERR_FILENO));

void flushAll() { messages.flush(); }
void flushMessages() { messages.flushMessages(); }

[[noreturn]] void usageError(const std::string& message) {
  messages.report({message, "\nTry 'zelname --help' for more information."});
  exit(2);
}

void readFailed(int cause) { messages.report({"read error: ", strerror(cause)}); }

int finish(int status) {
  flushAll();
  return status;
}

void printHelp(const std::vector<Kind>& kinds) {
  std::string help = kHelp;
  help.replace(help.find("@KINDS@"), 7, kindNames(kinds));
  help.replace(help.find("@ENUMS@"), 7, enumerationNames(kinds, 78));
  out.put(help.data(), help.size());
}

struct Options {
  bool list = false;
  bool annotate = false;
  bool only = false;
  bool json = false;
  std::vector<const char*> operands;
};

// The options, anywhere among the operands, as getopt_long takes them; exits
// after --help and --version and on a usage error.
Options parseOptions(int argc, char** argv, const std::vector<Kind>& kinds) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A negative number is a VALUE, not an option; so is "-".
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0' || isDigit(arg[1]) ||
        (arg[1] == '-' && isDigit(arg[2]))) {
      options.operands.push_back(arg);
    } else if (strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (strcmp(arg, "--list") == 0) {
      options.list = true;
    } else if (strcmp(arg, "--annotate") == 0) {
      options.annotate = true;
    } else if (strcmp(arg, "--only") == 0) {
      options.only = true;
    } else if (strcmp(arg, "--json") == 0) {
      options.json = true;
    } else if (strcmp(arg, "--help") == 0) {
      printHelp(kinds);
      exit(finish(0));
    } else if (strcmp(arg, "--version") == 0) {
      out.put(kVersion, sizeof kVersion - 1);
      exit(finish(0));
    } else if (arg[1] == '-') {
      usageError("unrecognized option " + quote(arg));
    } else {
      // Short options, one or several after one dash, in order, as getopt
      // takes them: -h is the only one, so the first one decides (-hx is
      // help, -xh an error). Not a loop: a loop that always ends in its
      // first pass is an error under the platform's
      // -Werror=unreachable-code-loop-increment.
      if (arg[1] != 'h') usageError("invalid option -- " + quote(arg + 1, 1));
      printHelp(kinds);
      exit(finish(0));
    }
  }
  return options;
}

int runAnnotate(const Options& options, const std::vector<Kind>& kinds) {
  if (options.list) usageError("--annotate and --list are exclusive");
  std::vector<AnnotateKey> keys;
  std::string error;
  if (!annotateKeys(options.operands, options.only, kinds, &keys, &error)) usageError(error);
  LineReader reader(STDIN_FILENO, flushAll);
  // --json: a log of JSON lines, the texts added as members.
  JsonFieldScanner jsonScanner(keyNames(keys));
  FieldScanner textScanner(keyNames(keys));
  AnnotateSink sink(keys, out);
  if (!annotate(reader, options.json ? static_cast<StreamScanner&>(jsonScanner) : textScanner,
                sink)) {
    readFailed(reader.error());
    return finish(1);
  }
  return finish(0);
}

int run(int argc, char** argv) {
  Output::beforeExit(flushMessages);
  const std::vector<Kind> kinds = loadKinds();
  const Options options = parseOptions(argc, argv, kinds);
  if (options.annotate) return runAnnotate(options, kinds);
  if (options.only) usageError("--only goes with --annotate");

  const std::vector<const char*>& operands = options.operands;
  const std::string names = kindNames(kinds);
  const Kind* kind = nullptr;
  if (!operands.empty()) {
    kind = findKind(kinds, operands[0]);
    if (kind == nullptr)
      usageError("unknown kind " + quote(operands[0]) + " (one of: " + names + ")");
  }
  if (options.list && operands.size() > 1) {
    usageError("extra operand " + quote(operands[1]) + " after --list KIND");
  }
  if (!options.list && kind == nullptr) usageError("missing KIND (one of: " + names + ")");

  Printer printer(out, messages, options.json);
  if (options.list) {
    for (const Kind& each : kinds) {
      if (kind != nullptr && kind != &each) continue;
      for (const Row& row : each.rows) printer.row(each, row);
    }
    printer.finish();
    return finish(0);
  }
  bool allDecoded = true;
  if (operands.size() == 1) {
    LineReader reader(STDIN_FILENO, flushAll);
    allDecoded = decodeLines(reader, *kind, printer);
    if (reader.error() != 0) {
      readFailed(reader.error());
      return finish(1);
    }
  } else {
    for (size_t i = 1; i < operands.size(); ++i) {
      if (!printer.value(*kind, operands[i], strlen(operands[i]))) allDecoded = false;
    }
  }
  printer.finish();
  return finish(allDecoded ? 0 : 1);
}

}  // namespace
}  // namespace zelname

int main(int argc, char** argv) { return zelname::run(argc, argv); }
