// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate --json's scanner on any bytes, cut into chunks anywhere
// (each chunk in a heap block of its own size, so a read past it is caught),
// against a model written here from the rule: the stream read as JSON texts
// one after another, each parsed whole by recursive descent, the scan
// started again after a fault where the rule says, its members judged by
// their name, their value and what follows it, its string values decoded
// here and given to the text rule (FieldScanner, whole), with the library's
// own lookups for the texts. Also: a stream the model finds all valid JSON
// comes out valid JSON; the chunks change nothing; and annotating the
// output again changes nothing. With the first byte's top bit set, the log
// is built of tokens (a member's pieces, a field, UTF-8's bounds), so a
// bound of the well-formed sequences comes before a member within a few
// bytes of input.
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

// The texts the scanners ask for, from the library.
class Texts : public zelname::TextLookup {
 public:
  std::string_view text(size_t key, int32_t value) override {
    FUZZ_CHECK(key < fuzzKeys().size());
    text_ = textOf(key, value);
    return text_;
  }

 private:
  std::string text_;
};

class Collected : public zelname::FieldSink {
 public:
  void put(const char* data, size_t size) override { out.append(data, size); }
  void annotation(std::string_view) override { FUZZ_CHECK(!"(TEXT) in JSON lines"); }
  std::string out;
};

