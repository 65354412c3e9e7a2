// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname: turns the connectivity service's enumeration values into their
// display texts and back, from the library's own tables.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include <zelutils/ZelUtils.h>

#include "kinds.h"

#ifndef ZELUTILS_VERSION
#define ZELUTILS_VERSION "unknown"
#endif

namespace {

// An input shown in a message is cut once its quoted form reaches this many
// bytes, and marked with "...": a message costs what it shows, whatever the
// size of the input, and always keeps its reason.
constexpr size_t kShownBytes = 256;

// The length of the well-formed UTF-8 sequence at text (size bytes left), or
// 0: overlong forms, UTF-16 surrogates and code points past U+10FFFF are not.
size_t utf8Length(const unsigned char* text, size_t size) {
  const unsigned char c = text[0];
  const size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                        : c >= 0xe0 && c <= 0xef ? 3
                        : c >= 0xf0 && c <= 0xf4 ? 4
                                                 : 0;
  if (length == 0 || length > size) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xc0) != 0x80) return 0;
  }
  if ((c == 0xe0 && text[1] < 0xa0) || (c == 0xed && text[1] > 0x9f) ||
      (c == 0xf0 && text[1] < 0x90) || (c == 0xf4 && text[1] > 0x8f)) {
    return 0;
  }
  return length;
}

// Writes text as a JSON string to sink (anything with put(data, size)):
// quotes, backslashes and control bytes escaped; valid UTF-8 kept, any other
// byte replaced by U+FFFD so the document stays valid.
template <typename Sink>
void writeJson(Sink& sink, const char* text, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + size;
  sink.put("\"", 1);
  while (p < end) {
    const unsigned char* run = p;  // bytes that go out as they are
    while (p < end && *p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') ++p;
    sink.put(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p == end) break;
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      sink.put(escaped, 2);
      ++p;
    } else if (c < 0x80) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      sink.put(escape, 6);
      ++p;
    } else if (const size_t length = utf8Length(p, static_cast<size_t>(end - p))) {
      sink.put(reinterpret_cast<const char*>(p), length);
      p += length;
    } else {
      sink.put("\\ufffd", 6);
      ++p;
    }
  }
  sink.put("\"", 1);
}

// The same into a string, for the texts, once at start-up.
std::string jsonString(const char* text) {
  struct {
    std::string json;
    void put(const char* data, size_t size) { json.append(data, size); }
  } sink;
  writeJson(sink, text, strlen(text));
  return sink.json;
}

struct Row {
  int32_t value;
  const char* text;
  size_t length;
  std::string json;  // ", \"text\": " and the text as a JSON string, made once
};

struct Kind {
  const char* name;
  std::string json;       // "{\"kind\": \"NAME\", ", made once
  std::vector<Row> rows;  // ascending by value, as the table holds them
  int64_t first = 0;      // the value of dense[0]
  // The index in rows of each value from `first` on, or -1: indices, not
  // pointers, so a Kind stays valid wherever it is moved or copied.
  std::vector<int32_t> dense;

  const Row* find(int32_t value) const {
    if (dense.empty()) {  // values too far apart to index
      const auto row = std::lower_bound(rows.begin(), rows.end(), value,
                                        [](const Row& each, int32_t v) { return each.value < v; });
      return row != rows.end() && row->value == value ? &*row : nullptr;
    }
    const int64_t index = static_cast<int64_t>(value) - first;
    if (index < 0 || index >= static_cast<int64_t>(dense.size())) return nullptr;
    const int32_t row = dense[static_cast<size_t>(index)];
    return row < 0 ? nullptr : &rows[static_cast<size_t>(row)];
  }
};

// zelname decodes from a copy of the library's filled tables, indexed by
// value, rather than through the lookups: a miss is zelname's to report, so
// a build with a diagnostic sink still prints one line for it, and a value
// costs an index instead of a tree search.
template <typename Enum>
Kind kindOf(const char* name, const std::map<Enum, const char* const>& table) {
  Kind kind;
  kind.name = name;
  kind.json = std::string("{\"kind\": \"") + name + "\", ";
  for (const auto& row : table) {
    kind.rows.push_back({static_cast<int32_t>(row.first), row.second, strlen(row.second),
                         ", \"text\": " + jsonString(row.second)});
  }
  // Indexed by value when the values lie close together, as every kind's do.
  constexpr int64_t kMaxSpan = 1 << 16;
  if (!kind.rows.empty() &&
      static_cast<int64_t>(kind.rows.back().value) - kind.rows.front().value < kMaxSpan) {
    kind.first = kind.rows.front().value;
    kind.dense.resize(static_cast<size_t>(kind.rows.back().value - kind.first + 1), -1);
    for (size_t i = 0; i < kind.rows.size(); ++i) {
      kind.dense[static_cast<size_t>(kind.rows[i].value - kind.first)] = static_cast<int32_t>(i);
    }
  }
  return kind;
}

