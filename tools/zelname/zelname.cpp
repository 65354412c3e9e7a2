// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname: turns the connectivity service's enumeration values into their
// display texts and back, from the library's own tables. This file holds the
// options and the shape of the output; the pieces it is made of are
// text.h (UTF-8, JSON, shell quoting), number.h, value.h (one VALUE as it
// streams), reader.h (lines of standard input), output.h and table.h.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "annotate.h"
#include "output.h"
#include "reader.h"
#include "table.h"
#include "text.h"
#include "value.h"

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
    "goes right after each KEY=NUMBER field that has a display text. KEY starts\n"
    "the line or follows a byte that is not an ASCII letter, digit or _; NUMBER is\n"
    "an integer as above, in the 32-bit range, followed by the end of the line or\n"
    "by such a byte. The keys are the KINDs and the names of their enumerations,\n"
    "@ENUMS@,\n"
    "each of its kind; with KEYs, just those: a KIND, an enumeration name, or\n"
    "KEY=KIND for a field of another name. --json does not apply to --annotate.\n"
    "\n"
    "      --annotate  copy the log on standard input, adding the text of each\n"
    "                  KEY=NUMBER field\n"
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
    "                               log as it comes\n";

constexpr char kVersion[] = "zelname (libzelutils) " ZELUTILS_VERSION
                            "\n"
                            "Copyright (C) 2026 The libzelutils Authors.\n"
                            "License Apache-2.0: Apache License, Version 2.0 "
                            "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

Output out(STDOUT_FILENO, Output::OnError::kExit);
Output errors(STDERR_FILENO, Output::OnError::kDrop);
// Where messages go: their own buffer, or standard output's when both are the
// same file (">log 2>&1", a terminal), so that they keep their place among
// the lines.
Output* messages = &errors;

void flushMessages() {
  if (messages != &out) errors.flush();
}

// Both streams out: before waiting for input and at exit.
void flushAll() {
  out.flush();
  flushMessages();
}

bool sameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// One line on stderr, in its place after what stdout already holds.
void complain(const char* what, size_t size) {
  if (messages != &out) out.flush();
  messages->put("zelname: ");
  messages->put(what, size);
  messages->put('\n');
  flushAll();
}

void complain(const std::string& message) { complain(message.data(), message.size()); }

[[noreturn]] void usageError(const std::string& message) {
  complain(message + "\nTry 'zelname --help' for more information.");
  exit(2);
}

// The blanks a line of standard input starts with, held until the line is
// known not to be blank: the first kInMemory bytes in memory and the rest in
// an unnamed temporary file, so that no line costs its length in memory (if
// no temporary file can be made, they stay in memory).
class HeldBlanks {
 public:
  HeldBlanks() = default;
  HeldBlanks(const HeldBlanks&) = delete;
  HeldBlanks& operator=(const HeldBlanks&) = delete;
  ~HeldBlanks() {
    if (file_ != nullptr) fclose(file_);
  }

  void add(const char* data, size_t size) {
    if (spilled_ == 0 && size <= kInMemory - memory_.size()) {
      memory_.append(data, size);
      return;
    }
    if (file_ == nullptr && spilled_ == 0 && (file_ = tmpfile()) == nullptr) {
      memory_.append(data, size);
      return;
    }
    if (fwrite(data, 1, size, file_) != size) fail();
    spilled_ += size;
  }

  // Hands what is held to sink(data, size), in order, and forgets it.
  template <typename Sink>
  void replay(Sink&& sink) {
    sink(memory_.data(), memory_.size());
    if (spilled_ > 0) {
      if (fflush(file_) != 0 || fseek(file_, 0, SEEK_SET) != 0) fail();
      char block[1 << 16];
      for (size_t left = spilled_; left > 0;) {
        const size_t got = fread(block, 1, left < sizeof block ? left : sizeof block, file_);
        if (got == 0) fail();
        sink(block, got);
        left -= got;
      }
    }
    clear();
  }