// The scanner over log, in chunks of step, step + 1, ... 17, 1, ... bytes
// (or whole for 0), each copied into a block of exactly its size.
std::string annotate(const std::string& log, unsigned step) {
  std::vector<std::string> names;
  for (const auto& key : fuzzKeys()) names.push_back(key.name);
  Texts texts;
  zelname::JsonFieldScanner scanner(names, texts);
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

// A recording sink for the text rule: where, in the bytes it was given,
// each "(TEXT)" goes.
class TextPlaces : public zelname::FieldSink {
 public:
  void put(const char*, size_t size) override { put_ += size; }
  void annotation(std::string_view text) override { places.push_back({put_, std::string(text)}); }
  std::vector<std::pair<size_t, std::string>> places;

 private:
  size_t put_ = 0;
};

// The model: the stream as JSON texts one after another, each parsed by
// recursive descent as JSON's grammar has it, the scan started again after
// a fault as the rule says.
class Model {
 public:
  explicit Model(const std::string& log) : s_(log) {}

  // The stream with the members and texts added; allValid() says whether
  // it was all JSON texts and blanks.
  std::string run() {
    size_t i = 0;
    size_t bom = 0;
    while (bom < 3 && bom < s_.size() && s_[bom] == "\xef\xbb\xbf"[bom]) ++bom;
    if (bom == 3) {
      i = 3;
    } else if (bom > 0) {
      // The start of a byte order mark alone: that line is no JSON.
      all_ = false;
      i = bom < s_.size() ? pass(bom) : bom;
    }
    while (i < s_.size()) {
      const char c = s_[i];
      if (between(c)) {
        ++i;
        continue;
      }
      if (!startsValue(c)) {
        all_ = false;
        i = pass(i);
        continue;
      }
      if (value(&i, 0)) continue;
      all_ = false;
      const size_t f = fault_;
      if (f >= s_.size()) break;
      i = s_[f] == '\x1e' || startsLine(f) ? f : pass(f);
    }
    std::string out;
    size_t copied = 0;
    for (const auto& insertion : inserted_) {
      FUZZ_CHECK(insertion.first >= copied);
      out.append(s_, copied, insertion.first - copied);
      out += insertion.second;
      copied = insertion.first;
    }
    out.append(s_, copied, std::string::npos);
    return out;
  }
  bool allValid() const { return all_; }

 private:
  static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool between(char c) { return blank(c) || c == '\x1e'; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static bool startsValue(char c) {
    return c == '{' || c == '[' || c == '"' || c == '-' || digit(c) || c == 't' || c == 'f' ||
           c == 'n';
  }
  // Where the line of i ends (its newline, or the end).
  size_t pass(size_t i) const {
    const size_t newline = s_.find('\n', i);
    return newline == std::string::npos ? s_.size() : newline;
  }
  // Whether only blanks stand before i on its line.
  bool startsLine(size_t i) const {
    while (i > 0 && (s_[i - 1] == ' ' || s_[i - 1] == '\t' || s_[i - 1] == '\r')) --i;
    return i == 0 || s_[i - 1] == '\n';
  }
  void blanks(size_t* i) const {
    while (*i < s_.size() && blank(s_[*i])) ++*i;
  }
  bool at(size_t i, char c) const { return i < s_.size() && s_[i] == c; }
  bool refuse(size_t i) {
    fault_ = i;
    return false;
  }

  // The length of the well-formed UTF-8 sequence at i, or 0 with *bad the
  // first byte that makes it not: the bounds as Unicode's table of
  // well-formed byte sequences gives them, written out here.
  size_t utf8(size_t i, size_t* bad) const {
    const unsigned char c = static_cast<unsigned char>(s_[i]);
    size_t length;
    unsigned char low = 0x80, high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
    } else if (c == 0xe0) {
      length = 3, low = 0xa0;
    } else if (c == 0xed) {
      length = 3, high = 0x9f;
    } else if (c >= 0xe1 && c <= 0xef) {
      length = 3;
    } else if (c == 0xf0) {
      length = 4, low = 0x90;
    } else if (c == 0xf4) {
      length = 4, high = 0x8f;
    } else if (c >= 0xf1 && c <= 0xf3) {
      length = 4;
    } else {
      *bad = i;
      return 0;
    }
    for (size_t k = 1; k < length; ++k) {
      const size_t j = i + k;
      if (j >= s_.size()) {
        *bad = j;
        return 0;
      }
      const unsigned char d = static_cast<unsigned char>(s_[j]);
      if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xbf)) {
        *bad = j;
        return 0;
      }
    }
    return length;
  }

  // A string from its opening quote; *raw gets what is between the quotes,
  // *escaped whether a backslash is in it. A value's text goes through the
  // text rule: decoded, each escape one byte, each UTF-8 byte as it is,
  // what was whole before a fault given to it and then abandoned.
  bool string(size_t* i, std::string* raw, bool* escaped, bool isValue) {
    ++*i;
    const size_t start = *i;
    *escaped = false;
    std::string view;
    std::vector<size_t> from;  // where in s_ each byte of view starts
    size_t viewEnd = start;    // where in s_ the bytes after view's start
    bool ok = false;
    while (*i < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[*i]);
      if (c == '"') {
        raw->assign(s_, start, *i - start);
        ok = true;
        break;
      }
      if (c < 0x20) {
        fault_ = *i;
        break;
      }
      if (c == '\\') {
        *escaped = true;
        const size_t backslash = *i;
        ++*i;
        if (*i >= s_.size()) {
          fault_ = *i;
          break;
        }
        const char e = s_[*i];
        char decoded = e;
        if (e == 'u') {
          unsigned unit = 0;
          bool digits = true;
          for (int k = 0; k < 4 && digits; ++k) {
            ++*i;
            if (*i >= s_.size() || !isxdigit(static_cast<unsigned char>(s_[*i]))) {
              fault_ = *i;
              digits = false;
              break;
            }
            const char h = static_cast<char>(tolower(static_cast<unsigned char>(s_[*i])));
            unit = unit * 16 + static_cast<unsigned>(digit(h) ? h - '0' : h - 'a' + 10);
          }
          if (!digits) break;
          decoded = unit < 0x80 ? static_cast<char>(unit) : '\x80';
        } else if (e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
          decoded = e == 'b' ? '\b' : e == 'f' ? '\f' : e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
        } else if (e != '"' && e != '\\' && e != '/') {
          fault_ = *i;
          break;
        }
        view += decoded;
        from.push_back(backslash);
        viewEnd = ++*i;
        continue;
      }
      if (c < 0x80) {
        view += static_cast<char>(c);
        from.push_back(*i);
        viewEnd = ++*i;
        continue;
      }
      size_t bad = 0;
      const size_t length = utf8(*i, &bad);
      if (length == 0) {
        // The bytes of the sequence before the bad one went to the text.
        for (size_t j = *i; j < bad; ++j) {
          view += s_[j];
          from.push_back(j);
        }
        viewEnd = bad;
        fault_ = bad;
        break;
      }
      for (size_t j = 0; j < length; ++j) {
        view += s_[*i + j];
        from.push_back(*i + j);
      }
      *i += length;
      viewEnd = *i;
    }
    if (!ok && *i >= s_.size()) fault_ = s_.size();
    if (isValue) {
      // The place after view's last byte; an escape cut short by a fault
      // went to no byte of view.
      from.push_back(viewEnd);
      std::vector<std::string> names;
      for (const auto& key : fuzzKeys()) names.push_back(key.name);
      Texts texts;
      zelname::FieldScanner rule(names, texts);
      TextPlaces places;
      rule.feed(view.data(), view.size(), places);
      if (ok) {
        rule.finish(places);
      } else {
        rule.abandon(places);
      }
      for (const auto& place : places.places) {
        FUZZ_CHECK(place.first <= view.size());
        const std::string json = zelname::jsonString(place.second.data(), place.second.size());
        inserted_.push_back({from[place.first], "(" + json.substr(1, json.size() - 2) + ")"});
      }
    }
    if (ok) ++*i;
    return ok;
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
      return refuse(j);
    }
    *integer = true;
    if (at(j, '.')) {
      *integer = false;
      ++j;
      if (!(j < s_.size() && digit(s_[j]))) return refuse(j);
      while (j < s_.size() && digit(s_[j])) ++j;
    }
    if (at(j, 'e') || at(j, 'E')) {
      *integer = false;
      ++j;
      if (at(j, '+') || at(j, '-')) ++j;
      if (!(j < s_.size() && digit(s_[j]))) return refuse(j);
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
    if (*i >= s_.size()) return refuse(*i);
    const char c = s_[*i];
    if (c == '{' || c == '[') {
      if (depth == zelname::JsonFieldScanner::kMaxDepth) return refuse(*i);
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
        return refuse(*i);
      }
    }
    if (c == '"') {
      std::string raw;
      bool escaped;
      return string(i, &raw, &escaped, true);
    }
    for (const char* literal : {"true", "false", "null"}) {
      if (c != literal[0]) continue;
      for (size_t k = 1; literal[k] != '\0'; ++k) {
        if (!at(*i + k, literal[k])) return refuse(*i + k);
      }
      *i += strlen(literal);
      return true;
    }
    bool integer;
    return number(i, &integer);
  }

  // A member, and the blanks after its value.
  bool member(size_t* i, size_t depth) {
    blanks(i);
    std::string name;
    bool escaped;
    if (!at(*i, '"')) return refuse(*i);
    if (!string(i, &name, &escaped, false)) return false;
    blanks(i);
    if (!at(*i, ':')) return refuse(*i);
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
      // The string as it stands, read apart from the text rule.
      size_t j = start + 1;
      while (j < s_.size() && s_[j] != '"' && s_[j] != '\\' &&
             static_cast<unsigned char>(s_[j]) >= 0x20 && static_cast<unsigned char>(s_[j]) < 0x80)
        ++j;
      isNumber = at(j, '"') && readNumber(s_.substr(start + 1, j - start - 1), &parsed);
    } else if (key >= 0 && start < s_.size() && (s_[start] == '-' || digit(s_[start]))) {
      size_t j = start;
      bool integer = false;
      const size_t fault = fault_;
      isNumber =
          number(&j, &integer) && integer && readNumber(s_.substr(start, j - start), &parsed);
      fault_ = fault;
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
  bool all_ = true;
  size_t fault_ = 0;
  std::vector<std::pair<size_t, std::string>> inserted_;
};

