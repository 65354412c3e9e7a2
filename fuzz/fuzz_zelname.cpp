// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's routines on any bytes, against models written here from the
// rules rather than from the code: what is quoted unquotes, as a shell reads
// it, to the input's uncut part; every JSON string parses and gives back the
// valid UTF-8 with each other byte as U+FFFD; the number parser agrees with
// strtoll on its range; the printer writes a line in pieces, each in a
// buffer that is gone once the next one comes, as it writes it whole, and
// its held blanks come back in order; and each of them says the same
// whatever the pieces the bytes come in.
//
// Input: two bytes that choose the pieces, then the bytes. Each piece, and
// the input when whole, is a heap block of exactly its size, so that
// AddressSanitizer sees a read before or after it; a piece that need not
// last is freed once it has been given.
//
// The pieces: three at two cuts the input chooses (of any size, empty ones
// too), and pieces of 1 to 16 bytes, each one byte longer than the last
// and back to one after 16, from a size the input chooses: every size down
// to one byte, at every place of a field over the inputs.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "json.h"
#include "message.h"
#include "number.h"
#include "output.h"
#include "printer.h"
#include "quote.h"
#include "value.h"

namespace {

using zelname::kShownBytes;

// The code point of the well-formed UTF-8 sequence at s (its length in
// *length), or -1: the Unicode rules restated as ranges of code points.
long decodeUtf8(const std::string& s, size_t at, size_t* length) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  const size_t n = c < 0x80             ? 1
                   : (c & 0xe0) == 0xc0 ? 2
                   : (c & 0xf0) == 0xe0 ? 3
                   : (c & 0xf8) == 0xf0 ? 4
                                        : 0;
  if (n == 0 || at + n > s.size()) return -1;
  long code = n == 1 ? c : c & (0x7f >> n);
  for (size_t i = 1; i < n; ++i) {
    const unsigned char next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xc0) != 0x80) return -1;
    code = code << 6 | (next & 0x3f);
  }
  static const long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return -1;
  *length = n;
  return code;
}

// input with each byte that does not start a well-formed sequence as U+FFFD.
std::string replaced(const std::string& input) {
  std::string result;
  for (size_t i = 0; i < input.size();) {
    size_t length = 1;
    if (decodeUtf8(input, i, &length) < 0) {
      result += "\xef\xbf\xbd";
      ++i;
    } else {
      result.append(input, i, length);
      i += length;
    }
  }
  return result;
}

