// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// The printer: VALUEs whose pieces come in separate reads, the JSON of a
// line's held blanks, and the held blanks themselves.
#include "printer.h"

#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "message.h"
#include "output.h"
#include "reader.h"
#include "table.h"

namespace zelname {
namespace {

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = loadKinds();
  return all;
}

struct Printed {
  std::string out, errors;
  bool decoded;
};

// The lines of pieces, each written to a pipe on its own and read by a
// reader of blockSize-byte blocks before the next is written, so each piece
// is one read and the next read reuses the block the last one was in.
Printed decode(const char* kind, const std::vector<std::string>& pieces, bool json,
               size_t blockSize) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  size_t next = 0;
  // The reader waits only once the piece before is used up: then the next
  // one goes in.
  auto writeNext = [&] {
    if (next < pieces.size()) {
      const std::string& piece = pieces[next++];
      EXPECT_EQ(write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    } else if (fds[1] >= 0) {
      close(fds[1]);
      fds[1] = -1;
    }
  };
  Captured out, errors;
  Printed printed;
  {
    Output output(out.fd(), Output::OnError::kDrop);
    Output messageOutput(errors.fd(), Output::OnError::kDrop);
    Messages messages(output, messageOutput, false);
    Printer printer(output, messages, json);
    LineReader reader(fds[0], writeNext, blockSize);
    printed.decoded = decodeLines(reader, *findKind(kinds(), kind), printer);
    printer.finish();
    messages.flush();
  }
  close(fds[0]);
  printed.out = out.text();
  printed.errors = errors.text();
  return printed;
}

// A VALUE whose first bytes come in one read and the rest in the next:
// judged from its own bytes, not from what the second read put where the
// first one's were. Catches a piece taken as lasting that does not last.
TEST(Printer, AValueAcrossReads) {
  // The first value past cmd's last row, so that a new row keeps it a miss.
  const std::string miss = std::to_string(findKind(kinds(), "cmd")->rows.back().value + 1);
  struct {
    const char* what;
    const char* kind;
    std::vector<std::string> pieces;
    std::string out, errors;
    bool decoded;
  } cases[] = {
      {"a text", "ret", {"ZEL_RE", "T_OK\n"}, "1\n", "", true},
      {"a text, the second read longer", "ret", {"ZEL", "_RET_OK\n"}, "1\n", "", true},
      {"a number", "cmd", {"1", "0\n"}, "ZEL_NOTIFY_RAT_CONNECT_STATUS_CMD\n", "", true},
      {"a miss by text",
       "ret",
       {"bogus", "text\n"},
       "",
       "zelname: ret: no value has the text 'bogustext'\n",
       false},
      {"a miss by number",
       "cmd",
       {miss.substr(0, 1), miss.substr(1) + "\n"},
       "",
       "zelname: cmd: no text for value " + miss + "\n",
       false},
      {"not a number",
       "cmd",
       {"1x", "yz\n"},
       "",
       "zelname: cmd: '1xyz' is not a valid number\n",
       false},
      {"blanks first", "ret", {"  ", " ZEL_RET", "_OK \r\n"}, "1\n", "", true},
      {"in many reads", "ret", {"Z", "E", "L", "_", "RET_O", "K", "\n"}, "1\n", "", true},
      {"a line, then one across reads",
       "ret",
       {"ZEL_RET_OK\nZEL_RET_E", "RROR\n"},
       "1\n-1\n",
       "",
       true},
  };
  for (const auto& c : cases) {
    // Blocks bigger than a piece, and blocks as small as the first one.
    for (const size_t block : {size_t{4096}, c.pieces[0].size()}) {
      const Printed printed = decode(c.kind, c.pieces, false, block);
      EXPECT_EQ(printed.out, c.out) << c.what << ", block " << block;
      EXPECT_EQ(printed.errors, c.errors) << c.what << ", block " << block;
      EXPECT_EQ(printed.decoded, c.decoded) << c.what << ", block " << block;
    }
  }
}

TEST(Printer, AJsonValueAcrossReads) {
  const Printed printed = decode("ret", {"ZEL_RE", "T_OK\n", "bo", "gus\n"}, true, 4096);
  EXPECT_EQ(printed.out,
            "[\n  {\"kind\": \"ret\", \"input\": \"ZEL_RET_OK\", \"value\": 1, \"text\": "
            "\"ZEL_RET_OK\"}\n, {\"kind\": \"ret\", \"input\": \"bogus\", \"value\": null, "
            "\"text\": null, \"error\": \"no value has the text 'bogus'\"}\n]\n");
  EXPECT_FALSE(printed.decoded);
}

// What has gone out after each VALUE, each row and the end, flushed there:
// every JSON element's line is whole once its VALUE is decoded, not when
// the next one starts (the comma goes before the later elements).
TEST(Printer, EachJsonElementEndsItsLine) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const auto drain = [&] {
    std::string got;
    char block[4096];
    // Everything flushed is in the pipe already: read without waiting.
    while (poll(std::vector<pollfd>{{fds[0], POLLIN, 0}}.data(), 1, 0) == 1) {
      const ssize_t size = read(fds[0], block, sizeof block);
      if (size <= 0) break;
      got.append(block, static_cast<size_t>(size));
    }
    return got;
  };
  const Kind& ret = *findKind(kinds(), "ret");
  const Kind& rat = *findKind(kinds(), "rat");
  for (const bool rows : {false, true}) {
    Output output(fds[1], Output::OnError::kDrop);
    Messages messages(output, output, true);
    std::vector<std::string> parts;
    {
      Printer printer(output, messages, true);
      output.flush();
      parts.push_back(drain());
      for (const char* value : {"1", "bogus", "ZEL_RET_OK"}) {
        if (rows) {
          printer.row(rat, rat.rows[parts.size() - 1]);
        } else {
          printer.value(ret, value, strlen(value));
        }
        output.flush();
        parts.push_back(drain());
      }
      printer.finish();
      output.flush();
      parts.push_back(drain());
    }
    const std::vector<std::string> want =
        rows ? std::vector<
                   std::string>{"[",
                                "\n  {\"kind\": \"rat\", \"value\": 0, \"text\": \"rat_wwan\"}\n",
                                ", {\"kind\": \"rat\", \"value\": 1, \"text\": \"rat_wlan\"}\n",
                                ", {\"kind\": \"rat\", \"value\": 2, \"text\": \"rat_any\"}\n",
                                "]\n"}
             : std::vector<std::string>{
                   "[",
                   "\n  {\"kind\": \"ret\", \"input\": \"1\", \"value\": 1, \"text\": "
                   "\"ZEL_RET_OK\"}\n",
                   ", {\"kind\": \"ret\", \"input\": \"bogus\", \"value\": null, \"text\": null, "
                   "\"error\": \"no value has the text 'bogus'\"}\n",
                   ", {\"kind\": \"ret\", \"input\": \"ZEL_RET_OK\", \"value\": 1, \"text\": "
                   "\"ZEL_RET_OK\"}\n",
                   "]\n"};
    EXPECT_EQ(parts, want) << (rows ? "rows" : "values");
  }
  close(fds[0]);
  close(fds[1]);
}

