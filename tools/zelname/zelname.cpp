// zelname: turns the connectivity service's enumeration values into their
// display texts and back, from the library's own tables.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include <zelutils/ZelUtils.h>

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

const Kind* findKind(const std::vector<Kind>& kinds, const char* name) {
  for (const Kind& kind : kinds) {
    if (strcmp(kind.name, name) == 0) return &kind;
  }
  return nullptr;
}

void printUsage(FILE* out) {
  fputs(
      "usage: zelname KIND VALUE...\n"
      "       zelname --list [KIND]\n"
      "       zelname --help\n"
      "\n"
      "Decodes the connectivity service's enumerations.\n"
      "KIND is one of: cmd msg state rat subtype ret\n"
      "A VALUE that is a decimal or 0x hexadecimal integer (negatives allowed)\n"
      "prints its display text; any other VALUE is a display text and prints\n"
      "its number. One line is printed for each VALUE.\n"
      "--list prints KIND<TAB>VALUE<TAB>TEXT for every row, or for one KIND.\n"
      "\n"
      "Exit status: 0 when every VALUE was decoded, 1 when some VALUE has no\n"
      "match or is out of range, 2 on a usage error.\n",
      out);
}

// One line on stderr, after what stdout already holds, so the lines of a run
// stay in argument order.
__attribute__((format(printf, 1, 2))) void complain(const char* format, ...) {
  fflush(stdout);
  fputs("zelname: ", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}

enum class Parse { kNotANumber, kOutOfRange, kOk };

// Optional sign, then decimal digits or 0x and hexadecimal digits.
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

// Prints one line for the value; false when it has no match.
bool decode(const Kind& kind, const char* arg) {
  int32_t value = 0;
  switch (parseInt32(arg, &value)) {
    case Parse::kOk: {
      const char* text = kind.lookup(value);
      if (text == ZelUtils::EMPTY_STRING) {
        complain("%s: no text for value %s", kind.name, arg);
        return false;
      }
      printf("%s\n", text);
      return true;
    }
    case Parse::kOutOfRange:
      complain("%s: %s is outside the 32-bit signed range", kind.name, arg);
      return false;
    case Parse::kNotANumber:
      break;
  }
  for (const Row& row : kind.rows) {
    if (strcmp(row.text, arg) == 0) {
      printf("%d\n", static_cast<int>(row.value));
      return true;
    }
  }
  complain("%s: no value has the text \"%s\"", kind.name, arg);
  return false;
}

void list(const Kind& kind) {
  for (const Row& row : kind.rows) printf("%s\t%d\t%s\n", kind.name, static_cast<int>(row.value), row.text);
}

int usageError() {
  printUsage(stderr);
  return 2;
}

// Output that could not be written is an error, not a silent success.
int finish(int status) {
  if (fflush(stdout) != 0 || ferror(stdout)) {
    complain("could not write the output");
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usageError();
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    printUsage(stdout);
    return finish(0);
  }
  const std::vector<Kind> kinds = loadKinds();
  if (strcmp(argv[1], "--list") == 0) {
    if (argc > 3) return usageError();
    if (argc == 3) {
      const Kind* kind = findKind(kinds, argv[2]);
      if (kind == nullptr) return usageError();
      list(*kind);
    } else {
      for (const Kind& kind : kinds) list(kind);
    }
    return finish(0);
  }
  const Kind* kind = findKind(kinds, argv[1]);
  if (kind == nullptr || argc < 3) return usageError();
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    if (!decode(*kind, argv[i])) status = 1;
  }
  return finish(status);
}
