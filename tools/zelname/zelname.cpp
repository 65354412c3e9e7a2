// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname: turns the connectivity service's enumeration values into their
// display texts and back, from the library's own tables. This file holds the
// options and which job they ask for; the jobs are printer.h (the results of
// VALUEs and --list), annotate.h (--annotate), jsonlines.h (--annotate
// --json), mmexternal.h (--mmexternal) and select.h (their --match), over
// keyindex.h (the keys' index the scanners share), options.h (the long
// options' lookup), message.h (messages and their place), quote.h (shell
// quoting), json.h (UTF-8 and JSON), ascii.h (blanks and word bytes),
// number.h, value.h (one VALUE as it streams), reader.h (standard input),
// output.h and table.h.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "annotate.h"
#include "ascii.h"
#include "jsonlines.h"
#include "message.h"
#include "mmexternal.h"
#include "options.h"
#include "output.h"
#include "printer.h"
#include "quote.h"
#include "reader.h"
#include "select.h"
#include "table.h"

#ifndef ZELUTILS_VERSION
// This has to be a string literal when the build defines it too, because kVersion joins it to its
// neighbours at compile time.
#define ZELUTILS_VERSION "unknown"
#endif

namespace zelname {
namespace {

constexpr char kHelp[] =
    "Usage: zelname [OPTION]... KIND [VALUE]...\n"
    "  or:  zelname [OPTION]... --list [KIND]\n"
    "  or:  zelname [OPTION]... --annotate [--json] [--only] [--match=ERE]... [KEY[=KIND]]... "
    "[FILE]...\n"
    "  or:  zelname [OPTION]... --mmexternal[=INPUT] [--only] [--match=ERE]... [KEY[=KIND]]...\n"
    "Decode the connectivity service's enumerations with libzelutils' own tables:\n"
    "print the text of each VALUE, the rows of the tables, or a log with the\n"
    "texts added.\n"
    "\n"
    "Options:\n"
    "      --annotate   copy each FILE, or standard input, adding the text of each\n"
    "                   field\n"
    "      --match=ERE  with --annotate or --mmexternal, decode only the lines\n"
    "                   whose first @LIMIT@ bytes the extended regular expression\n"
    "                   ERE matches, as grep -E does; when given more than once,\n"
    "                   the lines that one of them matches\n"
    "      --mmexternal[=INPUT]\n"
    "                   be rsyslog's external message modifier: answer each\n"
    "                   message on standard input with one line of JSON; INPUT\n"
    "                   is mmexternal's interface.input: msg (the default),\n"
    "                   rawmsg or fulljson\n"
    "      --only       with --annotate or --mmexternal, decode the fields of the\n"
    "                   KEYs given only\n"
    "      --list       print KIND<TAB>VALUE<TAB>TEXT for every row, or for one KIND\n"
    "      --json       print a JSON array of {\"kind\", \"value\", \"text\"} objects\n"
    "                   instead, one a line; for VALUEs each object also has\n"
    "                   \"input\" (the VALUE as given, each byte that is not part of\n"
    "                   well-formed UTF-8 replaced by U+FFFD), and a miss has\n"
    "                   \"text\": null and its \"error\"; with --annotate, add each\n"
    "                   text to a log of JSON texts as a \"KEY_text\" member\n"
    "  -h, --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "      --           end the options, so that a VALUE or FILE may start with -\n"
    "\n"
    "Values:\n"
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
    "A VALUE that has no match, is not a valid number or is out of range gets a\n"
    "one-line message on standard error (in the JSON output instead, with\n"
    "--json); the other VALUEs are still decoded. The message quotes the VALUE as\n"
    "ls --quoting-style=shell-escape-always does in the C locale, and shows at\n"
    "most 256 bytes of it, ending in ...; a number cut so is followed by its value.\n"
    "\n"
    "Logs:\n"
    "With --annotate, an operand that is a KIND, an enumeration name or KEY=KIND\n"
    "is a KEY, and any other operand is a FILE, as make and env tell VAR=value\n"
    "from a target or a command; KEY=WORD with a WORD of letters, digits and _\n"
    "that is no KIND is a usage error, and an operand with a / is a FILE, so a\n"
    "FILE named like a KEY is given as ./NAME. The FILEs are read in order, each\n"
    "on its own (- is standard input, also read when there is no FILE), and each\n"
    "line is written as it came, byte for byte, and before the next line is\n"
    "waited for, except that (TEXT) goes right after each field that has a\n"
    "display text. A FILE that cannot be read, or that is the regular file\n"
    "standard output writes to (refused as cat refuses it: its own output would\n"
    "be read again), is named with the cause, and the others are still read.\n"
    "\n"
    "A field is KEY=NUMBER, KEY:NUMBER, \"KEY\":NUMBER or 'KEY':NUMBER; an unquoted\n"
    "KEY may have spaces and tabs before its = or :, a quoted one before its :,\n"
    "and any spaces and tabs may follow either. NUMBER may stand in matching\n"
    "double or single quotes with nothing else inside them, and (TEXT) then goes\n"
    "after the closing quote. An unquoted KEY starts the line or follows a byte\n"
    "that is not an ASCII letter, digit or _. NUMBER is an integer as above, in\n"
    "the 32-bit range, followed by the end of the line or by a byte that is not a\n"
    "letter, digit or _, but not by '.', ':', '-' or '/' and a digit: in 1.5,\n"
    "1:30, 3-5 or 1/2 the 1 or the 3 is no value. After a field the search goes\n"
    "on after its number. A field already followed by its (TEXT) gets nothing\n"
    "more, so a log annotated twice is the log annotated once. The keys are the\n"
    "KINDs and the names of their enumerations,\n"
    "@ENUMS@,\n"
    "each of its kind, and the KEYs given: a KIND, an enumeration name, or\n"
    "KEY=KIND for a field of another name or a default KEY of another kind; with\n"
    "--only, just the KEYs given. A KEY is 1 to 64 ASCII letters, digits or _.\n"
    "With --match, the other lines are written as they came; the EREs see a line\n"
    "without its newline, up to its first NUL byte.\n"
    "\n"
    "With --annotate --json, the log is a stream of JSON texts as jq reads one:\n"
    "any number to a line or one over many lines, an RS before each (RFC 7464)\n"
    "and a byte order mark at the start passed over. Each object member, at any\n"
    "depth, whose name is a KEY as written and whose value is an integer or a\n"
    "string of nothing but an integer as above, in the 32-bit range, with a\n"
    "display text, gets ,\"KEY_text\":\"TEXT\" right after its value, unless the\n"
    "next member is already named KEY_text. The text of each string value is\n"
    "annotated as above, its (TEXT) JSON-escaped. Every other byte, and each line\n"
    "that is not JSON, is written as it came, so each valid text stays valid JSON.\n"
    "\n"
    "With --mmexternal, standard input is rsyslog's, one message a line, and each\n"
    "message gets one line before the next is read: {} when nothing changes, else\n"
    "the properties to change. msg and rawmsg: the line is that property, and the\n"
    "answer is {\"msg\":\"TEXT\"} (or \"rawmsg\") with the texts added as\n"
    "--annotate adds them, or {} for a line that is not valid UTF-8. fulljson: the\n"
    "line is rsyslog's message as a JSON object; msg, all its lines, gets the texts\n"
    "as above, and each top-level member of $! that --annotate --json would change\n"
    "is answered whole; a line that is no JSON object gets {} and a message.\n"
    "\n"
    "Exit status:\n"
    " 0  if every VALUE was decoded, or (--annotate) every FILE was copied,\n"
    " 1  if some VALUE was not, or an input could not be read or the output\n"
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
    "  zelname --annotate log       copy log with the texts added: cmd=5 rat=1 ret=7\n"
    "                               becomes cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)\n"
    "                               rat=1(rat_wlan) ret=7\n"
    "  adb logcat | zelname --annotate --match=' ZelService: ' request=cmd tech=rat\n"
    "                               decode the request= and tech= fields, and the\n"
    "                               default keys' fields, of the ZelService lines\n"
    "                               of a live log as they come\n"
    "  zelname --annotate --only cmd log - <log\n"
    "                               decode the cmd fields alone, of log and then\n"
    "                               of standard input\n"
    "  journalctl -o json | zelname --annotate --json CMD=cmd\n"
    "                               add a \"CMD_text\" member after each of the\n"
    "                               journal's upper-case CMD fields\n"
    "  printf 'cmd=5\\n' | zelname --mmexternal\n"
    "                               answer as rsyslog's message modifier does:\n"
    "                               {\"msg\":\"cmd=5(ZEL_REQUEST_DEREG_ROLE_CMD)\"}\n";

// An array rather than a pointer, so that sizeof gives the length of the text plus its NUL.
constexpr char kVersion[] = "zelname (libzelutils) " ZELUTILS_VERSION
                            "\n"
                            "Copyright (C) 2026 The libzelutils Authors.\n"
                            "License Apache-2.0: Apache License, Version 2.0 "
                            "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

// The two outputs stay above messages, which is constructed from them: globals of one source file
// are initialized in the order they are declared.
Output out(STDOUT_FILENO, Output::OnError::kExit);
Output errors(STDERR_FILENO, Output::OnError::kDrop);

// Two descriptors are the same file when device and inode both match, as they do after 2>&1. If
// fstat fails on either, for example because the descriptor is closed, the answer is false.
bool sameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The comparison is made once, before main() runs.
Messages messages(out, errors, sameFile(STDOUT_FILENO, STDERR_FILENO));

// Plain functions around the global, so that they can be handed over as callbacks: LineReader
// calls this one before a read that would wait, which is how results reach a pipe or terminal
// while the input is idle.
void flushAll() { messages.flush(); }
void flushMessages() { messages.flushMessages(); }

// Callers rely on this not returning: run() dereferences kind after its checks without testing it
// again. The message ends with the hint on its own line, and the status is the 2 that the help
// text gives for usage errors.
[[noreturn]] void usageError(const std::string& message) {
  messages.report({message, "\nTry 'zelname --help' for more information."});
  exit(2);
}

// cause is the errno that the reader saved when read() failed, not the current errno, which later
// calls may have changed.
void readFailed(int cause) { messages.report({"read error: ", strerror(cause)}); }

// Flushes before handing the status back, so it can wrap both a return value and the argument of
// exit(). Paths that end normally or with a read error go through here.
int finish(int status) {
  flushAll();
  return status;
}

void printHelp(const std::vector<Kind>& kinds) {
  std::string help = kHelp;
  help.replace(help.find("@KINDS@"), 7, kindNames(kinds));
  help.replace(help.find("@ENUMS@"), 7, enumerationNames(kinds, 78));
  help.replace(help.find("@LIMIT@"), 7, std::to_string(LineSelector::kLimit));
  out.put(help.data(), help.size());
}

struct Options {
  bool list = false;
  bool annotate = false;
  bool only = false;
  bool json = false;
  const char* mmexternal = nullptr;  // --mmexternal's INPUT, "" for none
  std::vector<const char*> matches;  // --match's EREs, in order
  std::vector<const char*> operands;
};

// The long options, one entry each; a prefix of one name is that option.
enum OptionId : int {
  kAnnotateOption,
  kMatchOption,
  kOnlyOption,
  kListOption,
  kJsonOption,
  kMmexternalOption,
  kHelpOption,
  kVersionOption,
};
constexpr LongOption kLongOptions[] = {
    {"annotate", LongOption::Argument::kNone, kAnnotateOption},
    {"match", LongOption::Argument::kRequired, kMatchOption},
    {"only", LongOption::Argument::kNone, kOnlyOption},
    {"list", LongOption::Argument::kNone, kListOption},
    {"json", LongOption::Argument::kNone, kJsonOption},
    {"mmexternal", LongOption::Argument::kOptional, kMmexternalOption},
    {"help", LongOption::Argument::kNone, kHelpOption},
    {"version", LongOption::Argument::kNone, kVersionOption},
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
    } else if (arg[1] == '-') {
      const LongOptionMatch match = matchLongOption(kLongOptions, std::size(kLongOptions), arg,
                                                    i + 1 < argc ? argv[i + 1] : nullptr);
      if (match.result != LongOptionMatch::Result::kFound) usageError(longOptionError(match, arg));
      if (match.usedNext) ++i;
      switch (match.option->id) {
        case kAnnotateOption:
          options.annotate = true;
          break;
        case kMatchOption:
          options.matches.push_back(match.argument);
          break;
        case kOnlyOption:
          options.only = true;
          break;
        case kListOption:
          options.list = true;
          break;
        case kJsonOption:
          options.json = true;
          break;
        case kMmexternalOption:
          options.mmexternal = match.argument != nullptr ? match.argument : "";
          break;
        case kHelpOption:
          printHelp(kinds);
          exit(finish(0));
        case kVersionOption:
          out.put(kVersion, sizeof kVersion - 1);
          exit(finish(0));
      }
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

// Whether an operand of --annotate is a KEY rather than a FILE, as make
// tells VAR=value from a target: a KIND or an enumeration name; anything
// with =KIND at its end, whose KEY annotateKeys() then judges; and KEY=WORD,
// KEY and WORD of word bytes, which is taken for a KEY with a misspelt KIND
// (a usage error) rather than for a file. Any other operand, a.log, a=b.log,
// and any with a /, ./cmd or ./x=cmd, is a FILE.
bool isKeyOperand(const char* operand, const std::vector<Kind>& kinds) {
  if (strchr(operand, '/') != nullptr) return false;
  const char* const equals = strchr(operand, '=');
  if (equals == nullptr) {
    return findKind(kinds, operand, KindNames::kKindsAndEnumerations) != nullptr;
  }
  const char* const kind = equals + 1;
  if (findKind(kinds, kind) != nullptr) return true;
  const auto words = [](const char* from, const char* to) {
    if (from == to) return false;
    for (const char* p = from; p < to; ++p) {
      if (!isWordByte(*p)) return false;
    }
    return true;
  };
  return static_cast<size_t>(equals - operand) <= FieldScanner::kMaxKeyLength &&
         words(operand, equals) && words(kind, kind + strlen(kind));
}

// One FILE of --annotate through scanner to sink, as a stream of its own;
// false, after its message, when it cannot be opened or read.
bool annotateFile(const char* name, StreamScanner& scanner, FieldSink& sink) {
  const bool standardInput = strcmp(name, "-") == 0;
  // Opening a FIFO waits for its writer: what the FILEs before it gave is
  // out first.
  if (!standardInput) flushAll();
  const int fd = standardInput ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int cause = errno;
    messages.report({quoteName(name), ": ", strerror(cause)});
    return false;
  }
  // Copying a log onto its own end would read what it writes, forever. The
  // output held so far goes first, so that the judgement sees the file as
  // it will be read (standard input, unlike a FILE, is not flushed above).
  flushAll();
  if (readsOwnOutput(fd, STDOUT_FILENO)) {
    messages.report({quoteName(name), ": input file is output file"});
    if (!standardInput) close(fd);
    return false;
  }
  LineReader reader(fd, flushAll);
  const bool read = annotate(reader, scanner, sink);
  if (!read) {
    if (standardInput) {
      readFailed(reader.error());
    } else {
      messages.report({quoteName(name), ": ", strerror(reader.error())});
    }
  }
  if (!standardInput) close(fd);
  return read;
}

int runAnnotate(const Options& options, const std::vector<Kind>& kinds) {
  if (options.list) usageError("--annotate and --list are exclusive");
  std::vector<const char*> keyOperands;
  std::vector<const char*> files;
  for (const char* operand : options.operands) {
    if (!isKeyOperand(operand, kinds)) {
      files.push_back(operand);
      continue;
    }
    const char* const equals = strchr(operand, '=');
    if (equals != nullptr && findKind(kinds, equals + 1) == nullptr) {
      usageError("unknown kind " + quote(equals + 1) + " in " + quote(operand) +
                 " (one of: " + kindNames(kinds) + "); a FILE of that name is given as " +
                 quote(("./" + std::string(operand)).c_str()));
    }
    keyOperands.push_back(operand);
  }
  std::vector<AnnotateKey> keys;
  std::string error;
  if (!annotateKeys(keyOperands, options.only, kinds, &keys, &error)) usageError(error);
  // The EREs read characters as grep -E does, by the locale's LC_CTYPE
  // (.{3} is three characters of UTF-8); nothing else zelname does
  // depends on it, and the scanners stay byte-exact.
  if (!options.matches.empty()) setlocale(LC_CTYPE, "");
  LinePatterns patterns;
  for (const char* pattern : options.matches) {
    if (!patterns.add(pattern, &error)) {
      usageError("invalid --match ERE " + quote(pattern) + ": " + error);
    }
  }
  if (files.empty()) files.push_back("-");

  // The scanner of the fields (with --json, of a log of JSON lines, the
  // texts added as members), under the lines --match chooses.
  KeyTexts texts(keys);
  std::optional<JsonFieldScanner> members;
  std::optional<FieldScanner> fields;
  StreamScanner* scanner;
  if (options.json) {
    scanner = &members.emplace(keyNames(keys), texts);
  } else {
    scanner = &fields.emplace(keyNames(keys), texts);
  }
  std::unique_ptr<LineSelector> selector;
  if (!patterns.empty()) {
    selector = std::make_unique<LineSelector>(patterns, *scanner);
    scanner = selector.get();
  }
  AnnotateSink sink(out);
  bool allRead = true;
  for (const char* file : files) {
    if (!annotateFile(file, *scanner, sink)) allRead = false;
  }
  return finish(allRead ? 0 : 1);
}

int run(int argc, char** argv) {
  Output::beforeExit(flushMessages);
  const std::vector<Kind> kinds = loadKinds();
  const Options options = parseOptions(argc, argv, kinds);
  if (options.mmexternal != nullptr) {
    if (options.annotate || options.list || options.json) {
      usageError("--mmexternal goes with neither --annotate, --list nor --json");
    }
    std::string error;
    const int status =
        runMmexternal({options.mmexternal, options.only, options.matches, options.operands}, kinds,
                      out, messages, flushAll, &error);
    if (status < 0) usageError(error);
    return finish(status);
  }
  if (options.annotate) return runAnnotate(options, kinds);
  if (options.only) usageError("--only goes with --annotate");
  if (!options.matches.empty()) usageError("--match goes with --annotate");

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
    // Each text written would come back as a VALUE, and its number after
    // it, forever.
    if (readsOwnOutput(STDIN_FILENO, STDOUT_FILENO)) {
      printer.finish();
      messages.report({"-: input file is output file"});
      return finish(1);
    }
    LineReader reader(STDIN_FILENO, flushAll);
    allDecoded = decodeLines(reader, *kind, printer);
    if (reader.error() != 0) {
      // The array closed first: what was decoded stays a JSON document.
      printer.cut(reader.error());
      printer.finish();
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