// No element: the empty array on one line.
TEST(Printer, AnEmptyJsonArray) {
  Captured out;
  {
    Output output(out.fd(), Output::OnError::kDrop);
    Messages messages(output, output, true);
    Printer printer(output, messages, true);
    printer.finish();
    output.flush();
  }
  EXPECT_EQ(out.text(), "[]\n");
}

// More blanks than memory holds, in reads of different sizes and kinds of
// blank, then the VALUE: its "input" has them all, in the order they came.
// Catches blanks that fit in memory again after some went to the file, and
// a replay that gives the file's bytes first.
TEST(Printer, HeldBlanksPastMemoryInOrder) {
  const std::string spaces(HeldBlanks::kInMemory - 100, ' ');
  const std::string tabs(300, '\t');
  const std::string few(50, ' ');
  const Printed printed =
      decode("ret", {spaces, tabs, few, "\t\t", " \tZEL_RET_OK\n", "\t \n"}, true, 1 << 20);
  std::string input;
  for (const std::string& piece : {spaces, tabs, few, std::string("\t\t \t")}) {
    for (const char c : piece) input += c == ' ' ? " " : "\\u0009";
  }
  EXPECT_EQ(printed.out, "[\n  {\"kind\": \"ret\", \"input\": \"" + input +
                             "ZEL_RET_OK\", \"value\": 1, \"text\": \"ZEL_RET_OK\"}\n]\n");
  EXPECT_EQ(printed.errors, "");
  EXPECT_TRUE(printed.decoded);
}

std::string replayed(HeldBlanks& held) {
  std::string all;
  held.replay([&](const char* data, size_t size) { all.append(data, size); });
  return all;
}

// The held blanks themselves, with 8 bytes of memory: what spills to the
// file comes back after what stayed in memory, and later bytes follow the
// file even when they would fit in memory.
TEST(HeldBlanks, InOrderAcrossMemoryAndFile) {
  Captured out;
  Output output(out.fd(), Output::OnError::kDrop);
  Messages messages(output, output, true);
  HeldBlanks held(messages, 8);
  EXPECT_TRUE(held.empty());
  held.add("aaaa", 4);
  held.add("bbbbbb", 6);  // no room left in memory: to the file
  held.add("cc", 2);      // room in memory, but after the file's bytes
  held.add("", 0);
  EXPECT_FALSE(held.empty());
  EXPECT_LE(held.inMemory(), 8u);
  EXPECT_EQ(replayed(held), "aaaabbbbbbcc");
  EXPECT_TRUE(held.empty());
  // Used again after a replay, and after a clear.
  held.add("dddddddddddd", 12);
  held.add("e", 1);
  held.clear();
  EXPECT_TRUE(held.empty());
  held.add("ff", 2);
  held.add("ggggggggg", 9);
  EXPECT_EQ(replayed(held), "ffggggggggg");
  EXPECT_EQ(replayed(held), "");
  output.flush();
  EXPECT_EQ(out.text(), "") << "no message";
}

}  // namespace
}  // namespace zelname
