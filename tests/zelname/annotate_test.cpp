// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's field scanner: which KEY=NUMBER fields it finds, with what value,
// and that it finds the same ones however the stream is cut into chunks.
#include "annotate.h"

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zelname::FieldScanner;

// Passes the bytes through and marks each field as (KEY:VALUE), so a case
// shows where the scanner put it, for which key and with which value.
class Recorder : public zelname::FieldSink {
 public:
  explicit Recorder(const std::vector<std::string>& keys) : keys_(keys) {}
  void put(const char* data, size_t size) override { out.append(data, size); }
  void field(size_t key, int32_t value) override {
    out += "(" + keys_.at(key) + ":" + std::to_string(value) + ")";
  }
  std::string out;

 private:
  const std::vector<std::string>& keys_;
};

const std::vector<std::string> kKeys = {"cmd", "rat", "subtype", "ret", "x_1", "zel_rat_type"};

// The stream fed in chunks of the given sizes (the rest as one more chunk).
std::string scan(const std::string& input, const std::vector<size_t>& cuts = {}) {
  FieldScanner scanner(kKeys);
  Recorder recorder(kKeys);
  size_t at = 0;
  for (size_t cut : cuts) {
    const size_t size = std::min(cut, input.size() - at);
    scanner.feed(input.data() + at, size, recorder);
    at += size;
  }
  scanner.feed(input.data() + at, input.size() - at, recorder);
  scanner.finish(recorder);
  return recorder.out;
}

struct Case {
  const char* name;  // the fault the case would show
  std::string input;
  std::string want;
};

// A literal with its NUL bytes.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