  bool empty() const { return memory_.empty() && spilled_ == 0; }

  void clear() {
    memory_.clear();
    if (spilled_ > 0) {
      if (fseek(file_, 0, SEEK_SET) != 0 || ftruncate(fileno(file_), 0) != 0) fail();
      spilled_ = 0;
    }
  }

 private:
  static constexpr size_t kInMemory = size_t{1} << 16;

  [[noreturn]] void fail() {
    complain(std::string("temporary file error: ") + strerror(errno));
    exit(1);
  }

  std::string memory_;
  FILE* file_ = nullptr;
  uint64_t spilled_ = 0;
};

// Writes each VALUE's result as text or as a JSON object.
class Printer {
 public:
  explicit Printer(bool json) : json_(json), input_(out) {
    if (json_) out.put('[');
  }

  // A VALUE in pieces: start(), add() for each piece, end(). A blank line of
  // standard input (skipBlank) is skipped and counts as decoded; a blank
  // argument is a VALUE without a match.
  ZELNAME_HOT void start(const Kind& kind, bool skipBlank) {
    kind_ = &kind;
    value_.reset();
    holding_ = json_ && skipBlank;
    skipBlank_ = skipBlank;
    if (json_ && !holding_) startElement();
  }

  ZELNAME_HOT void add(const char* data, size_t size, bool lasting) {
    // The VALUE sees every byte, held blanks too: a CR among them is part
    // of it.
    if (json_ && (!holding_ || hold(data, size))) input_.add(data, size);
    value_.add(data, size, lasting);
  }

  // False on a miss.
  ZELNAME_HOT bool end() {
    if (value_.size() == 0 && skipBlank_) {  // JSON too: still holding
      held_.clear();
      return true;
    }
    decode(*kind_, value_, &result_);
    const Kind& kind = *kind_;
    if (json_) {
      input_.end();
      if (result_.row != nullptr) {
        out.put(result_.row->json.data(), result_.row->json.size());
      } else {
        out.put(", \"value\": ");
        if (result_.hasValue) {
          out.putDecimal(result_.value);
        } else {
          out.put("null");
        }
        out.put(", \"text\": null, \"error\": ");
        writeJson(out, result_.error.data(), result_.error.size());
        out.put('}');
      }
    } else if (result_.row == nullptr) {
      messages->put("zelname: ");
      messages->put(kind.name, strlen(kind.name));
      messages->put(": ");
      messages->put(result_.error.data(), result_.error.size());
      messages->put('\n');
    } else {
      const Row& row = *result_.row;
      if (result_.fromNumber) {
        out.putPadded(row.textLine.data(), row.textLineSize);
      } else {
        out.putPadded(row.valueLine.data(), row.valueLineSize);
      }
    }
    return result_.row != nullptr;
  }

  bool value(const Kind& kind, const char* input, size_t size) {
    start(kind, false);
    add(input, size, true);
    return end();
  }

  void row(const Kind& kind, const Row& row) {
    if (json_) {
      separate();
      out.put(kind.json.data(), kind.json.size());
      out.put(row.json.data(), row.json.size());
    } else {
      out.put(kind.name, strlen(kind.name));
      out.put('\t');
      out.putDecimal(row.value);
      out.put('\t');
      out.put(row.text, row.length);
      out.put('\n');
    }
  }

  void finish() {
    if (!json_) return;
    if (first_) {
      out.put("]\n");
    } else {
      out.put("\n]\n");
    }
  }

 private:
  void separate() {
    if (first_) {
      out.put("\n  ");
    } else {
      out.put(",\n  ");
    }
    first_ = false;
  }

  // The element of a line of standard input starts only once the line is
  // known not to be blank: until then its blanks are held. False while the
  // line is still blank.
  bool hold(const char* data, size_t size) {
    size_t blank = 0;
    while (blank < size && (data[blank] == ' ' || data[blank] == '\t' || data[blank] == '\r'))
      ++blank;
    if (blank == size) {
      held_.add(data, size);
      return false;
    }
    holding_ = false;
    startElement();
    if (!held_.empty()) {
      held_.replay([this](const char* blanks, size_t length) { input_.add(blanks, length); });
    }
    return true;
  }

