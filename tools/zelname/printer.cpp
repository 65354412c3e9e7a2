// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "printer.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ascii.h"

namespace zelname {

void HeldBlanks::add(const char* data, size_t size) {
  // Once bytes have gone to the file, the later ones follow them there,
  // even those that would fit in memory: replay() gives memory first.
  if (spilled_ == 0 && size <= inMemory_ - memory_.size()) {
    memory_.append(data, size);
    return;
  }
  if (file_ == nullptr && spilled_ == 0 && (file_ = tmpfile()) == nullptr) {
    memory_.append(data, size);
    return;
  }
  if (fwrite(data, 1, size, file_) != size) fail();
  spilled_ += size;
}

void HeldBlanks::clear() {
  memory_.clear();
  if (spilled_ > 0) {
    if (fseek(file_, 0, SEEK_SET) != 0 || ftruncate(fileno(file_), 0) != 0) fail();
    spilled_ = 0;
  }
}

void HeldBlanks::fail() {
  messages_.report({"temporary file error: ", strerror(errno)});
  exit(1);
}

Printer::Printer(Output& out, Messages& messages, bool json)
    : out_(out), messages_(messages), json_(json), held_(messages), input_(out) {
  if (json_) out_.put('[');
}

bool Printer::end() {
  if (value_.size() == 0 && skipBlank_) {  // JSON too: still holding
    held_.clear();
    return true;
  }
  decode(*kind_, value_, &result_);
  const Kind& kind = *kind_;
  if (json_) {
    inElement_ = false;
    input_.end();
    if (result_.row != nullptr) {
      out_.put(result_.row->json.data(), result_.row->json.size());
    } else {
      out_.put(", \"value\": ");
      if (result_.hasValue) {
        out_.putDecimal(result_.value);
      } else {
        out_.put("null");
      }
      out_.put(", \"text\": null, \"error\": ");
      writeJson(out_, result_.error.data(), result_.error.size());
      out_.put('}');
    }
    // The element's line ends with it, not with the next one's comma: a
    // reader of lines has each result once its VALUE's line is in.
    out_.put('\n');
  } else if (result_.row == nullptr) {
    putMessage(messages_.stream(), {kind.name, ": ", result_.error.view()});
  } else {
    const Row& row = *result_.row;
    if (result_.fromNumber) {
      out_.putPadded(row.textLine.data(), row.textLineSize);
    } else {
      out_.putPadded(row.valueLine.data(), row.valueLineSize);
    }
  }
  return result_.row != nullptr;
}

void Printer::row(const Kind& kind, const Row& row) {
  if (json_) {
    separate();
    out_.put(kind.json.data(), kind.json.size());
    out_.put(row.json.data(), row.json.size());
    out_.put('\n');
  } else {
    out_.put(kind.name, strlen(kind.name));
    out_.put('\t');
    out_.putDecimal(row.value);
    out_.put('\t');
    out_.put(row.text, row.length);
    out_.put('\n');
  }
}

void Printer::cut(int cause) {
  held_.clear();
  if (!inElement_) return;
  inElement_ = false;
  input_.end();
  const std::string error = std::string("read error: ") + strerror(cause);
  out_.put(", \"value\": null, \"text\": null, \"error\": ");
  writeJson(out_, error.data(), error.size());
  out_.put("}\n");
}

void Printer::finish() {
  if (json_) out_.put("]\n");
}

// The layout of the array: "[" alone, or with its elements one a line, each
// after the first with its comma in front, so that every line is complete
// as soon as its element is:
//   [
//     {...}
//   , {...}
//   ]
void Printer::separate() {
  if (first_) {
    out_.put("\n  ");
  } else {
    out_.put(", ");
  }
  first_ = false;
}

// The element of a line of standard input starts only once the line is
// known not to be blank: until then its blanks are held. False while the
// line is still blank.
bool Printer::hold(const char* data, size_t size) {
  size_t blank = 0;
  while (blank < size && isTrailing(data[blank])) ++blank;
  if (blank == size) {
    held_.add(data, size);
    return false;
  }
  holding_ = false;
  startElement();
  if (!held_.empty()) {
    held_.replay([this](const char* blanks, size_t length) { input_.add(blanks, length); });
  }
  return true;
}

void Printer::startElement() {
  // ", {...\"input\": " in one copy; the first element has the newline
  // after "[" and two spaces instead of the comma (separate()).
  const std::string& start = kind_->jsonInput;
  if (first_) {
    out_.put("\n  ");
    out_.put(start.data() + 2, start.size() - 2);
  } else {
    out_.put(start.data(), start.size());
  }
  first_ = false;
  inElement_ = true;
  input_.begin();
}

bool decodeLines(LineReader& reader, const Kind& kind, Printer& printer) {
  bool allDecoded = true;
  LineReader::Piece piece;
  printer.start(kind, true);
  while (reader.next(&piece)) {
    // Only a line's last piece lasts until the line is decoded: the next
    // read reuses the block the others are in.
    printer.add(piece.data, piece.size, piece.ends);
    if (piece.ends) {
      if (!printer.end()) allDecoded = false;
      printer.start(kind, true);
    }
  }
  return allDecoded && reader.error() == 0;
}

}  // namespace zelname