void appendUtf8(std::string& out, long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// A JSON string as a parser reads it; false when it is not one.
bool parseJson(const std::string& json, std::string* text) {
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return false;
  for (size_t i = 1; i + 1 < json.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(json[i]);
    if (c < 0x20 || c == '"') return false;  // unescaped, the string would end or be invalid
    if (c != '\\') {
      *text += static_cast<char>(c);
      continue;
    }
    if (++i + 1 >= json.size()) return false;  // the backslash escaped the closing quote
    const char e = json[i];
    if (e == '"' || e == '\\' || e == '/') {
      *text += e;
    } else if (e == 'u' && i + 5 < json.size()) {
      const long code = strtol(json.substr(i + 1, 4).c_str(), nullptr, 16);
      if (code >= 0xd800 && code <= 0xdfff) return false;  // zelname never splits a pair
      appendUtf8(*text, code);
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// A quoted word as a POSIX shell with $'...' (bash) reads it; false when a
// quote is left open or a byte would be read by the shell as anything else.
bool unquote(const std::string& quoted, std::string* text) {
  size_t i = 0;
  while (i < quoted.size()) {
    const char c = quoted[i];
    if (c == '\'') {
      const size_t end = quoted.find('\'', i + 1);
      if (end == std::string::npos) return false;
      text->append(quoted, i + 1, end - i - 1);
      i = end + 1;
    } else if (c == '"') {
      const size_t end = quoted.find('"', i + 1);
      if (end == std::string::npos) return false;
      const std::string inside = quoted.substr(i + 1, end - i - 1);
      if (inside.find_first_of("$`\\!") != std::string::npos) return false;
      *text += inside;
      i = end + 1;
    } else if (c == '\\' && i + 1 < quoted.size()) {
      *text += quoted[i + 1];
      i += 2;
    } else if (c == '$' && i + 1 < quoted.size() && quoted[i + 1] == '\'') {
      for (i += 2; i < quoted.size() && quoted[i] != '\''; ++i) {
        if (quoted[i] != '\\') {
          *text += quoted[i];
          continue;
        }
        if (++i == quoted.size()) return false;
        static const char kLetters[] = "abtnvfr";
        static const char kBytes[] = "\a\b\t\n\v\f\r";
        if (const char* letter = strchr(kLetters, quoted[i])) {
          *text += kBytes[letter - kLetters];
        } else if (quoted[i] >= '0' && quoted[i] <= '7') {
          int value = 0, digits = 0;
          for (; digits < 3 && i < quoted.size() && quoted[i] >= '0' && quoted[i] <= '7';
               ++digits, ++i)
            value = value * 8 + (quoted[i] - '0');
          --i;
          *text += static_cast<char>(value);
        } else {
          return false;
        }
      }
      if (i == quoted.size()) return false;
      ++i;
    } else {
      return false;  // a bare byte: the shell would read it unquoted
    }
  }
  return true;
}

// What zelname's number grammar gives, from strtoll: an optional sign, then
// 0x or 0X and base 16, or else base 10; nothing before or after.
zelname::Parse modelNumber(const std::string& text, int32_t* value) {
  size_t digits = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  const bool hex =
      text.size() >= digits + 2 && text[digits] == '0' && (text[digits + 1] | 0x20) == 'x';
  // strtoll skips blanks and takes a second sign or a bare 0x as "0": none
  // of that is a number here.
  if (text.size() == digits + (hex ? 2 : 0) || text.find('\0') != std::string::npos) {
    return zelname::Parse::kNotANumber;
  }
  const char first = text[digits + (hex ? 2 : 0)];
  const bool isDigit = hex ? isxdigit(static_cast<unsigned char>(first))
                           : isdigit(static_cast<unsigned char>(first));
  if (!isDigit) return zelname::Parse::kNotANumber;
  errno = 0;
  char* end = nullptr;
  const long long parsed = strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (end != text.c_str() + text.size()) return zelname::Parse::kNotANumber;
  if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
    return zelname::Parse::kOutOfRange;
  *value = static_cast<int32_t>(parsed);
  return zelname::Parse::kOk;
}

// A copy of bytes in a heap block of exactly their size.
class Exact {
 public:
  Exact(const char* data, size_t size) : bytes_(new char[size]), size_(size) {
    if (size > 0) memcpy(bytes_.get(), data, size);
  }
  explicit Exact(const std::string& text) : Exact(text.data(), text.size()) {}
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

// The sizes of the pieces of a size-byte input (see the top of the file).
using Sizes = std::vector<size_t>;
Sizes atCuts(size_t size, size_t cut1, size_t cut2) { return {cut1, cut2 - cut1, size - cut2}; }
Sizes growing(size_t size, unsigned step) {
  Sizes sizes;
  for (size_t at = 0, n = step; at < size; n = n % 16 + 1) {
    sizes.push_back(std::min(n, size - at));
    at += sizes.back();
  }
  if (sizes.empty()) sizes.push_back(0);
  return sizes;
}

// Gives input to add(piece, size, last) in pieces of the sizes, each an
// Exact copy; then done() while the last piece still lives. A piece before
// the last is overwritten and freed before the next one is made.
template <typename Add, typename Done>
void inPieces(const std::string& input, const Sizes& sizes, Add&& add, Done&& done) {
  size_t at = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::unique_ptr<Exact> piece(new Exact(input.data() + at, sizes[i]));
    at += sizes[i];
    const bool last = i + 1 == sizes.size();
    add(piece->data(), piece->size(), last);
    if (last) {
      done();
    } else {
      memset(const_cast<char*>(piece->data()), '#', piece->size());
    }
  }
  FUZZ_CHECK(at == input.size());
}

std::string readBack(FILE* file) {
  std::string written;
  rewind(file);
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) written.append(block, got);
  fclose(file);
  return written;
}

// What the printer writes for input as one line of standard input, given in
// pieces of the sizes (only the last piece lasts), or as one VALUE of the
// command line when sizes is null.
std::string printed(const std::string& input, const Sizes* sizes, bool json) {
  static const std::vector<zelname::Kind> kinds = zelname::loadKinds();
  const zelname::Kind& kind = kinds[input.size() % kinds.size()];
  FILE* file = tmpfile();
  FUZZ_CHECK(file != nullptr);
  {
    zelname::Output out(fileno(file), zelname::Output::OnError::kDrop, 512);
    zelname::Messages messages(out, out, true);
    zelname::Printer printer(out, messages, json);
    printer.start(kind, true);
    if (sizes == nullptr) {
      const Exact whole(input);
      printer.add(whole.data(), whole.size(), true);
      printer.end();
    } else {
      inPieces(
          input, *sizes,
          [&](const char* piece, size_t size, bool last) { printer.add(piece, size, last); },
          [&] { printer.end(); });
    }
    printer.finish();
    messages.flush();
  }
  return readBack(file);
}

// Captures an Output's bytes: the descriptor is a temporary file.
std::string jsonOf(const std::string& input, const Sizes& sizes) {
  FILE* file = tmpfile();
  FUZZ_CHECK(file != nullptr);
  {
    zelname::Output out(fileno(file), zelname::Output::OnError::kDrop, 256);
    zelname::JsonString json(out);
    json.begin();
    inPieces(
        input, sizes, [&](const char* piece, size_t size, bool) { json.add(piece, size); },
        [&] { json.end(); });
    FUZZ_CHECK(out.flush());
  }
  return readBack(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const Exact whole(input);
  size_t cut1 = data[0] % (input.size() + 1), cut2 = data[1] % (input.size() + 1);
  if (cut1 > cut2) std::swap(cut1, cut2);
  const Sizes schedules[] = {atCuts(input.size(), cut1, cut2),
                             growing(input.size(), (data[0] ^ data[1]) % 16 + 1)};

  // Quoting: one line of printable ASCII that unquotes to what it shows.
  {
    zelname::TextBuffer quoted;
    const size_t head = input.size() < kShownBytes ? input.size() : kShownBytes;
    const size_t shown = zelname::quoteShell(whole.data(), head, head < input.size(), quoted);
    const std::string q(quoted.data(), quoted.size());
    for (unsigned char c : q) FUZZ_CHECK(c >= 0x20 && c < 0x7f);
    FUZZ_CHECK(q.size() <= kShownBytes + 12);
    std::string unquoted;
    FUZZ_CHECK(unquote(q, &unquoted));
    const bool cut = shown < input.size();
    FUZZ_CHECK(unquoted == input.substr(0, shown) + (cut ? "..." : ""));
  }

  // JSON: a valid string whatever the pieces, giving back the valid UTF-8.
  {
    const std::string json = jsonOf(input, {input.size()});
    for (const Sizes& sizes : schedules) FUZZ_CHECK(json == jsonOf(input, sizes));
    std::string text;
    FUZZ_CHECK(replaced(json) == json);  // the document itself is UTF-8
    FUZZ_CHECK(parseJson(json, &text));
    FUZZ_CHECK(text == replaced(input));
    FUZZ_CHECK(json == zelname::jsonString(whole.data(), whole.size()));
  }

  // Numbers: strtoll's answer, in one piece and in pieces.
  {
    int32_t want = 0, got = 0;
    const zelname::Parse model = modelNumber(input, &want);
    FUZZ_CHECK(zelname::parseInt32(whole.data(), whole.size(), &got) == model);
    if (model == zelname::Parse::kOk) FUZZ_CHECK(got == want);
    for (const Sizes& sizes : schedules) {
      zelname::NumberParser parser;
      int32_t split = 0;
      inPieces(
          input, sizes, [&](const char* piece, size_t size, bool) { parser.feed(piece, size); },
          [&] { FUZZ_CHECK(parser.result(&split) == model); });
      if (model == zelname::Parse::kOk) FUZZ_CHECK(split == want);
    }
  }

  // A VALUE in pieces: blanks and tabs off its start, blanks, tabs and CRs
  // off its end, its number that of what is left.
  {
    size_t begin = 0, end = input.size();
    while (begin < end && (input[begin] == ' ' || input[begin] == '\t')) ++begin;
    while (end > begin &&
           (input[end - 1] == ' ' || input[end - 1] == '\t' || input[end - 1] == '\r'))
      --end;
    const std::string trimmed = input.substr(begin, end - begin);
    for (const Sizes& sizes : schedules) {
      zelname::Value value;
      value.reset();
      inPieces(
          input, sizes,
          [&](const char* piece, size_t size, bool last) {
            value.add(piece, size, last && (data[0] & 1));
          },
          [&] {
            FUZZ_CHECK(value.size() == trimmed.size());
            FUZZ_CHECK(std::string(value.head(), value.headSize()) ==
                       trimmed.substr(0, zelname::Value::kHeadBytes));
            int32_t a = 0, b = 0;
            FUZZ_CHECK(value.number(&a) ==
                           zelname::parseInt32(trimmed.data(), trimmed.size(), &b) &&
                       a == b);
          });
    }
  }

  // The printer: a line in pieces as the line whole, as text and as JSON.
  for (const bool json : {false, true}) {
    const std::string once = printed(input, nullptr, json);
    for (const Sizes& sizes : schedules) FUZZ_CHECK(printed(input, &sizes, json) == once);
  }

  // Held blanks, 16 bytes of them in memory: given back in order.
  for (const Sizes& sizes : schedules) {
    FILE* file = tmpfile();
    FUZZ_CHECK(file != nullptr);
    zelname::Output out(fileno(file), zelname::Output::OnError::kDrop, 64);
    zelname::Messages messages(out, out, true);
    zelname::HeldBlanks held(messages, 16);
    inPieces(
        input, sizes, [&](const char* piece, size_t size, bool) { held.add(piece, size); }, [] {});
    FUZZ_CHECK(held.inMemory() <= 16 || input.size() <= 16);
    std::string back;
    held.replay([&](const char* bytes, size_t length) { back.append(bytes, length); });
    FUZZ_CHECK(back == input && held.empty());
    fclose(file);
  }
  return 0;
}
