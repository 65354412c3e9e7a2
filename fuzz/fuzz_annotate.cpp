// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate's field scanner on any bytes, cut into chunks anywhere,
// against a model written here from the rule of the field forms: the whole
// log at once, position by position, with the library's own lookups for the
// texts. Also: taking the insertions out gives the input back; each follows
// a word byte and comes before a byte that is none; the chunks change
// nothing; and annotating the output again changes nothing.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "annotate.h"
#include "ascii.h"
#include "fuzz_check.h"
#include "transcription.h"

namespace {

// The text of a field of this kind, as the library has it, or "".
std::string textOf(const zelname::AnnotateKey& key, int32_t value) {
  return zelutils_test::lookup(key.kind->name, value);
}

// The output, and where each annotation went in it.
class Annotated : public zelname::FieldSink {
 public:
  explicit Annotated(const std::vector<zelname::AnnotateKey>& keys) : keys_(keys) {}
  void put(const char* data, size_t size) override { out.append(data, size); }
  std::string_view text(size_t key, int32_t value) override {
    FUZZ_CHECK(key < keys_.size());
    text_ = textOf(keys_[key], value);
    return text_;
  }
  void annotation(std::string_view text) override {
    inserted.push_back({out.size(), text.size() + 2});
    out += '(';
    out.append(text.data(), text.size());
    out += ')';
  }
  struct Insertion {
    size_t at, size;
  };
  std::string out;
  std::vector<Insertion> inserted;

 private:
  const std::vector<zelname::AnnotateKey>& keys_;
  std::string text_;
};

// The default keys, and keys that a number or a text can be read as.
const std::vector<zelname::AnnotateKey>& fuzzKeys() {
  static const std::vector<zelname::Kind> kinds = zelname::loadKinds();
  static const std::vector<zelname::AnnotateKey> keys = [] {
    std::vector<zelname::AnnotateKey> all;
    std::string error;
    FUZZ_CHECK(zelname::annotateKeys({"x=rat", "5=cmd", "0x1=ret", "ZEL_RET=msg"}, false, kinds,
                                     &all, &error));
    return all;
  }();
  return keys;
}

std::vector<std::string> names(const std::vector<zelname::AnnotateKey>& keys) {
  std::vector<std::string> all;
  for (const auto& key : keys) all.push_back(key.name);
  return all;
}

bool word(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The number rule: an optional sign, then 0x or 0X and hexadecimal digits or
// decimal digits, in the 32-bit range.
bool modelNumber(const std::string& text, int32_t* value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  int base = 10;
  if (text.size() >= i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return false;
  unsigned __int128 magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > (unsigned __int128)1 << 40) magnitude = (unsigned __int128)1 << 40;
  }
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return false;
  *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                    : static_cast<int32_t>(magnitude);
  return true;
}

// The rule, from each separator of the log in turn.
std::string model(const std::string& log, const std::vector<zelname::AnnotateKey>& keys) {
  std::string out;
  size_t copied = 0, noKeyBefore = 0;
  for (size_t at = 0; at < log.size(); ++at) {
    const char separator = log[at];
    if (separator != '=' && separator != ':') continue;
    const zelname::AnnotateKey* found = nullptr;
    for (const zelname::AnnotateKey& key : keys) {
      const size_t length = key.name.size();
      // KEY= or KEY: after a boundary.
      if (at >= length && log.compare(at - length, length, key.name) == 0 &&
          (at == length || !word(log[at - length - 1])) && at - length >= noKeyBefore) {
        found = &key;
      }
      // "KEY": or 'KEY':
      if (separator == ':' && at >= length + 2 && (log[at - 1] == '"' || log[at - 1] == '\'') &&
          log[at - length - 2] == log[at - 1] &&
          log.compare(at - length - 1, length, key.name) == 0 && at - length - 1 >= noKeyBefore) {
        found = &key;
      }
    }
    if (found == nullptr) continue;
    size_t end = at + 1;
    if (separator == ':') {
      while (end < log.size() && (log[end] == ' ' || log[end] == '\t')) ++end;
    }
    const size_t start = end;
    if (end < log.size() && (log[end] == '+' || log[end] == '-')) ++end;
    while (end < log.size() && word(log[end])) ++end;
    int32_t value = 0;
    if (!modelNumber(log.substr(start, end - start), &value)) continue;
    if (end + 1 < log.size() && strchr(".:-/", log[end]) != nullptr && log[end] != '\0' &&
        log[end + 1] >= '0' && log[end + 1] <= '9') {
      continue;
    }
    const std::string text = textOf(*found, value);
    noKeyBefore = end;
    if (!text.empty()) {
      const std::string annotation = "(" + text + ")";
      if (log.compare(end, annotation.size(), annotation) == 0) {
        noKeyBefore = end + annotation.size();
      } else {
        out.append(log, copied, end - copied);
        out += annotation;
        copied = end;
      }
    }
    at = end - 1;
  }
  out.append(log, copied, std::string::npos);
  return out;
}

std::string annotate(const std::string& log, unsigned step, Annotated* into = nullptr) {
  const std::vector<zelname::AnnotateKey>& keys = fuzzKeys();
  zelname::FieldScanner scanner(names(keys));
  Annotated local(keys);
  Annotated& annotated = into != nullptr ? *into : local;
  if (step == 0) {
    scanner.feed(log.data(), log.size(), annotated);
  } else {
    // Chunks of 1 to 17 bytes, growing, so a field is cut at every place somewhere.
    size_t at = 0;
    for (unsigned n = step; at < log.size(); n = n % 17 + 1) {
      const size_t chunk = std::min<size_t>(n, log.size() - at);
      scanner.feed(log.data() + at, chunk, annotated);
      at += chunk;
    }
  }
  scanner.finish(annotated);
  return annotated.out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk sizes, the rest is the log.
  const unsigned step = data[0] % 17 + 1;
  const std::string log(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<zelname::AnnotateKey>& keys = fuzzKeys();

  Annotated once(keys);
  const std::string whole = annotate(log, 0, &once);
  FUZZ_CHECK(whole == model(log, keys));

  std::string restored;
  size_t from = 0;
  for (const auto& insertion : once.inserted) {
    FUZZ_CHECK(insertion.at >= from);
    restored.append(whole, from, insertion.at - from);
    from = insertion.at + insertion.size;
    // A field's last byte is a word byte; the byte after it is not one.
    FUZZ_CHECK(insertion.at > 0 && zelname::isWordByte(whole[insertion.at - 1]));
    FUZZ_CHECK(from == whole.size() || !zelname::isWordByte(whole[from]));
  }
  restored.append(whole, from, std::string::npos);
  FUZZ_CHECK(restored == log);

  FUZZ_CHECK(annotate(log, step) == whole);
  FUZZ_CHECK(annotate(whole, step) == whole);
  return 0;
}
