// zelname: turns the connectivity service's enumeration values into their
// display texts and back, from the library's own tables.
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include <zelutils/ZelUtils.h>

#ifndef ZELUTILS_VERSION
#define ZELUTILS_VERSION "unknown"
#endif

namespace {

struct Row {
  int32_t value;
  const char* text;
};

struct Kind {
  const char* name;
  std::vector<Row> rows;  // ascending by value, as the table holds them
  const char* (*lookup)(int32_t value);
};

template <typename Enum, const char* (*Lookup)(Enum)>
const char* lookupAs(int32_t value) {
  return Lookup(static_cast<Enum>(value));
}

template <typename Enum>
std::vector<Row> rowsOf(const std::map<Enum, const char* const>& table) {
  std::vector<Row> rows;
  for (const auto& row : table) rows.push_back({static_cast<int32_t>(row.first), row.second});
  return rows;
}

std::vector<Kind> loadKinds() {
  ZelUtils::init();
  return {
      {"cmd", rowsOf(ZelUtils::cmd), &lookupAs<zel_cmd_enum_type, &ZelUtils::getZelCmdStr>},
      {"msg", rowsOf(ZelUtils::msg), &lookupAs<zel_msg_enum_type, &ZelUtils::getZelMsgStr>},
      {"state", rowsOf(ZelUtils::netState),
       &lookupAs<zel_network_state_enum_type, &ZelUtils::getZelNwStateStr>},
      {"rat", rowsOf(ZelUtils::ratType), &lookupAs<zel_rat_type, &ZelUtils::getZelRatStr>},
      {"subtype", rowsOf(ZelUtils::ratSubtype),
       &lookupAs<zel_rat_subtype, &ZelUtils::getZelRatSubTypeStr>},
      {"ret", rowsOf(ZelUtils::retType), &lookupAs<ZelRetType, &ZelUtils::getZelRetTypeStr>},
  };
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
    "KIND is one of: %s.\n"
    "A VALUE that is an integer prints its display text; any other VALUE is a\n"
    "display text and prints its number; one line is printed per VALUE. With no\n"
    "VALUE, values are read from standard input, one per line; blank lines are\n"
    "skipped.\n"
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
    "--json); the other VALUEs are still decoded.\n"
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

// Shell-style quoting of a user's argument for a message, as coreutils quotes
// file names: 'text', with a quote, a control byte or a non-ASCII byte put
// outside the quotes as \' or $'\n' / $'\033', so a message stays one line.
std::string quote(const char* text) {
  std::string quoted;
  bool open = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
    const unsigned char c = *p;
    const bool plain = c >= 0x20 && c < 0x7f && c != '\'';
    if (plain != open) {
      quoted += '\'';
      open = plain;
    }
    if (plain) {
      quoted += static_cast<char>(c);
    } else if (c == '\'') {
      quoted += "\\'";
    } else {
      char escape[8];
      const char* named = c == '\n' ? "n" : c == '\t' ? "t" : c == '\r' ? "r" : nullptr;
      if (named != nullptr) {
        snprintf(escape, sizeof escape, "\\%s", named);
      } else {
        snprintf(escape, sizeof escape, "\\%03o", c);
      }
      quoted += std::string("$'") + escape + "'";
    }
  }
  if (quoted.empty()) return "''";
  if (open) quoted += '\'';
  return quoted;
}

// A JSON string: quotes, backslashes and control bytes escaped; valid UTF-8
// kept, any other byte replaced by U+FFFD so the document stays valid.
std::string jsonString(const char* text) {
  std::string json = "\"";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != '\0') {
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
      ++p;
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
      ++p;
    } else if (c < 0x80) {
      json += static_cast<char>(c);
      ++p;
    } else {
      // Length of a well-formed UTF-8 sequence starting here, or 0.
      size_t length = 0;
      if (c >= 0xc2 && c <= 0xdf) length = 2;
      else if (c >= 0xe0 && c <= 0xef) length = 3;
      else if (c >= 0xf0 && c <= 0xf4) length = 4;
      for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80) length = 0;
      }
      // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
      if ((c == 0xe0 && length && p[1] < 0xa0) || (c == 0xed && length && p[1] > 0x9f) ||
          (c == 0xf0 && length && p[1] < 0x90) || (c == 0xf4 && length && p[1] > 0x8f)) {
        length = 0;
      }
      if (length == 0) {
        json += "\\ufffd";
        ++p;
      } else {
        json.append(reinterpret_cast<const char*>(p), length);
        p += length;
      }
    }
  }
  json += '"';
  return json;
}