  void startElement() {
    // ",\n  {...\"input\": " in one copy; the first element goes without
    // the comma.
    const std::string& start = kind_->jsonInput;
    out.put(start.data() + first_, start.size() - first_);
    first_ = false;
    input_.begin();
  }

  bool json_;
  bool first_ = true;
  const Kind* kind_ = nullptr;
  bool holding_ = false;
  bool skipBlank_ = false;
  HeldBlanks held_;
  JsonString input_;
  Value value_;
  Decoded result_;
};

// The VALUEs of standard input, one per line, decoded as their bytes arrive.
bool decodeStandardInput(const Kind& kind, Printer& printer) {
  LineReader reader(STDIN_FILENO, flushAll);
  bool allDecoded = true;
  LineReader::Piece piece;
  printer.start(kind, true);
  while (reader.next(&piece)) {
    printer.add(piece.data, piece.size, piece.ends);
    if (piece.ends) {
      if (!printer.end()) allDecoded = false;
      printer.start(kind, true);
    }
  }
  if (reader.error() != 0) {
    complain(std::string("read error: ") + strerror(reader.error()));
    return false;
  }
  return allDecoded;
}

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

int run(int argc, char** argv) {
  if (sameFile(STDOUT_FILENO, STDERR_FILENO)) messages = &out;
  Output::beforeExit(flushMessages);
  bool listMode = false;
  bool annotateMode = false;
  bool json = false;
  std::vector<const char*> operands;
  bool optionsEnded = false;
  const std::vector<Kind> kinds = loadKinds();
  const std::string names = kindNames(kinds);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A negative number is a VALUE, not an option; so is "-".
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0' || (arg[1] >= '0' && arg[1] <= '9') ||
        (arg[1] == '-' && arg[2] >= '0' && arg[2] <= '9')) {
      operands.push_back(arg);
    } else if (strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (strcmp(arg, "--list") == 0) {
      listMode = true;
    } else if (strcmp(arg, "--annotate") == 0) {
      annotateMode = true;
    } else if (strcmp(arg, "--json") == 0) {
      json = true;
    } else if (strcmp(arg, "--help") == 0) {
      printHelp(kinds);
      return finish(0);
    } else if (strcmp(arg, "--version") == 0) {
      out.put(kVersion, sizeof kVersion - 1);
      return finish(0);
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
      return finish(0);
    }
  }

  if (annotateMode) {
    if (listMode) usageError("--annotate and --list are exclusive");
    if (json) usageError("--annotate writes the log as it came, not JSON: drop --json");
    std::vector<AnnotateKey> keys;
    std::string error;
    if (!annotateKeys(operands, kinds, &keys, &error)) usageError(error);
    LineReader reader(STDIN_FILENO, flushAll);
    if (!annotate(reader, keys, out)) {
      complain(std::string("read error: ") + strerror(reader.error()));
      return finish(1);
    }
    return finish(0);
  }

  const Kind* kind = nullptr;
  if (!operands.empty()) {
    kind = findKind(kinds, operands[0]);
    if (kind == nullptr)
      usageError("unknown kind " + quote(operands[0]) + " (one of: " + names + ")");
  }

  if (listMode && operands.size() > 1) {
    usageError("extra operand " + quote(operands[1]) + " after --list KIND");
  }
  if (!listMode && kind == nullptr) usageError("missing KIND (one of: " + names + ")");

  Printer printer(json);
  if (listMode) {
    for (const Kind& each : kinds) {
      if (kind != nullptr && kind != &each) continue;
      for (const Row& row : each.rows) printer.row(each, row);
    }
    printer.finish();
    return finish(0);
  }
  bool allDecoded = true;
  if (operands.size() == 1) {
    allDecoded = decodeStandardInput(*kind, printer);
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