const std::vector<Case> kCases = {
    {"the example of the manual",
     "cmd=5 rat=1, xcmd=1 rat=1ms cmd=", "cmd=5(cmd:5) rat=1(rat:1), xcmd=1 rat=1ms cmd="},
    {"a field at the end of the stream", "cmd=5", "cmd=5(cmd:5)"},
    {"empty and bare '='", "", ""},
    {"no key before '='", "==5 =5", "==5 =5"},
    // Before the key: a word byte joins it to a longer word; anything else is a boundary.
    {"word byte before key: letter", "xcmd=1 Xcmd=1", "xcmd=1 Xcmd=1"},
    {"word byte before key: digit and _", "1cmd=1 _cmd=1", "1cmd=1 _cmd=1"},
    {"non-word byte before key", ".cmd=1 -cmd=1 (cmd=1",
     ".cmd=1(cmd:1) -cmd=1(cmd:1) (cmd=1(cmd:1)"},
    {"NUL, TAB, CR and newline before key", bytes("\0cmd=1\tcmd=2\rcmd=3\ncmd=4"),
     bytes("\0cmd=1(cmd:1)\tcmd=2(cmd:2)\rcmd=3(cmd:3)\ncmd=4(cmd:4)")},
    {"a byte above 0x7f is no letter",
     "\xc3\xa9"
     "cmd=1 \xff"
     "rat=2",
     "\xc3\xa9"
     "cmd=1(cmd:1) \xff"
     "rat=2(rat:2)"},
    {"'=' before key", "cmd=cmd=5 cmd=rat=1", "cmd=cmd=5(cmd:5) cmd=rat=1(rat:1)"},
    // After the number: a word byte makes it no number; anything else ends it.
    {"word byte after number", "cmd=1a cmd=1_ cmd=1Z cmd=0x1g", "cmd=1a cmd=1_ cmd=1Z cmd=0x1g"},
    {"non-word byte after number", "cmd=1. cmd=2,cmd=3;cmd=4-5",
     "cmd=1(cmd:1). cmd=2(cmd:2),cmd=3(cmd:3);cmd=4(cmd:4)-5"},
    {"CRLF, NUL, newline and UTF-8 after number", bytes("cmd=1\r\ncmd=2\0cmd=3\xc3\xa9"),
     bytes("cmd=1(cmd:1)\r\ncmd=2(cmd:2)\0cmd=3(cmd:3)\xc3\xa9")},
    {"'=' after number", "cmd=1=rat=2", "cmd=1(cmd:1)=rat=2(rat:2)"},
    {"number running into a key", "cmd=1cmd=2", "cmd=1cmd=2"},
    {"blanks around '='", "cmd =1 cmd= 1", "cmd =1 cmd= 1"},
    // Signs.
    {"negative", "ret=-1 ret=-11", "ret=-1(ret:-1) ret=-11(ret:-11)"},
    {"plus", "ret=+1", "ret=+1(ret:1)"},
    {"minus zero", "ret=-0", "ret=-0(ret:0)"},
    {"two signs", "ret=--1 ret=+-1 ret=-+1", "ret=--1 ret=+-1 ret=-+1"},
    {"a sign alone", "ret=- ret=+ ret=-", "ret=- ret=+ ret=-"},
    {"sign after the digits", "ret=1- ret=1+", "ret=1(ret:1)- ret=1(ret:1)+"},
    // Hexadecimal and decimal forms.
    {"hex prefixes", "rat=0x1 rat=0X1F rat=0xff",
     "rat=0x1(rat:1) rat=0X1F(rat:31) rat=0xff(rat:255)"},
    {"negative hex", "rat=-0x10 rat=+0xA", "rat=-0x10(rat:-16) rat=+0xA(rat:10)"},
    {"0x without digits", "rat=0x rat=0X rat=-0x", "rat=0x rat=0X rat=-0x"},
    {"hex digits without 0x", "rat=ff rat=x1 rat=1f", "rat=ff rat=x1 rat=1f"},
    {"leading 0 is decimal", "rat=010 rat=0009", "rat=010(rat:10) rat=0009(rat:9)"},
    {"no exponents, groups or octal", "rat=1e3 rat=1_000 rat=0o7 rat=00x5",
     "rat=1e3 rat=1_000 rat=0o7 rat=00x5"},
    // The 32-bit range, from both sides.
    {"int32 extremes", "cmd=2147483647 cmd=-2147483648 cmd=0x7fffffff cmd=-0x80000000",
     "cmd=2147483647(cmd:2147483647) cmd=-2147483648(cmd:-2147483648) "
     "cmd=0x7fffffff(cmd:2147483647) cmd=-0x80000000(cmd:-2147483648)"},
    {"just outside int32", "cmd=2147483648 cmd=-2147483649 cmd=0x80000000 cmd=-0x80000001",
     "cmd=2147483648 cmd=-2147483649 cmd=0x80000000 cmd=-0x80000001"},
    {"2^32 + 5 does not wrap to 5", "cmd=4294967301 cmd=0x100000005",
     "cmd=4294967301 cmd=0x100000005"},
    {"many digits saturate", "cmd=" + repeat('9', 100), "cmd=" + repeat('9', 100)},
    {"many leading zeros", "cmd=" + repeat('0', 100) + "5 cmd=0x" + repeat('0', 100) + "1c",
     "cmd=" + repeat('0', 100) + "5(cmd:5) cmd=0x" + repeat('0', 100) + "1c(cmd:28)"},
    {"many zeros, then no number", "cmd=" + repeat('0', 100) + "x5 cmd=-" + repeat('0', 100) + "a",
     "cmd=" + repeat('0', 100) + "x5 cmd=-" + repeat('0', 100) + "a"},
    {"long zeros past int32", "cmd=" + repeat('0', 100) + "2147483648",
     "cmd=" + repeat('0', 100) + "2147483648"},
    // Keys: exactly the given words, case and all.
    {"every key", "cmd=1 rat=2 subtype=3 ret=4 x_1=5 zel_rat_type=6",
     "cmd=1(cmd:1) rat=2(rat:2) subtype=3(subtype:3) ret=4(ret:4) x_1=5(x_1:5) "
     "zel_rat_type=6(zel_rat_type:6)"},
    {"near keys", "CMD=1 cm=1 cmdd=1 md=1 subtyp=1 ubtype=1 zel_rat_typ=1 zel_rat_type_=1",
     "CMD=1 cm=1 cmdd=1 md=1 subtyp=1 ubtype=1 zel_rat_typ=1 zel_rat_type_=1"},
    {"a long word ending in a key", repeat('a', 100) + "cmd=1", repeat('a', 100) + "cmd=1"},
    {"no value at all", "cmd= cmd=\n", "cmd= cmd=\n"},
};

