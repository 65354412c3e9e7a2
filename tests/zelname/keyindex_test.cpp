// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The keys' index that both of --annotate's scanners search.
#include "keyindex.h"

#include <stddef.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zelname::KeyIndex;

// The index against a plain search of the names, for every key, each of
// its prefixes, each of its bytes changed, and each with a byte more; and
// the keys by last byte against the names, for every byte. Catches a length
// bitmap one bit off, a key of the longest length (the bitmap's last bit)
// or of one byte missed, a first or last byte read as signed, and a group
// of endings that starts or stops one key off.
TEST(KeyIndex, AgreesWithAPlainSearch) {
  const std::vector<std::vector<std::string>> keySets = {
      {"cmd", "rat", "subtype", "ret", "x_1", "zel_rat_type"},
      {"a", std::string(KeyIndex::kMaxKeyLength, 'k'), "ka", "\xff", "\xe9t\xe9", "rat", "ra"},
      {"x"},
      {},
  };
  for (const std::vector<std::string>& keys : keySets) {
    const KeyIndex index(keys);
    const auto plain = [&](const std::string& word) {
      for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == word) return static_cast<int>(i);
      }
      return -1;
    };
    std::vector<std::string> words = {"", std::string(KeyIndex::kMaxKeyLength + 1, 'k')};
    for (const std::string& key : keys) {
      for (size_t n = 0; n <= key.size(); ++n) words.push_back(key.substr(0, n));
      for (size_t at = 0; at < key.size(); ++at) {
        for (const char c : {'k', 'a', 'x', '\xff', '\x01'}) {
          std::string changed = key;
          changed[at] = c;
          words.push_back(changed);
        }
      }
      words.push_back(key + "k");
      words.push_back("k" + key);
    }
    for (const std::string& word : words) {
      EXPECT_EQ(index.find(word.data(), word.size()), plain(word)) << "'" << word << "'";
    }
    size_t longest = 0;
    for (const std::string& key : keys) longest = std::max(longest, key.size());
    EXPECT_EQ(index.longest(), longest);
    for (unsigned c = 0; c < 256; ++c) {
      std::vector<int> want;
      for (size_t i = 0; i < keys.size(); ++i) {
        if (static_cast<unsigned char>(keys[i].back()) == c) want.push_back(static_cast<int>(i));
      }
      std::vector<int> got;
      const unsigned char last = static_cast<unsigned char>(c);
      for (const auto* e = index.endingsBegin(last); e < index.endingsEnd(last); ++e) {
        EXPECT_EQ(std::string(e->name, e->length), keys.at(static_cast<size_t>(e->key)));
        got.push_back(e->key);
      }
      EXPECT_EQ(got, want) << "last byte " << c;
      EXPECT_EQ(index.endsAKey(last), !want.empty()) << "last byte " << c;
    }
  }
}

}  // namespace
