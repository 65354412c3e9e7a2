// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "json.h"

#include <stdint.h>
#include <string.h>

namespace zelname {
namespace {

// The length of the sequence that byte c starts, or 0 if none can: C0 and C1
// would only start overlong forms, F5 and above code points past U+10FFFF.
size_t utf8Claimed(unsigned char c) {
  return c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
}

// What becomes of each byte in a JSON string: copied, escaped with a
// backslash, written as \u00XX, or judged as the start of a UTF-8 sequence.
enum JsonClass : uint8_t { kCopy, kBackslash, kUnicode, kMultiByte };

struct JsonTable {
  JsonClass classes[256];
  char unicode[0x80][6];  // "\u00XX" of each ASCII byte that needs it
  constexpr JsonTable() : classes(), unicode() {
    constexpr char kHex[] = "0123456789abcdef";
    for (int c = 0; c < 256; ++c) {
      classes[c] = c >= 0x80 ? kMultiByte : c < 0x20 || c == 0x7f ? kUnicode : kCopy;
    }
    classes[static_cast<unsigned char>('"')] = classes[static_cast<unsigned char>('\\')] =
        kBackslash;
    for (int c = 0; c < 0x80; ++c) {
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      for (int i = 0; i < 6; ++i) unicode[c][i] = escape[i];
    }
  }
};
constexpr JsonTable kJson;

// The most bytes one input byte becomes in a JSON string.
constexpr size_t kJsonExpansion = 6;

// Escapes data into dest (room for kJsonExpansion bytes per input byte) and
// returns the bytes of data consumed: all of them when last, else all but
// the start of a sequence that the next bytes may complete.
size_t escapeJson(const unsigned char* data, size_t size, bool last, char* dest, size_t* written) {
  const unsigned char* p = data;
  const unsigned char* const end = data + size;
  char* out = dest;
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && kJson.classes[*p] == kCopy) ++p;
    if (p > run) {
      memcpy(out, run, static_cast<size_t>(p - run));
      out += p - run;
    }
    if (p == end) break;
    switch (kJson.classes[*p]) {
      case kBackslash:
        out[0] = '\\';
        out[1] = static_cast<char>(*p);
        out += 2;
        ++p;
        break;
      case kUnicode:
        do {  // control bytes come in runs: padding, binary junk
          memcpy(out, kJson.unicode[*p], 6);
          out += 6;
          ++p;
        } while (p < end && kJson.classes[*p] == kUnicode);
        break;
      default: {
        const size_t left = static_cast<size_t>(end - p);
        if (!last && utf8Claimed(*p) > left) {
          // Perhaps the start of a sequence that goes on in the next bytes.
          *written = static_cast<size_t>(out - dest);
          return static_cast<size_t>(p - data);
        }
        if (const size_t length = utf8Length(p, left)) {
          memcpy(out, p, length);
          out += length;
          p += length;
        } else {
          memcpy(out, "\\ufffd", 6);
          out += 6;
          ++p;
        }
      }
    }
  }
  *written = static_cast<size_t>(out - dest);
  return size;
}

}  // namespace

size_t utf8Length(const unsigned char* text, size_t size) {
  const unsigned char c = text[0];
  const size_t length = utf8Claimed(c);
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

void JsonString::add(const char* data, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  if (carried_ > 0) {
    // The held start of a sequence with enough of what follows to judge it.
    const size_t taken = size < 4 ? size : 4;
    memcpy(carry_ + carried_, p, taken);
    const size_t held = carried_;
    const size_t consumed = escape(carry_, held + taken, false);
    if (consumed < held) {  // still not enough: all of data is held now
      memmove(carry_, carry_ + consumed, held + taken - consumed);
      carried_ = held + taken - consumed;
      return;
    }
    carried_ = 0;
    p += consumed - held;
    size -= consumed - held;
  }
  // In slices, so that each fits the output block with its escapes.
  const size_t slice = out_.capacity() / kJsonExpansion;
  if (size <= slice) {  // a line of a log: one slice, no loop
    const size_t consumed = escape(p, size, false);
    if (consumed < size) {
      carried_ = size - consumed;
      memcpy(carry_, p + consumed, carried_);
    }
    return;
  }
  while (size > 0) {
    const size_t part = size < slice ? size : slice;
    const bool rest = part == size;
    const size_t consumed = escape(p, part, false);
    p += consumed;
    size -= consumed;
    if (consumed < part && rest) {  // held: the very end of data
      memcpy(carry_, p, size);
      carried_ = size;
      return;
    }
  }
}

void JsonString::flushCarried() {
  escape(carry_, carried_, true);
  carried_ = 0;
}

size_t JsonString::escape(const unsigned char* data, size_t size, bool last) {
  size_t written;
  const size_t consumed =
      escapeJson(data, size, last, out_.reserve(size * kJsonExpansion), &written);
  out_.commit(written);
  return consumed;
}

void writeJson(Output& out, const char* text, size_t size) {
  JsonString json(out);
  json.begin();
  json.add(text, size);
  json.end();
}

std::string jsonString(const char* text, size_t size) {
  std::string json(size * kJsonExpansion + 2, '"');
  size_t written;
  escapeJson(reinterpret_cast<const unsigned char*>(text), size, true, &json[1], &written);
  json[written + 1] = '"';
  json.resize(written + 2);
  return json;
}

}  // namespace zelname
