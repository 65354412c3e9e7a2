// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate's field scanner on any bytes, cut into chunks of every
// size down to one byte, against a model written here from the rule of the
// field forms: the whole log at once, each place a KEY may start in turn,
// with the library's own lookups for the texts. Each chunk is a heap block
// of exactly its size, so ASan reports a read before or after it. Also:
// taking the insertions out gives the input back; each follows a word byte
// or a closing quote and comes before a byte that is no word byte; the
// chunks change nothing; and annotating the output again changes nothing.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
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

// The texts the scanner asks for, from the library.
class Texts : public zelname::TextLookup {
 public:
  explicit Texts(const std::vector<zelname::AnnotateKey>& keys) : keys_(keys) {}
  std::string_view text(size_t key, int32_t value) override {
    FUZZ_CHECK(key < keys_.size());
    text_ = textOf(keys_[key], value);
    return text_;
  }

 private:
  const std::vector<zelname::AnnotateKey>& keys_;
  std::string text_;
};

// The output, and where each annotation went in it.
class Annotated : public zelname::FieldSink {
 public:
  void put(const char* data, size_t size) override { out.append(data, size); }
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
};

// The default keys, keys that a number or a text can be read as, and one of
// the longest length.
const std::vector<zelname::AnnotateKey>& fuzzKeys() {
  static const std::vector<zelname::Kind> kinds = zelname::loadKinds();
  static const std::vector<zelname::AnnotateKey> keys = [] {
    std::vector<zelname::AnnotateKey> all;
    std::string error;
    const std::string longest = std::string(zelname::FieldScanner::kMaxKeyLength, 'k') + "=state";
    FUZZ_CHECK(zelname::annotateKeys({"x=rat", "5=cmd", "0x1=ret", "ZEL_RET=msg", longest.c_str()},
                                     false, kinds, &all, &error));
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

bool blank(char c) { return c == ' ' || c == '\t'; }
bool quote(char c) { return c == '"' || c == '\''; }

struct Field {
  const zelname::AnnotateKey* key;
  int32_t value;
  size_t end;  // after the number, or its closing quote
};

// The field whose KEY, or its opening quote, is at i, if there is one:
// [quote] KEY [quote] blanks separator blanks [quote] NUMBER [quote], then
// no word byte, nor '.', ':', '-' or '/' and a digit.
bool fieldAt(const std::string& log, size_t i, const std::vector<zelname::AnnotateKey>& keys,
             Field* field) {
  const size_t size = log.size();
  const char keyQuote = quote(log[i]) ? log[i] : 0;
  const size_t keyStart = keyQuote != 0 ? i + 1 : i;
  if (keyQuote == 0 && i > 0 && word(log[i - 1])) return false;
  size_t j = 0;
  field->key = nullptr;
  for (const zelname::AnnotateKey& key : keys) {
    const size_t after = keyStart + key.name.size();
    if (log.compare(keyStart, key.name.size(), key.name) != 0 || after > size) continue;
    // All of a quoted KEY is between its quotes; an unquoted one is a word.
    if (keyQuote != 0 ? after < size && log[after] == keyQuote
                      : after == size || !word(log[after])) {
      field->key = &key;
      j = keyQuote != 0 ? after + 1 : after;
    }
  }
  if (field->key == nullptr) return false;
  while (j < size && blank(log[j])) ++j;
  if (j == size || !(log[j] == ':' || (log[j] == '=' && keyQuote == 0))) return false;
  ++j;
  while (j < size && blank(log[j])) ++j;
  const char numberQuote = j < size && quote(log[j]) ? log[j] : 0;
  if (numberQuote != 0) ++j;
  const size_t start = j;
  if (j < size && (log[j] == '+' || log[j] == '-')) ++j;
  while (j < size && word(log[j])) ++j;
  const std::string number = log.substr(start, j - start);
  if (numberQuote != 0) {
    if (j == size || log[j] != numberQuote) return false;
    ++j;
  }
  if (j < size && word(log[j])) return false;
  if (j + 1 < size && strchr(".:-/", log[j]) != nullptr && log[j] != '\0' && log[j + 1] >= '0' &&
      log[j + 1] <= '9') {
    return false;
  }
  if (!modelNumber(number, &field->value)) return false;
  field->end = j;
  return true;
}

// The rule, from each place of the log in turn: fields do not overlap, so
// a KEY that starts before the end of the last one (its "(TEXT)" included,
// if it had it) is none.
std::string model(const std::string& log, const std::vector<zelname::AnnotateKey>& keys) {
  std::string out;
  size_t copied = 0, noKeyBefore = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    const size_t keyStart = quote(log[i]) ? i + 1 : i;
    Field field;
    if (keyStart < noKeyBefore || !fieldAt(log, i, keys, &field)) continue;
    const std::string text = textOf(*field.key, field.value);
    noKeyBefore = field.end;
    if (!text.empty()) {
      const std::string annotation = "(" + text + ")";
      if (log.compare(field.end, annotation.size(), annotation) == 0) {
        noKeyBefore = field.end + annotation.size();
      } else {
        out.append(log, copied, field.end - copied);
        out += annotation;
        copied = field.end;
      }
    }
  }
  out.append(log, copied, std::string::npos);
  return out;
}

// Feeds log[at, at + size) as a heap block of its own, exactly its size:
// the bytes before and after the chunk are in other blocks, or in none.
void feedAlone(zelname::FieldScanner& scanner, const std::string& log, size_t at, size_t size,
               Annotated& annotated) {
  const std::unique_ptr<char[]> chunk(new char[size]);
  memcpy(chunk.get(), log.data() + at, size);
  scanner.feed(chunk.get(), size, annotated);
}

// The log in chunks, each of the size next() gives, through scanner: one
// scanner for all the runs of an input, each a new stream after the last
// one's finish().
template <typename Next>
std::string annotate(zelname::FieldScanner& scanner, const std::string& log, Next next,
                     Annotated* into = nullptr) {
  Annotated local;
  Annotated& annotated = into != nullptr ? *into : local;
  for (size_t at = 0; at < log.size();) {
    const size_t chunk = std::min<size_t>(next(), log.size() - at);
    feedAlone(scanner, log, at, chunk, annotated);
    at += chunk;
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
  Texts texts(keys);
  zelname::FieldScanner scanner(names(keys), texts);

  Annotated once;
  const std::string whole = annotate(
      scanner, log, [&] { return log.size() + 1; }, &once);
  FUZZ_CHECK(whole == model(log, keys));

  std::string restored;
  size_t from = 0;
  for (const auto& insertion : once.inserted) {
    FUZZ_CHECK(insertion.at >= from);
    restored.append(whole, from, insertion.at - from);
    from = insertion.at + insertion.size;
    // A field ends in a word byte or a closing quote; the byte after it is
    // no word byte.
    FUZZ_CHECK(insertion.at > 0 &&
               (zelname::isWordByte(whole[insertion.at - 1]) || quote(whole[insertion.at - 1])));
    FUZZ_CHECK(from == whole.size() || !zelname::isWordByte(whole[from]));
  }
  restored.append(whole, from, std::string::npos);
  FUZZ_CHECK(restored == log);

  // Chunks of every size down to one byte: one byte each; step bytes each;
  // sizes cycling from step through 17 and 1 again, so that somewhere a
  // field is cut at every place; and the same cycle of ten times the sizes.
  FUZZ_CHECK(annotate(scanner, log, [] { return size_t{1}; }) == whole);
  FUZZ_CHECK(annotate(scanner, log, [&] { return size_t{step}; }) == whole);
  unsigned n = step;
  const auto cycle = [&] { return size_t{n = n % 17 + 1}; };
  FUZZ_CHECK(annotate(scanner, log, cycle) == whole);
  FUZZ_CHECK(annotate(scanner, log, [&] { return 10 * cycle(); }) == whole);
  n = step;
  FUZZ_CHECK(annotate(scanner, whole, cycle) == whole);
  FUZZ_CHECK(annotate(scanner, whole, [] { return size_t{1}; }) == whole);
  // Two reads of the log's first bytes, cut at every place: a field cut
  // once, its look-back reaching exactly to the chunk's first byte.
  const std::string start = log.substr(0, 200);
  const std::string startWhole = start.size() == log.size()
                                     ? whole
                                     : annotate(scanner, start, [&] { return start.size() + 1; });
  for (size_t cut = 1; cut < start.size(); ++cut) {
    bool first = true;
    FUZZ_CHECK(annotate(scanner, start, [&] {
                 return std::exchange(first, false) ? cut : start.size();
               }) == startWhole);
  }
  return 0;
}