TEST(FieldScanner, Cases) {
  // Each case at the start of the stream, and after blanks that put its keys
  // beyond a key's length from the start, where the scanner matches a key
  // without walking back over it.
  const std::string blanks(80, ' ');
  for (const Case& c : kCases) {
    EXPECT_EQ(scan(c.input), c.want) << c.name;
    EXPECT_EQ(scan(blanks + c.input), blanks + c.want) << c.name << ", after blanks";
  }
}

// A field may straddle chunks anywhere: in its key, at the '=', in its sign
// or number, or with its boundary byte in another chunk. Catches a tail that
// forgets the bytes before a chunk, or a number closed at a chunk's end.
TEST(FieldScanner, EveryCutGivesTheSameOutput) {
  for (const Case& c : kCases) {
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      EXPECT_EQ(scan(c.input, {cut}), c.want) << c.name << ", cut at " << cut;
    }
    EXPECT_EQ(scan(c.input, std::vector<size_t>(c.input.size(), 1)), c.want)
        << c.name << ", one byte a chunk";
    EXPECT_EQ(scan(c.input, {1, 0, 2, 0, 3, 5, 7, 11}), c.want) << c.name << ", uneven chunks";
  }
}

// The stream's start is a boundary, not the start of each chunk: a chunk that
// begins inside a longer word must not make a key of its end.
TEST(FieldScanner, ChunkStartIsNoBoundary) {
  EXPECT_EQ(scan("xcmd=1", {1}), "xcmd=1");
  EXPECT_EQ(scan(repeat('a', 100) + "cmd=1", {97}), repeat('a', 100) + "cmd=1");
  EXPECT_EQ(scan("ab cmd=1", {1, 1, 1, 1}), "ab cmd=1(cmd:1)");
}

// A scanner that finished one stream starts the next one afresh.
TEST(FieldScanner, FinishEndsTheStream) {
  FieldScanner scanner(kKeys);
  Recorder recorder(kKeys);
  scanner.feed("xcmd=12", 7, recorder);
  scanner.finish(recorder);
  scanner.feed("cmd=1", 5, recorder);
  scanner.finish(recorder);
  EXPECT_EQ(recorder.out, "xcmd=12cmd=1(cmd:1)");
}

// A number of any length, cut anywhere, in bounded memory: the carry keeps
// its value without keeping its bytes.
TEST(FieldScanner, LongNumbersAcrossChunks) {
  const std::string zeros = repeat('0', 1 << 20);
  EXPECT_EQ(scan("cmd=" + zeros + "7 ", std::vector<size_t>(64, 1 << 15)),
            "cmd=" + zeros + "7(cmd:7) ");
  EXPECT_EQ(scan("cmd=-0x" + zeros + "b", {5, 1, 100, 1 << 19}), "cmd=-0x" + zeros + "b(cmd:-11)");
  EXPECT_EQ(scan("cmd=1" + zeros + " ", std::vector<size_t>(64, 1 << 15)), "cmd=1" + zeros + " ");
}

TEST(FieldScanner, KeysOfDifferentLengthsOnly) {
  const std::vector<std::string> keys = {"a", repeat('k', FieldScanner::kMaxKeyLength)};
  FieldScanner scanner(keys);
  Recorder recorder(keys);
  const std::string input = "a=1 " + keys[1] + "=2 b" + keys[1] + "=3";
  for (const char& c : input) scanner.feed(&c, 1, recorder);
  scanner.finish(recorder);
  EXPECT_EQ(recorder.out, "a=1(a:1) " + keys[1] + "=2(" + keys[1] + ":2) b" + keys[1] + "=3");
}