[[noreturn]] void writeFailed(int cause) {
  fprintf(stderr, "zelname: write error: %s\n", strerror(cause));
  exit(1);
}

// All of standard output goes through here, so the first failed write ends the
// run with its cause instead of being noticed (or not) at exit.
void writeOut(const char* data, size_t size) {
  if (fwrite(data, 1, size, stdout) != size) writeFailed(errno);
}

void writeOut(const std::string& text) { writeOut(text.data(), text.size()); }

// "zelname: " and the formatted message, as one line on stderr.
__attribute__((format(printf, 1, 0))) void printMessage(const char* format, va_list args) {
  char line[1024];
  vsnprintf(line, sizeof line, format, args);
  fprintf(stderr, "zelname: %s\n", line);
}

// One line on stderr, after what stdout already holds, so that the lines of a
// run keep their order when both go to the same file.
__attribute__((format(printf, 1, 2))) void complain(const char* format, ...) {
  if (fflush(stdout) != 0) writeFailed(errno);
  va_list args;
  va_start(args, format);
  printMessage(format, args);
  va_end(args);
}

[[noreturn]] __attribute__((format(printf, 1, 2))) void usageError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  printMessage(format, args);
  va_end(args);
  fputs("Try 'zelname --help' for more information.\n", stderr);
  exit(2);
}

enum class Parse { kNotANumber, kOutOfRange, kOk };

bool startsLikeANumber(const char* text) {
  return (*text >= '0' && *text <= '9') || *text == '+' || *text == '-';
}

// Optional sign, then decimal digits (a leading 0 is still decimal) or 0x and
// hexadecimal digits. Long inputs saturate instead of wrapping around.
Parse parseInt32(const char* text, int32_t* out) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (*p == '\0') return Parse::kNotANumber;
  const uint64_t kLimit = uint64_t{1} << 32;  // anything past this is out of range
  uint64_t magnitude = 0;
  for (; *p != '\0'; ++p) {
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
  *out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                  : static_cast<int32_t>(magnitude);
  return Parse::kOk;
}

// What became of one VALUE: its value and text, or why there is none.
struct Decoded {
  bool hasValue = false;
  bool fromNumber = false;  // the VALUE was an integer, so the text is printed
  int32_t value = 0;
  const char* text = nullptr;  // null on a miss
  std::string error;           // the reason of a miss, without the kind
};

Decoded decode(const Kind& kind, const char* arg) {
  Decoded result;
  switch (parseInt32(arg, &result.value)) {
    case Parse::kOk: {
      result.hasValue = true;
      result.fromNumber = true;
      const char* text = kind.lookup(result.value);
      if (text == ZelUtils::EMPTY_STRING) {
        result.error = std::string("no text for value ") + arg;
      } else {
        result.text = text;
      }
      return result;
    }
    case Parse::kOutOfRange:
      result.error = std::string(arg) + " is outside the 32-bit signed range";
      return result;
    case Parse::kNotANumber:
      break;
  }
  if (startsLikeANumber(arg)) {
    result.error = quote(arg) + " is not a valid number";
    return result;
  }
  for (const Row& row : kind.rows) {
    if (strcmp(row.text, arg) == 0) {
      result.hasValue = true;
      result.value = row.value;
      result.text = row.text;
      return result;
    }
  }
  result.error = "no value has the text " + quote(arg);
  return result;
}

// Writes one VALUE's result as text or as a JSON object; false on a miss.
class Printer {
 public:
  explicit Printer(bool json) : json_(json) {
    if (json_) writeOut("[");
  }

