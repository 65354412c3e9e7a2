// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate --json's scanner on any bytes, cut into chunks anywhere
// (each chunk in a heap block of its own size, so a read past it is caught),
// against a model written here from the rule: each line parsed whole by
// recursive descent, its members judged by their name, their value and what
// follows it, with the library's own lookups for the texts. Also: a line the
// model finds valid JSON comes out valid JSON; the chunks change nothing;
// and annotating the output again changes nothing.
#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "annotate.h"
#include "fuzz_check.h"
#include "json.h"
#include "jsonlines.h"
#include "transcription.h"

namespace {

const std::vector<zelname::AnnotateKey>& fuzzKeys() {
  static const std::vector<zelname::Kind> kinds = zelname::loadKinds();
  static const std::vector<zelname::AnnotateKey> keys = [] {
    std::vector<zelname::AnnotateKey> all;
    std::string error;
    // A key that is another key's KEY_text, and an upper-case one.
    FUZZ_CHECK(zelname::annotateKeys({"CMD=cmd", "x=rat", "cmd_text=ret", "a=msg"}, false, kinds,
                                     &all, &error));
    return all;
  }();
  return keys;
}

std::string textOf(size_t key, int32_t value) {
  return zelutils_test::lookup(fuzzKeys()[key].kind->name, value);
}

class Collected : public zelname::FieldSink {
 public:
  void put(const char* data, size_t size) override { out.append(data, size); }
  std::string_view text(size_t key, int32_t value) override {
    FUZZ_CHECK(key < fuzzKeys().size());
    text_ = textOf(key, value);
    return text_;
  }
  void annotation(std::string_view) override { FUZZ_CHECK(!"(TEXT) in JSON lines"); }
  std::string out;

 private:
  std::string text_;
};

// The scanner over log, in chunks of step, step + 1, ... 17, 1, ... bytes
// (or whole for 0), each copied into a block of exactly its size.
std::string annotate(const std::string& log, unsigned step) {
  std::vector<std::string> names;
  for (const auto& key : fuzzKeys()) names.push_back(key.name);
  zelname::JsonFieldScanner scanner(names);
  Collected collected;
  size_t at = 0;
  for (unsigned n = step; at < log.size(); n = n % 17 + 1) {
    const size_t size = step == 0 ? log.size() : std::min<size_t>(n, log.size() - at);
    std::unique_ptr<char[]> chunk(new char[size]);
    memcpy(chunk.get(), log.data() + at, size);
    scanner.feed(chunk.get(), size, collected);
    at += size;
  }
  scanner.finish(collected);
  return collected.out;
}

// The model: one line, parsed as JSON's grammar has it.
class Model {
 public:
  explicit Model(const std::string& line) : s_(line) {}

  // The line with the members added; valid() says whether it was all JSON.
  std::string run() {
    size_t i = 0;
    while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t')) ++i;
    if (i < s_.size() && (s_[i] == '{' || s_[i] == '[')) {
      valid_ = value(&i, 0);
      if (valid_) {
        while (i < s_.size() && blank(s_[i])) ++i;
        valid_ = i == s_.size();
      }
    }
    std::string out;
    size_t copied = 0;
    for (const auto& insertion : inserted_) {
      out.append(s_, copied, insertion.first - copied);
      out += insertion.second;
      copied = insertion.first;
    }
    out.append(s_, copied, std::string::npos);
    return out;
  }
  bool valid() const { return valid_; }

 private:
  static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  void blanks(size_t* i) const {
    while (*i < s_.size() && blank(s_[*i])) ++*i;
  }
  bool at(size_t i, char c) const { return i < s_.size() && s_[i] == c; }

