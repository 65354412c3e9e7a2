// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "annotate.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "ascii.h"
#include "quote.h"

namespace zelname {

namespace {

// isWordByte() as a table: the scan asks it of every byte of a number and
// of the words before a separator.
struct WordBytes {
  bool is[256] = {};
  constexpr WordBytes() {
    for (int c = 0; c < 256; ++c) is[c] = isWordByte(static_cast<char>(c));
  }
};
constexpr WordBytes kWord;

inline bool word(char c) { return kWord.is[static_cast<unsigned char>(c)]; }
inline bool sign(char c) { return c == '+' || c == '-'; }
inline bool isQuote(char c) { return c == '"' || c == '\''; }
// The bytes that make no field of a number when a digit follows them.
inline bool joinsDigits(char c) { return c == '.' || c == ':' || c == '-' || c == '/'; }

}  // namespace

FieldScanner::Found FieldScanner::keyBefore(const char* data, const char* at) const {
  // Most separators follow their key at once; blanks that reach back to
  // the chunk's start leave the key to what the stream before it ended with.
  const char* end = at;
  while (end > data && isBlank(end[-1])) --end;
  return end == data ? pending_ : keyEndingAt(data, end);
}

inline FieldScanner::Found FieldScanner::keyEndingAt(const char* data, const char* end) const {
  // The bytes a key can take before end: the key, its quotes or the byte
  // before it.
  if (static_cast<size_t>(end - data) < keys_.longest() + 2) return keyAcrossChunks(data, end);
  // All in this chunk: the word before end is a key if it ends like one, is
  // one and starts after a boundary. Most words before a separator in a log
  // (a time's digits, a tag) end like no key.
  const char* wordEnd = end;
  char quote = 0;
  if (isQuote(end[-1])) quote = *--wordEnd;
  const unsigned char last = static_cast<unsigned char>(wordEnd[-1]);
  Found found;
  for (const KeyIndex::Ending *e = keys_.endingsBegin(last), *const stop = keys_.endingsEnd(last);
       e < stop; ++e) {
    // Within the chunk: wordEnd - e->length - 1 >= end - kMaxKeyLength - 2 >= data.
    const char* const start = wordEnd - e->length;
    if (start[0] != e->name[0] || (quote != 0 ? start[-1] != quote : word(start[-1])) ||
        memcmp(start, e->name, e->length) != 0) {
      continue;
    }
    found.key = e->key;
    found.quoted = quote != 0;
    found.start = position_ + static_cast<uint64_t>(start - data);
    break;
  }
  return found;
}

FieldScanner::Found FieldScanner::keyAcrossChunks(const char* data, const char* end) const {
  // Fewer bytes in the chunk than a key can take: they are put together
  // with the tail's, and only the joined copy is read before end.
  const size_t reach = keys_.longest() + 2;
  const size_t inChunk = static_cast<size_t>(end - data);
  const size_t inTail = tailSize_ < reach - inChunk ? tailSize_ : reach - inChunk;
  char joined[kMaxKeyLength + 2];
  memcpy(joined, tail_ + tailSize_ - inTail, inTail);
  memcpy(joined + inTail, data, inChunk);
  // Fewer bytes than reach only at the start of the stream: then low is
  // that start, a boundary.
  const char* const low = joined;
  const char* const high = joined + inTail + inChunk;
  const char* wordEnd = high;
  char quote = 0;
  if (high > low && isQuote(high[-1])) quote = *--wordEnd;
  const char* start = wordEnd;
  while (start > low && word(start[-1]) &&
         static_cast<size_t>(wordEnd - start) <= keys_.longest()) {
    --start;
  }
  Found found;
  // Reaching low within a key's length is reaching the stream's start.
  if (quote != 0 && (start == low || start[-1] != quote)) return found;
  found.key = keys_.find(start, static_cast<size_t>(wordEnd - start));
  found.quoted = quote != 0;
  found.start = position_ + inChunk - static_cast<uint64_t>(high - start);
  return found;
}

void FieldScanner::scanned(const char* data, size_t size) {
  // The key the stream now ends with, before its blanks; a piece of blanks
  // only leaves the one before it.
  const char* end = data + size;
  while (end > data && isBlank(end[-1])) --end;
  if (end > data) pending_ = keyEndingAt(data, end);
  const size_t keep = keys_.longest() + 2;
  if (size >= keep) {
    memcpy(tail_, data + size - keep, keep);
    tailSize_ = keep;
    return;
  }
  const size_t old = tailSize_ + size > keep ? keep - size : tailSize_;
  memmove(tail_, tail_ + tailSize_ - old, old);
  memcpy(tail_ + old, data, size);
  tailSize_ = old + size;
}

FieldScanner::Verdict FieldScanner::judge(const char* after, size_t size, bool ended,
                                          std::string_view text) {
  // A word byte comes right after a field only after its closing quote: a
  // bare number takes all the word bytes there are.
  if (size > 0 && word(after[0])) return Verdict::kNoField;
  if (size > 0 && joinsDigits(after[0])) {
    if (size < 2)
      return ended ? (text.empty() ? Verdict::kField : Verdict::kAnnotate) : Verdict::kUndecided;
    if (isDigit(after[1])) return Verdict::kNoField;
  }
  if (text.empty()) return Verdict::kField;
  if (size == 0) return ended ? Verdict::kAnnotate : Verdict::kUndecided;
  if (after[0] != '(') return Verdict::kAnnotate;
  // "(TEXT)" already there, or its start so far.
  const size_t compared = size - 1 < text.size() ? size - 1 : text.size();
  if (memcmp(after + 1, text.data(), compared) != 0) return Verdict::kAnnotate;
  if (size - 1 <= text.size()) return ended ? Verdict::kAnnotate : Verdict::kUndecided;
  return after[1 + text.size()] == ')' ? Verdict::kAnnotated : Verdict::kAnnotate;
}

void FieldScanner::record(Verdict verdict, uint64_t fieldEnd, std::string_view text,
                          FieldSink& sink) {
  switch (verdict) {
    case Verdict::kAnnotate:
      sink.annotation(text);
      [[fallthrough]];
    case Verdict::kField:
      noKeyBefore_ = fieldEnd;
      break;
    case Verdict::kAnnotated:
      noKeyBefore_ = fieldEnd + text.size() + 2;
      break;
    case Verdict::kNoField:
    case Verdict::kUndecided:
      break;
  }
}

const char* FieldScanner::endField(const char* data, const char* end, const char*& passed,
                                   const char* at, int32_t value, FieldSink& sink) {
  const std::string_view text = texts_.text(static_cast<size_t>(openKey_), value);
  const Verdict verdict = judge(at, static_cast<size_t>(end - at), false, text);
  if (verdict == Verdict::kUndecided) {
    // Judged with the next chunk: the bytes after the field wait, unscanned.
    sink.put(passed, static_cast<size_t>(at - passed));
    scanned(data, static_cast<size_t>(at - data));
    position_ += static_cast<uint64_t>(at - data);
    held_.assign(at, static_cast<size_t>(end - at));
    value_ = value;
    open_ = Open::kHeld;
    return nullptr;
  }
  if (verdict == Verdict::kAnnotate) {
    sink.put(passed, static_cast<size_t>(at - passed));
    passed = at;
  }
  record(verdict, position_ + static_cast<uint64_t>(at - data), text, sink);
  return verdict == Verdict::kAnnotated ? at + text.size() + 2 : at;
}

bool FieldScanner::judgeHeld(const char* data, size_t size, bool ended, FieldSink& sink) {
  const std::string_view text = texts_.text(static_cast<size_t>(openKey_), value_);
  // The held bytes and as many of the chunk's as a verdict can need.
  std::string after = held_;
  const size_t needed = text.size() + 2;
  if (after.size() < needed && size > 0) {
    after.append(data, std::min(size, needed - after.size()));
  }
  const Verdict verdict = judge(after.data(), after.size(), ended, text);
  if (verdict == Verdict::kUndecided) {
    held_.append(data, size);  // fewer bytes than the text's
    return false;
  }
  open_ = Open::kNone;
  record(verdict, position_, text, sink);
  // The held bytes were never scanned: now they are, before the chunk.
  std::string held;
  held.swap(held_);
  scan(held.data(), held.size(), sink);
  return true;
}

void FieldScanner::feed(const char* data, size_t size, FieldSink& sink) {
  // Each round scans held bytes that are fewer than the last round's.
  while (open_ == Open::kHeld) {
    if (!judgeHeld(data, size, false, sink)) return;
  }
  scan(data, size, sink);
}

void FieldScanner::scan(const char* data, size_t size, FieldSink& sink) {
  const char* p = data;
  const char* const end = data + size;
  const char* passed = data;  // bytes before this have gone to the sink

  if (open_ == Open::kBlanks) {
    while (p < end && isBlank(*p)) ++p;
    if (p < end) {
      open_ = Open::kNumber;
      numberStarted_ = false;
      quote_ = isQuote(*p) ? *p++ : 0;
    }
  }
  if (open_ == Open::kNumber && p < end) {
    const char* const from = p;
    const char* q = p;
    if (!numberStarted_ && sign(*q)) ++q;
    while (q < end && word(*q)) ++q;
    number_.feed(from, static_cast<size_t>(q - from));
    numberStarted_ = numberStarted_ || q > from;
    p = q;
    if (q < end) {
      open_ = Open::kNone;
      int32_t value = 0;
      if ((quote_ == 0 || *q == quote_) && number_.result(&value) == Parse::kOk) {
        p = endField(data, end, passed, quote_ == 0 ? q : q + 1, value, sink);
        if (p == nullptr) return;
      }
    }
  }
  if (open_ != Open::kNone) p = end;

  while (p < end) {
    const char* const at = nextSeparator(p, end);
    if (at == end) break;
    p = at + 1;
    const Found found = keyBefore(data, at);
    if (found.key < 0 || (found.quoted && *at == '=')) continue;
    if (found.start < noKeyBefore_) continue;  // inside the last field
    openKey_ = found.key;
    const char* q = p;
    while (q < end && isBlank(*q)) ++q;
    if (q == end) {
      open_ = Open::kBlanks;
      number_.reset();
      break;
    }
    const char quote = isQuote(*q) ? *q++ : 0;
    const char* const number = q;
    if (q < end && sign(*q)) ++q;
    while (q < end && word(*q)) ++q;
    if (q == end) {
      open_ = Open::kNumber;
      quote_ = quote;
      numberStarted_ = q > number;
      number_.reset();
      number_.feed(number, static_cast<size_t>(q - number));
      break;
    }
    // Blanks, a quote, a sign and word bytes hold no separator: the scan
    // goes on from the first byte that is none of them.
    p = q;
    if (quote != 0 && *q != quote) continue;
    int32_t value = 0;
    if (parseInt32(number, static_cast<size_t>(q - number), &value) != Parse::kOk) continue;
    p = endField(data, end, passed, quote == 0 ? q : q + 1, value, sink);
    if (p == nullptr) return;
  }
  sink.put(passed, static_cast<size_t>(end - passed));
  scanned(data, size);
  position_ += size;
}

void FieldScanner::finish(FieldSink& sink) {
  for (;;) {
    if (open_ == Open::kHeld) {
      judgeHeld(nullptr, 0, true, sink);
      continue;
    }
    // A quoted number the stream ends in has no closing quote: no field.
    if (open_ == Open::kNumber && quote_ == 0) {
      int32_t value = 0;
      if (number_.result(&value) == Parse::kOk) {
        const std::string_view text = texts_.text(static_cast<size_t>(openKey_), value);
        record(judge(nullptr, 0, true, text), position_, text, sink);
      }
    }
    break;
  }
  reset();
}

void FieldScanner::abandon(FieldSink& sink) {
  if (open_ == Open::kHeld) sink.put(held_.data(), held_.size());
  reset();
}

void FieldScanner::reset() {
  open_ = Open::kNone;
  quote_ = 0;
  held_.clear();
  tailSize_ = 0;
  pending_ = Found();
  position_ = 0;
  noKeyBefore_ = 0;
}

std::string enumerationNames(const std::vector<Kind>& kinds, size_t width) {
  std::string names;
  size_t line = 0;  // the length of the last line so far
  for (const Kind& kind : kinds) {
    if (kind.enumeration == nullptr) continue;
    const char* const name = kind.enumeration;
    const size_t length = strlen(name);
    if (line > 0 && line + 1 + length > width) {
      names += '\n';
      line = 0;
    } else if (line > 0) {
      names += ' ';
      ++line;
    }
    names += name;
    line += length;
  }
  return names;
}

namespace {

// A KEY as --annotate takes it.
bool validKey(const std::string& key) {
  if (key.empty() || key.size() > FieldScanner::kMaxKeyLength) return false;
  for (const char c : key) {
    if (!isWordByte(c)) return false;
  }
  return true;
}

// The key of one operand: a KIND or an enumeration name, each of its kind,
// or KEY=KIND.
bool operandKey(const char* operand, const std::vector<Kind>& kinds, AnnotateKey* key,
                std::string* error) {
  const char* const equals = strchr(operand, '=');
  if (equals == nullptr) {
    key->name = operand;
    key->kind = findKind(kinds, key->name, KindNames::kKindsAndEnumerations);
    if (key->kind != nullptr) return true;
    *error = "unknown key " + quote(operand) + " (a KIND: " + kindNames(kinds) +
             "; an enumeration name; or KEY=KIND)";
    return false;
  }
  key->name.assign(operand, static_cast<size_t>(equals - operand));
  key->kind = findKind(kinds, equals + 1);
  if (key->kind == nullptr) {
    *error = "unknown kind " + quote(equals + 1) + " in " + quote(operand) +
             " (one of: " + kindNames(kinds) + ")";
    return false;
  }
  if (!validKey(key->name)) {
    *error = "invalid key " + quote(key->name.data(), key->name.size()) + " in " + quote(operand) +
             " (1 to 64 ASCII letters, digits or _)";
    return false;
  }
  return true;
}

}  // namespace

bool annotateKeys(const std::vector<const char*>& operands, bool only,
                  const std::vector<Kind>& kinds, std::vector<AnnotateKey>* keys,
                  std::string* error) {
  keys->clear();
  if (only && operands.empty()) {
    *error = "--only needs a KEY";
    return false;
  }
  // The operands' keys, each once: one given twice must have one kind.
  std::vector<AnnotateKey> given;
  for (const char* operand : operands) {
    AnnotateKey key;
    if (!operandKey(operand, kinds, &key, error)) return false;
    bool repeated = false;
    for (const AnnotateKey& other : given) {
      if (other.name != key.name) continue;
      if (other.kind != key.kind) {
        *error = "key " + quote(key.name.data(), key.name.size()) + " given as " +
                 other.kind->name + " and as " + key.kind->name;
        return false;
      }
      repeated = true;
    }
    if (!repeated) given.push_back(std::move(key));
  }
  if (!only) {
    for (const Kind& kind : kinds) {
      keys->push_back({kind.name, &kind});
      if (kind.enumeration != nullptr) keys->push_back({kind.enumeration, &kind});
    }
  }
  for (AnnotateKey& key : given) {
    bool isDefault = false;
    for (AnnotateKey& other : *keys) {
      if (other.name != key.name) continue;
      other.kind = key.kind;  // a default KEY given another kind
      isDefault = true;
    }
    if (!isDefault) keys->push_back(std::move(key));
  }
  return true;
}

std::string_view KeyTexts::text(size_t key, int32_t value) {
  const Row* const row = keys_[key].kind->find(value);
  return row == nullptr ? std::string_view() : std::string_view(row->text, row->length);
}

void AnnotateSink::annotation(std::string_view text) {
  out_.put('(');
  out_.put(text.data(), text.size());
  out_.put(')');
}

std::vector<std::string> keyNames(const std::vector<AnnotateKey>& keys) {
  std::vector<std::string> names;
  for (const AnnotateKey& key : keys) names.push_back(key.name);
  return names;
}

bool annotate(LineReader& reader, StreamScanner& scanner, FieldSink& sink) {
  LineReader::Piece piece;
  while (reader.nextBytes(&piece)) scanner.feed(piece.data, piece.size, sink);
  if (reader.error() != 0) {
    scanner.abandon(sink);
    return false;
  }
  scanner.finish(sink);
  return true;
}

}  // namespace zelname
