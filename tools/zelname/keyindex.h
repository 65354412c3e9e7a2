// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The keys of zelname --annotate as its scanners look them up: a word's
// bytes (a JSON member's name, a word cut by a chunk's end) by their first
// byte and length, and the word before a separator by its last byte. Built
// once from the keys' names and only read after. A FieldScanner holds one,
// and the JSON scanner looks up its members' names in its text scanner's,
// so a key means the same in a name and in a string's text.
#ifndef ZELUTILS_TOOLS_ZELNAME_KEYINDEX_H
#define ZELUTILS_TOOLS_ZELNAME_KEYINDEX_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

namespace zelname {

class KeyIndex {
 public:
  // The lengths of the keys of each first byte are the bits of one word.
  static constexpr size_t kMaxKeyLength = 64;

  // Each name nonempty and at most kMaxKeyLength bytes; a key is its index
  // in names.
  explicit KeyIndex(std::vector<std::string> names);
  // The endings point into names_: a copy would point into the original.
  KeyIndex(const KeyIndex&) = delete;
  KeyIndex& operator=(const KeyIndex&) = delete;

  size_t size() const { return names_.size(); }
  const std::string& name(size_t key) const { return names_[key]; }
  size_t longest() const { return longest_; }

  // The key whose name is exactly these bytes, or -1. Inline: the JSON
  // scanner asks it of every member's name.
  int find(const char* name, size_t length) const {
    // Most words before a separator in a log are no key: their length and
    // first byte already say so.
    if (length == 0 || length > longest_ ||
        !(lengthsByFirstByte_[static_cast<unsigned char>(name[0])] >> (length - 1) & 1)) {
      return -1;
    }
    for (const int i : byLength_[length]) {
      // Keys are short: a loop, not a call of memcmp.
      const char* const key = names_[static_cast<size_t>(i)].data();
      size_t at = 0;
      while (at < length && key[at] == name[at]) ++at;
      if (at == length) return i;
    }
    return -1;
  }

  // A key as the word before a separator is matched against it.
  struct Ending {
    const char* name;  // names_[key]'s bytes
    size_t length;
    int key;
  };
  // The keys whose last byte is c, in the keys' order: from endingsBegin(c)
  // up to endingsEnd(c).
  const Ending* endingsBegin(unsigned char c) const { return endings_.data() + endingsFrom_[c]; }
  const Ending* endingsEnd(unsigned char c) const { return endings_.data() + endingsFrom_[c + 1]; }
  // Whether a key ends in byte c.
  bool endsAKey(unsigned char c) const { return ends_[c]; }

 private:
  std::vector<std::string> names_;
  size_t longest_ = 0;
  std::vector<std::vector<int>> byLength_;  // the keys of each length
  // Bit n - 1 of entry c is set when a key of n bytes starts with byte c.
  uint64_t lengthsByFirstByte_[256] = {};
  // The keys grouped by their last byte: those ending in byte c are
  // endings_[endingsFrom_[c]] up to endings_[endingsFrom_[c + 1]].
  std::vector<Ending> endings_;
  uint32_t endingsFrom_[257] = {};
  bool ends_[256] = {};  // endingsFrom_[c + 1] > endingsFrom_[c], one load
};

inline KeyIndex::KeyIndex(std::vector<std::string> names) : names_(std::move(names)) {
  for (const std::string& name : names_) {
    if (name.size() > longest_) longest_ = name.size();
  }
  byLength_.resize(longest_ + 1);
  // Each group's entries side by side and in the keys' order: a count of
  // each last byte, then each key in its place.
  uint32_t count[256] = {};
  for (size_t i = 0; i < names_.size(); ++i) {
    const std::string& name = names_[i];
    byLength_[name.size()].push_back(static_cast<int>(i));
    lengthsByFirstByte_[static_cast<unsigned char>(name[0])] |= uint64_t{1} << (name.size() - 1);
    ++count[static_cast<unsigned char>(name.back())];
    ends_[static_cast<unsigned char>(name.back())] = true;
  }
  for (unsigned last = 0; last < 256; ++last)
    endingsFrom_[last + 1] = endingsFrom_[last] + count[last];
  endings_.resize(names_.size());
  uint32_t next[256];
  memcpy(next, endingsFrom_, sizeof next);
  for (size_t i = 0; i < names_.size(); ++i) {
    endings_[next[static_cast<unsigned char>(names_[i].back())]++] = {
        names_[i].data(), names_[i].size(), static_cast<int>(i)};
  }
}

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_KEYINDEX_H