std::vector<Kind> loadKinds() {
  ZelUtils::init();
  std::vector<Kind> kinds;
#define ZELNAME_KIND(name, Enum, lookup, table) kinds.push_back(kindOf(#name, ZelUtils::table));
  ZELUTILS_KINDS(ZELNAME_KIND)
#undef ZELNAME_KIND
  return kinds;
}

// "cmd msg ...", for the help and the usage errors.
std::string kindNames(const std::vector<Kind>& kinds) {
  std::string names;
  for (const Kind& kind : kinds) names += (names.empty() ? "" : " ") + std::string(kind.name);
  return names;
}

const Kind* findKind(const std::vector<Kind>& kinds, const char* name) {
  for (const Kind& kind : kinds) {
    if (strcmp(kind.name, name) == 0) return &kind;
  }
  return nullptr;
}

constexpr char kHelp[] =
    "Usage: zelname [OPTION]... KIND [VALUE]...\n"
    "  or:  zelname [OPTION]... --list [KIND]\n"
    "Decode the connectivity service's enumerations with libzelutils' own tables.\n"
    "\n"
    "KIND is one of: @KINDS@.\n"
    "A VALUE that is an integer prints its display text; any other VALUE is a\n"
    "display text and prints its number; one line is printed per VALUE. With no\n"
    "VALUE, values are read from standard input, one per line, whatever bytes the\n"
    "line holds; blank lines are skipped. Blanks around a VALUE and a carriage\n"
    "return at its end are not part of it, on the command line and on standard\n"
    "input alike; blanks inside it are (\"unknown or invalid\").\n"
    "\n"
    "An integer is decimal, or hexadecimal after 0x or 0X, with an optional + or -\n"
    "sign; a leading 0 is decimal, not octal. Every display text starts with a\n"
    "letter, so a VALUE that starts with a digit, + or - must be a valid integer.\n"
    "\n"
    "      --list     print KIND<TAB>VALUE<TAB>TEXT for every row, or for one KIND\n"
    "      --json     print a JSON array of {\"kind\", \"value\", \"text\"} objects\n"
    "                 instead; for VALUEs each object also has \"input\", and a\n"
    "                 miss has \"text\": null and its \"error\"\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "      --         end the options, so that a VALUE may start with -\n"
    "\n"
    "A VALUE that has no match, is not a valid number or is out of range gets a\n"
    "one-line message on standard error (in the JSON output instead, with\n"
    "--json); the other VALUEs are still decoded. A long VALUE is shown shortened,\n"
    "ending in ..., in its message.\n"
    "\n"
    "Exit status:\n"
    " 0  if every VALUE was decoded,\n"
    " 1  if some VALUE was not, or the output could not be written,\n"
    " 2  on a usage error.\n"
    "\n"
    "Examples:\n"
    "  zelname msg 6 0x13           print the texts of messages 6 and 19\n"
    "  zelname ret ZEL_RET_OK       print 1\n"
    "  grep -o 'msg=[0-9]*' log | cut -d= -f2 | zelname msg\n";

constexpr char kVersion[] = "zelname (libzelutils) " ZELUTILS_VERSION
                            "\n"
                            "Copyright (C) 2026 The libzelutils Authors.\n"
                            "License Apache-2.0: Apache License, Version 2.0 "
                            "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

[[noreturn]] void writeFailed(int cause) {
  const std::string line = std::string("zelname: write error: ") + strerror(cause) + "\n";
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
    // Nothing is left to tell; the status says it.
  }
  exit(1);
}

// Writes all of it to the descriptor, or ends the run with the cause.
void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (fd != STDOUT_FILENO) return;  // stderr has no one left to tell
      writeFailed(errno);
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// All of standard output goes through one block buffer: a line is a copy of
// a text of known length, and the first failed write ends the run with its
// cause instead of being noticed (or not) at exit.
class Output {
 public:
  void put(const char* data, size_t size) {
    if (size > sizeof buffer_ - used_) {
      flush();
      if (size > sizeof buffer_) return writeAll(STDOUT_FILENO, data, size);
    }
    memcpy(buffer_ + used_, data, size);
    used_ += size;
  }
  void put(const std::string& text) { put(text.data(), text.size()); }
  template <size_t N>
  void put(const char (&literal)[N]) {
    put(literal, N - 1);
  }
  void put(char c) { put(&c, 1); }
  void put(int32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put(digits, static_cast<size_t>(end - digits));
  }
  void flush() {
    writeAll(STDOUT_FILENO, buffer_, used_);
    used_ = 0;
  }

