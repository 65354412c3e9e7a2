// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate's field scanner on any bytes, cut into chunks anywhere:
// the output is the input with "(TEXT)" inserted, so taking the insertions
// out gives the input back; each insertion follows a word byte and comes
// before a byte that is none; and the chunks change nothing.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "annotate.h"
#include "fuzz_check.h"
#include "transcription.h"

namespace {

// The output, and where each annotation went in it.
class Annotated : public zelname::FieldSink {
 public:
  explicit Annotated(const std::vector<zelname::AnnotateKey>& keys) : keys_(keys) {}
  void put(const char* data, size_t size) override { out.append(data, size); }
  void field(size_t key, int32_t value) override {
    FUZZ_CHECK(key < keys_.size());
    // The library's own lookup, not zelname's copy of its tables.
    const char* text = zelutils_test::lookup(keys_[key].kind->name, value);
    if (text[0] == '\0') return;
    inserted.push_back({out.size(), strlen(text) + 2});
    out += '(';
    out += text;
    out += ')';
  }
  struct Insertion {
    size_t at, size;
  };
  std::string out;
  std::vector<Insertion> inserted;

 private:
  const std::vector<zelname::AnnotateKey>& keys_;
};

const std::vector<zelname::AnnotateKey>& defaultKeys() {
  static const std::vector<zelname::Kind> kinds = zelname::loadKinds();
  static const std::vector<zelname::AnnotateKey> keys = [] {
    std::vector<zelname::AnnotateKey> all;
    std::string error;
    FUZZ_CHECK(zelname::annotateKeys({}, kinds, &all, &error));
    return all;
  }();
  return keys;
}

std::vector<std::string> names(const std::vector<zelname::AnnotateKey>& keys) {
  std::vector<std::string> all;
  for (const auto& key : keys) all.push_back(key.name);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk sizes, the rest is the log.
  const unsigned step = data[0] % 17 + 1;
  const std::string log(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<zelname::AnnotateKey>& keys = defaultKeys();

  zelname::FieldScanner whole(names(keys));
  Annotated once(keys);
  whole.feed(log.data(), log.size(), once);
  whole.finish(once);

  std::string restored;
  size_t from = 0;
  for (const auto& insertion : once.inserted) {
    FUZZ_CHECK(insertion.at >= from);
    restored.append(once.out, from, insertion.at - from);
    from = insertion.at + insertion.size;
    // A field's last byte is a word byte; the byte after it is not one.
    FUZZ_CHECK(insertion.at > 0 &&
               zelname::isWordByte(static_cast<unsigned char>(once.out[insertion.at - 1])));
    FUZZ_CHECK(from == once.out.size() ||
               !zelname::isWordByte(static_cast<unsigned char>(once.out[from])));
  }
  restored.append(once.out, from, std::string::npos);
  FUZZ_CHECK(restored == log);

  // Chunks of 1 to 17 bytes, growing, so a field is cut at every place somewhere.
  zelname::FieldScanner cut(names(keys));
  Annotated chunked(keys);
  size_t at = 0;
  for (unsigned n = step; at < log.size(); n = n % 17 + 1) {
    const size_t chunk = std::min<size_t>(n, log.size() - at);
    cut.feed(log.data() + at, chunk, chunked);
    at += chunk;
  }
  cut.finish(chunked);
  FUZZ_CHECK(chunked.out == once.out);
  return 0;
}