struct KeyCase {
  std::vector<const char*> operands;
  std::vector<std::pair<std::string, std::string>> keys;  // name and kind
};

const std::vector<zelname::Kind>& kinds() {
  static const std::vector<zelname::Kind> all = zelname::loadKinds();
  return all;
}

TEST(AnnotateKeys, Forms) {
  const std::vector<KeyCase> cases = {
      {{},
       {{"cmd", "cmd"},
        {"zel_cmd_enum_type", "cmd"},
        {"msg", "msg"},
        {"zel_msg_enum_type", "msg"},
        {"state", "state"},
        {"zel_network_state_enum_type", "state"},
        {"rat", "rat"},
        {"zel_rat_type", "rat"},
        {"subtype", "subtype"},
        {"zel_rat_subtype", "subtype"},
        {"ret", "ret"},
        {"ZelRetType", "ret"}}},
      {{"cmd", "rat", "subtype"}, {{"cmd", "cmd"}, {"rat", "rat"}, {"subtype", "subtype"}}},
      {{"ZelRetType", "zel_network_state_enum_type"},
       {{"ZelRetType", "ret"}, {"zel_network_state_enum_type", "state"}}},
      {{"request=cmd", "tech=rat"}, {{"request", "cmd"}, {"tech", "rat"}}},
      {{"cmd=rat"}, {{"cmd", "rat"}}},
      {{"cmd", "cmd", "x=msg", "x=msg"}, {{"cmd", "cmd"}, {"x", "msg"}}},
  };
  for (const KeyCase& c : cases) {
    std::vector<zelname::AnnotateKey> keys;
    std::string error;
    ASSERT_TRUE(zelname::annotateKeys(c.operands, kinds(), &keys, &error)) << error;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& key : keys) got.emplace_back(key.name, key.kind->name);
    EXPECT_EQ(got, c.keys) << (c.operands.empty() ? "(none)" : c.operands[0]);
  }
}

TEST(AnnotateKeys, UsageErrors) {
  const std::string longKey(FieldScanner::kMaxKeyLength + 1, 'k');
  const std::string longOperand = longKey + "=cmd";
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"CMD"},
       "unknown key 'CMD' (a KIND: cmd msg state rat subtype ret; an enumeration name; or "
       "KEY=KIND)"},
      {{"cmd", "request"},
       "unknown key 'request' (a KIND: cmd msg state rat subtype ret; an enumeration name; or "
       "KEY=KIND)"},
      {{"request=CMD"},
       "unknown kind 'CMD' in 'request=CMD' (one of: cmd msg state rat subtype ret)"},
      {{"request=zel_cmd_enum_type"},
       "unknown kind 'zel_cmd_enum_type' in 'request=zel_cmd_enum_type' (one of: cmd msg state rat "
       "subtype ret)"},
      {{"request="}, "unknown kind '' in 'request=' (one of: cmd msg state rat subtype ret)"},
      {{"=cmd"}, "invalid key '' in '=cmd' (1 to 64 ASCII letters, digits and _)"},
      {{"a-b=cmd"}, "invalid key 'a-b' in 'a-b=cmd' (1 to 64 ASCII letters, digits and _)"},
      {{longOperand.c_str()},
       "invalid key '" + longKey + "' in '" + longOperand +
           "' (1 to 64 ASCII letters, digits and _)"},
      {{"a=b=cmd"}, "unknown kind 'b=cmd' in 'a=b=cmd' (one of: cmd msg state rat subtype ret)"},
      {{"x=cmd", "x=rat"}, "key 'x=rat' given as cmd and as rat"},
      {{"rat=cmd", "rat"}, "key 'rat' given as cmd and as rat"},
  };
  for (const auto& c : cases) {
    std::vector<zelname::AnnotateKey> keys;
    std::string error;
    EXPECT_FALSE(zelname::annotateKeys(c.first, kinds(), &keys, &error)) << c.second;
    EXPECT_EQ(error, c.second);
  }
}

}  // namespace