 private:
  char buffer_[1 << 16];
  size_t used_ = 0;
};

Output out;

// One line on stderr, after what stdout already holds, so that the lines of a
// run keep their order when both go to the same file.
void complain(const std::string& message) {
  out.flush();
  const std::string line = "zelname: " + message + "\n";
  writeAll(STDERR_FILENO, line.data(), line.size());
}

[[noreturn]] void usageError(const std::string& message) {
  complain(message);
  static constexpr char kTry[] = "Try 'zelname --help' for more information.\n";
  writeAll(STDERR_FILENO, kTry, sizeof kTry - 1);
  exit(2);
}

// Shell-style quoting of a user's input for a message, as coreutils quotes
// file names: 'text', with a quote, a control byte or a non-ASCII byte put
// outside the quotes as \' or $'\n' / $'\0' / $'\033', so a message stays one
// line. Stops at kShownBytes of output and marks the cut with "...".
std::string quote(const char* text, size_t size) {
  std::string quoted;
  bool open = false;
  size_t i = 0;
  for (; i < size && quoted.size() < kShownBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool plain = c >= 0x20 && c < 0x7f && c != '\'';
    if (plain != open) {
      quoted += '\'';
      open = plain;
    }
    if (plain) {
      quoted += static_cast<char>(c);
    } else if (c == '\'') {
      quoted += "\\'";
    } else if (c == '\n' || c == '\t' || c == '\r' || c == '\0') {
      quoted += c == '\n' ? "$'\\n'" : c == '\t' ? "$'\\t'" : c == '\r' ? "$'\\r'" : "$'\\0'";
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "$'\\%03o'", c);
      quoted += escape;
    }
  }
  if (i < size) {
    if (!open) quoted += '\'';
    quoted += "...";
    open = true;
  }
  if (quoted.empty()) return "''";
  if (open) quoted += '\'';
  return quoted;
}

std::string quote(const char* text) { return quote(text, strlen(text)); }

// A number as the user wrote it, cut like a quoted input when it is long.
std::string shown(const char* text, size_t size) {
  if (size <= kShownBytes) return std::string(text, size);
  return std::string(text, kShownBytes) + "...";
}

enum class Parse { kNotANumber, kOutOfRange, kOk };

bool startsLikeANumber(const char* text, size_t size) {
  return size > 0 && ((*text >= '0' && *text <= '9') || *text == '+' || *text == '-');
}

// Optional sign, then decimal digits (a leading 0 is still decimal) or 0x and
// hexadecimal digits. Long inputs saturate instead of wrapping around.
Parse parseInt32(const char* p, size_t size, int32_t* result) {
  const char* const end = p + size;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  unsigned base = 10;
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (p == end) return Parse::kNotANumber;
  const uint64_t kLimit = uint64_t{1} << 32;  // anything past this is out of range
  uint64_t magnitude = 0;
  for (; p < end; ++p) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<unsigned>(*p - '0');
    } else if (base == 16 && *p >= 'a' && *p <= 'f') {
      digit = static_cast<unsigned>(*p - 'a' + 10);
    } else if (base == 16 && *p >= 'A' && *p <= 'F') {
      digit = static_cast<unsigned>(*p - 'A' + 10);
    } else {
      return Parse::kNotANumber;
    }
    if (magnitude <= kLimit) magnitude = magnitude * base + digit;
  }
  const uint64_t maxMagnitude = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > maxMagnitude) return Parse::kOutOfRange;
  *result = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
  return Parse::kOk;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// What became of one VALUE: its row, or why there is none.
struct Decoded {
  const Row* row = nullptr;  // null on a miss
  bool fromNumber = false;   // the VALUE was an integer, so the text is printed
  bool hasValue = false;
  int32_t value = 0;
  std::string error;  // the reason of a miss, without the kind
};