  // A string from its opening quote; *raw gets what is between the quotes,
  // *escaped whether a backslash is in it.
  bool string(size_t* i, std::string* raw, bool* escaped) {
    ++*i;
    const size_t start = *i;
    *escaped = false;
    while (*i < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[*i]);
      if (c == '"') {
        raw->assign(s_, start, *i - start);
        ++*i;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        *escaped = true;
        ++*i;
        if (*i >= s_.size()) return false;
        const char e = s_[*i];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k) {
            ++*i;
            if (*i >= s_.size() || !isxdigit(static_cast<unsigned char>(s_[*i]))) return false;
          }
        } else if (!strchr("\"\\/bfnrt", e) || e == 0) {
          return false;
        }
        ++*i;
        continue;
      }
      if (c < 0x80) {
        ++*i;
        continue;
      }
      const size_t length = zelname::utf8Length(
          reinterpret_cast<const unsigned char*>(s_.data()) + *i, s_.size() - *i);
      if (length == 0) return false;
      *i += length;
    }
    return false;
  }

  // A JSON number: *integer when it has no fraction or exponent.
  bool number(size_t* i, bool* integer) {
    size_t j = *i;
    if (at(j, '-')) ++j;
    if (at(j, '0')) {
      ++j;
    } else if (j < s_.size() && digit(s_[j])) {
      while (j < s_.size() && digit(s_[j])) ++j;
    } else {
      return false;
    }
    *integer = true;
    if (at(j, '.')) {
      *integer = false;
      ++j;
      if (!(j < s_.size() && digit(s_[j]))) return false;
      while (j < s_.size() && digit(s_[j])) ++j;
    }
    if (at(j, 'e') || at(j, 'E')) {
      *integer = false;
      ++j;
      if (at(j, '+') || at(j, '-')) ++j;
      if (!(j < s_.size() && digit(s_[j]))) return false;
      while (j < s_.size() && digit(s_[j])) ++j;
    }
    *i = j;
    return true;
  }

  // text as zelname reads a number: sign, then 0x and hex digits or decimal
  // digits, in the 32-bit range.
  static bool readNumber(const std::string& text, int32_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    }
    if (i == text.size()) return false;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      const int d = digit(c)                             ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
      if (d < 0) return false;
      magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (magnitude > (uint64_t{1} << 40)) magnitude = uint64_t{1} << 40;
    }
    if (magnitude > (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1)) return false;
    *value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                           : static_cast<int64_t>(magnitude));
    return true;
  }

  // Whether the member of key whose value ended at i gets its member, from
  // the bytes after it: '}' or a next name other than KEY_text, the bytes
  // being valid so far; at the 33rd run of held bytes (blanks, ',' and '"'),
  // without waiting.
  bool decide(size_t i, const std::string& textName) const {
    size_t runs = 0;
    char last = 0;
    bool comma = false;
    auto run = [&](char c) {
      if (c != last) ++runs;
      last = c;
      return runs > zelname::JsonFieldScanner::kMaxHeldRuns;
    };
    for (; i < s_.size(); ++i) {
      const char c = s_[i];
      if (blank(c)) {
        if (run(c)) return true;
      } else if (!comma && c == ',') {
        if (run(c)) return true;
        comma = true;
      } else if (!comma && c == '}') {
        return true;
      } else if (comma && c == '"') {
        if (run(c)) return true;
        size_t k = 0;
        for (++i; i < s_.size(); ++i, ++k) {
          const unsigned char d = static_cast<unsigned char>(s_[i]);
          if (k < textName.size() && d == static_cast<unsigned char>(textName[k])) continue;
          if (d == '"') return k != textName.size();
          return d >= 0x20 && (d < 0x80 || (d >= 0xc2 && d <= 0xf4));
        }
        return false;
      } else {
        return false;
      }
    }
    return false;
  }

  bool value(size_t* i, size_t depth) {
    if (*i >= s_.size()) return false;
    const char c = s_[*i];
    if (c == '{' || c == '[') {
      if (depth == zelname::JsonFieldScanner::kMaxDepth) return false;
      ++*i;
      blanks(i);
      if (at(*i, c == '{' ? '}' : ']')) {
        ++*i;
        return true;
      }
      for (;;) {
        if (c == '{') {
          if (!member(i, depth + 1)) return false;
        } else {
          blanks(i);
          if (!value(i, depth + 1)) return false;
          blanks(i);
        }
        if (at(*i, ',')) {
          ++*i;
          continue;
        }
        if (at(*i, c == '{' ? '}' : ']')) {
          ++*i;
          return true;
        }
        return false;
      }
    }
    if (c == '"') {
      std::string raw;
      bool escaped;
      return string(i, &raw, &escaped);
    }
    for (const char* literal : {"true", "false", "null"}) {
      if (s_.compare(*i, strlen(literal), literal) == 0) {
        *i += strlen(literal);
        return true;
      }
    }
    bool integer;
    return number(i, &integer);
  }

  // A member, and the blanks after its value.
  bool member(size_t* i, size_t depth) {
    blanks(i);
    std::string name;
    bool escaped;
    if (!at(*i, '"') || !string(i, &name, &escaped)) return false;
    blanks(i);
    if (!at(*i, ':')) return false;
    ++*i;
    blanks(i);
    int key = -1;
    const auto& keys = fuzzKeys();
    for (size_t k = 0; k < keys.size() && !escaped; ++k) {
      if (keys[k].name == name) key = static_cast<int>(k);
    }
    const size_t start = *i;
    int32_t parsed = 0;
    bool isNumber = false;
    if (key >= 0 && at(start, '"')) {
      std::string raw;
      bool rawEscaped;
      size_t j = start;
      isNumber = string(&j, &raw, &rawEscaped) && !rawEscaped && readNumber(raw, &parsed);
    } else if (key >= 0 && start < s_.size() && (s_[start] == '-' || digit(s_[start]))) {
      size_t j = start;
      bool integer = false;
      isNumber =
          number(&j, &integer) && integer && readNumber(s_.substr(start, j - start), &parsed);
    }
    if (!value(i, depth)) return false;
    if (isNumber) {
      const std::string text = textOf(static_cast<size_t>(key), parsed);
      const std::string textName = keys[static_cast<size_t>(key)].name + "_text";
      if (!text.empty() && decide(*i, textName)) {
        inserted_.push_back(
            {*i, ",\"" + textName + "\":" + zelname::jsonString(text.data(), text.size())});
      }
    }
    blanks(i);
    return true;
  }

  const std::string s_;
  bool valid_ = false;
  std::vector<std::pair<size_t, std::string>> inserted_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned step = data[0] % 17 + 1;
  const std::string log(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string want;
  std::vector<bool> validLines;
  for (size_t from = 0; from <= log.size();) {
    size_t newline = log.find('\n', from);
    const bool last = newline == std::string::npos;
    if (last) newline = log.size();
    Model model(log.substr(from, newline - from));
    want += model.run();
    validLines.push_back(model.valid());
    if (!last) want += '\n';
    from = newline + 1;
  }

  const std::string whole = annotate(log, 0);
  FUZZ_CHECK(whole == want);
  FUZZ_CHECK(annotate(log, step) == whole);
  FUZZ_CHECK(annotate(whole, step) == whole);

  // A valid line stays valid, once the members are in.
  size_t line = 0;
  for (size_t from = 0; from <= whole.size(); ++line) {
    size_t newline = whole.find('\n', from);
    if (newline == std::string::npos) newline = whole.size();
    Model again(whole.substr(from, newline - from));
    again.run();
    FUZZ_CHECK(line < validLines.size());
    if (validLines[line]) FUZZ_CHECK(again.valid());
    from = newline + 1;
  }
  FUZZ_CHECK(line == validLines.size());
  return 0;
}