  bool value(const Kind& kind, const char* arg) {
    const Decoded result = decode(kind, arg);
    if (json_) {
      std::string object = std::string("{\"kind\": \"") + kind.name + "\", \"input\": " +
                           jsonString(arg) + ", \"value\": " +
                           (result.hasValue ? std::to_string(result.value) : "null") +
                           ", \"text\": " + (result.text ? jsonString(result.text) : "null");
      if (!result.error.empty()) object += ", \"error\": " + jsonString(result.error.c_str());
      separate();
      writeOut(object + "}");
    } else if (result.text == nullptr) {
      complain("%s: %s", kind.name, result.error.c_str());
    } else if (result.fromNumber) {
      writeOut(std::string(result.text) + "\n");
    } else {
      writeOut(std::to_string(result.value) + "\n");
    }
    return result.text != nullptr;
  }

  void row(const Kind& kind, const Row& row) {
    if (json_) {
      separate();
      writeOut(std::string("{\"kind\": \"") + kind.name + "\", \"value\": " + std::to_string(row.value) +
               ", \"text\": " + jsonString(row.text) + "}");
    } else {
      writeOut(std::string(kind.name) + "\t" + std::to_string(row.value) + "\t" + row.text + "\n");
    }
  }

  void finish() {
    if (json_) writeOut(first_ ? "]\n" : "\n]\n");
  }

 private:
  void separate() {
    writeOut(first_ ? "\n  " : ",\n  ");
    first_ = false;
  }

  bool json_;
  bool first_ = true;
};

bool isBlank(const char* line) {
  for (; *line != '\0'; ++line) {
    if (*line != ' ' && *line != '\t' && *line != '\r') return false;
  }
  return true;
}

// The VALUEs of standard input, one per line.
bool decodeStandardInput(const Kind& kind, Printer& printer) {
  bool allDecoded = true;
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  errno = 0;
  while ((length = getline(&line, &capacity, stdin)) >= 0) {
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    if (!isBlank(line) && !printer.value(kind, line)) allDecoded = false;
    errno = 0;
  }
  const int cause = errno;
  free(line);
  if (ferror(stdin)) {
    complain("read error: %s", strerror(cause));
    return false;
  }
  return allDecoded;
}

int finish(int status) {
  if (fflush(stdout) != 0) writeFailed(errno);
  return status;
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
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0' ||
        (arg[1] >= '0' && arg[1] <= '9') || (arg[1] == '-' && arg[2] >= '0' && arg[2] <= '9')) {
      operands.push_back(arg);
    } else if (strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (strcmp(arg, "--list") == 0) {
      listMode = true;
    } else if (strcmp(arg, "--json") == 0) {
      json = true;
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      std::vector<char> help(sizeof kHelp + names.size());
      writeOut(help.data(), static_cast<size_t>(snprintf(help.data(), help.size(), kHelp, names.c_str())));
      return finish(0);
    } else if (strcmp(arg, "--version") == 0) {
      writeOut("zelname (libzelutils) " ZELUTILS_VERSION "\n"
               "Copyright (C) 2026 The libzelutils Authors.\n"
               "License Apache-2.0: Apache License, Version 2.0 <https://www.apache.org/licenses/LICENSE-2.0>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n");
      return finish(0);
    } else if (arg[1] == '-') {
      usageError("unrecognized option %s", quote(arg).c_str());
    } else {
      const char option[2] = {arg[1], '\0'};
      usageError("invalid option -- %s", quote(option).c_str());
    }
  }

  const Kind* kind = nullptr;
  if (!operands.empty()) {
    kind = findKind(kinds, operands[0]);
    if (kind == nullptr) usageError("unknown kind %s (one of: %s)", quote(operands[0]).c_str(), names.c_str());
  }

  if (listMode && operands.size() > 1) {
    usageError("extra operand %s after --list KIND", quote(operands[1]).c_str());
  }
  if (!listMode && kind == nullptr) usageError("missing KIND (one of: %s)", names.c_str());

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
      if (!printer.value(*kind, operands[i])) allDecoded = false;
    }
  }
  printer.finish();
  return finish(allDecoded ? 0 : 1);
}