// value/size is the VALUE with its surrounding blanks and CR already taken off.
Decoded decode(const Kind& kind, const char* value, size_t size) {
  Decoded result;
  switch (parseInt32(value, size, &result.value)) {
    case Parse::kOk:
      result.hasValue = true;
      result.fromNumber = true;
      result.row = kind.find(result.value);
      if (result.row == nullptr) result.error = "no text for value " + shown(value, size);
      return result;
    case Parse::kOutOfRange:
      result.error = shown(value, size) + " is outside the 32-bit signed range";
      return result;
    case Parse::kNotANumber:
      break;
  }
  if (startsLikeANumber(value, size)) {
    result.error = quote(value, size) + " is not a valid number";
    return result;
  }
  for (const Row& row : kind.rows) {
    if (row.length == size && memcmp(row.text, value, size) == 0) {
      result.row = &row;
      result.hasValue = true;
      result.value = row.value;
      return result;
    }
  }
  result.error = "no value has the text " + quote(value, size);
  return result;
}

// Writes each VALUE's result as text or as a JSON object.
class Printer {
 public:
  explicit Printer(bool json) : json_(json) {
    if (json_) out.put('[');
  }

  // input/size is the VALUE as given, a stdin line without its newline. False
  // on a miss. A blank line of standard input is skipped and counts as
  // decoded; a blank argument is a VALUE without a match.
  bool value(const Kind& kind, const char* input, size_t size, bool skipBlank = false) {
    const char* value = input;
    size_t length = size;
    while (length > 0 && isBlank(*value)) ++value, --length;
    while (length > 0 && (isBlank(value[length - 1]) || value[length - 1] == '\r')) --length;
    if (length == 0 && skipBlank) return true;
    const Decoded result = decode(kind, value, length);
    if (json_) {
      separate();
      out.put(kind.json);
      out.put("\"input\": ");
      writeJson(out, input, size);
      out.put(", \"value\": ");
      if (result.hasValue) {
        out.put(result.value);
      } else {
        out.put("null");
      }
      if (result.row != nullptr) {
        out.put(result.row->json);
      } else {
        out.put(", \"text\": null, \"error\": ");
        writeJson(out, result.error.data(), result.error.size());
      }
      out.put('}');
    } else if (result.row == nullptr) {
      complain(std::string(kind.name) + ": " + result.error);
    } else if (result.fromNumber) {
      out.put(result.row->text, result.row->length);
      out.put('\n');
    } else {
      out.put(result.value);
      out.put('\n');
    }
    return result.row != nullptr;
  }

  void row(const Kind& kind, const Row& row) {
    if (json_) {
      separate();
      out.put(kind.json);
      out.put("\"value\": ");
      out.put(row.value);
      out.put(row.json);
      out.put('}');
    } else {
      out.put(kind.name, strlen(kind.name));
      out.put('\t');
      out.put(row.value);
      out.put('\t');
      out.put(row.text, row.length);
      out.put('\n');
    }
  }

  void finish() {
    if (json_) out.put(first_ ? "]\n" : "\n]\n");
  }

 private:
  void separate() {
    out.put(first_ ? "\n  " : ",\n  ");
    first_ = false;
  }

  bool json_;
  bool first_ = true;
};

// The VALUEs of standard input, one per line, read in blocks. A line is its
// bytes up to the newline, NUL bytes and all; only the longest line is kept
// in memory, and only while it spans blocks.
bool decodeStandardInput(const Kind& kind, Printer& printer) {
  static char block[1 << 16];
  std::string pending;  // the start of a line that the next block goes on with
  bool allDecoded = true;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      complain(std::string("read error: ") + strerror(errno));
      return false;
    }
    if (got == 0) break;
    const char* p = block;
    const char* const end = block + got;
    while (p < end) {
      const char* newline = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
      if (newline == nullptr) {
        pending.append(p, static_cast<size_t>(end - p));
        break;
      }
      bool decoded;
      if (pending.empty()) {
        decoded = printer.value(kind, p, static_cast<size_t>(newline - p), true);
      } else {
        pending.append(p, static_cast<size_t>(newline - p));
        decoded = printer.value(kind, pending.data(), pending.size(), true);
        pending.clear();
      }
      if (!decoded) allDecoded = false;
      p = newline + 1;
    }
  }
  if (!pending.empty() && !printer.value(kind, pending.data(), pending.size(), true))
    allDecoded = false;
  return allDecoded;
}

int finish(int status) {
  out.flush();
  return status;
}

void printHelp(const std::string& names) {
  std::string help = kHelp;
  help.replace(help.find("@KINDS@"), 7, names);
  out.put(help);
}

}  // namespace

int main(int argc, char** argv) {
  bool listMode = false;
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
    } else if (strcmp(arg, "--json") == 0) {
      json = true;
    } else if (strcmp(arg, "--help") == 0) {
      printHelp(names);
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
      printHelp(names);
      return finish(0);
    }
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