// What the fuzzer builds a log of when the first byte's top bit is set: each
// byte one of these, so the pieces of a member, a name, a field of the text
// rule and every bound of UTF-8's table come together within a few bytes.
const std::vector<std::string>& tokens() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> t = {"{\"a\":\"", "\",\"cmd\":5}",
                                  "{\"",       "\":1,\"cmd\":5}",
                                  "[\"",       "cmd=5\"]",
                                  "\n",        "\"",
                                  "\\",        "u",
                                  "x",         " "};
    // Lead bytes at and around each bound, then the continuation bounds.
    for (const int b :
         {0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5,
          0xf6, 0xf7, 0xf8, 0xfb, 0xfc, 0xfe, 0xff, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf}) {
      t.push_back(std::string(1, static_cast<char>(b)));
    }
    return t;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned step = data[0] % 17 + 1;
  std::string log;
  if (data[0] & 0x80) {
    for (size_t i = 1; i < size; ++i) log += tokens()[data[i] % tokens().size()];
  } else {
    log.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  }

  Model model(log);
  const std::string want = model.run();
  const std::string whole = annotate(log, 0);
  FUZZ_CHECK(whole == want);
  FUZZ_CHECK(annotate(log, step) == whole);
  FUZZ_CHECK(annotate(whole, step) == whole);
  // A stream of valid texts stays one, once the members and texts are in.
  if (model.allValid()) {
    Model again(whole);
    again.run();
    FUZZ_CHECK(again.allValid());
  }
  return 0;
}
