// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname's field scanner: which fields it finds, in which forms, with what
// value; that a field already annotated gets nothing more; that it finds the
// same ones however the stream is cut into chunks; the key index both
// scanners share; and the keys of --annotate's operands.
#include "annotate.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zelname::FieldScanner;

// Gives each field the text KEY:VALUE, so a case shows where the scanner
// put it, for which key and with which value; a value of 29 has no text.
class Texts : public zelname::TextLookup {
 public:
  explicit Texts(const std::vector<std::string>& keys) : keys_(keys) {}
  std::string_view text(size_t key, int32_t value) override {
    text_ = value == 29 ? "" : keys_.at(key) + ":" + std::to_string(value);
    return text_;
  }

 private:
  const std::vector<std::string>& keys_;
  std::string text_;
};

// Passes the bytes through.
class Recorder : public zelname::FieldSink {
 public:
  void put(const char* data, size_t size) override { out.append(data, size); }
  std::string out;
};

// A scanner of the keys and their Texts.
struct Keyed {
  explicit Keyed(const std::vector<std::string>& keys) : texts(keys), scanner(keys, texts) {}
  Texts texts;
  FieldScanner scanner;
};

const std::vector<std::string> kKeys = {"cmd", "rat", "subtype", "ret", "x_1", "zel_rat_type"};

// Feeds a chunk from a heap block of exactly its size, so that a read of a
// byte before or after the chunk is outside any block (ASan reports it) and
// never the neighbouring bytes of the stream.
void feedAlone(FieldScanner& scanner, const char* data, size_t size, zelname::FieldSink& sink) {
  const std::unique_ptr<char[]> chunk(new char[size]);
  if (size > 0) memcpy(chunk.get(), data, size);
  scanner.feed(chunk.get(), size, sink);
}

// The stream fed in chunks of the given sizes (the rest as one more chunk).
std::string scan(const std::string& input, const std::vector<size_t>& cuts = {},
                 const std::vector<std::string>& keys = kKeys) {
  Keyed keyed(keys);
  FieldScanner& scanner = keyed.scanner;
  Recorder recorder;
  size_t at = 0;
  for (size_t cut : cuts) {
    const size_t size = std::min(cut, input.size() - at);
    feedAlone(scanner, input.data() + at, size, recorder);
    at += size;
  }
  feedAlone(scanner, input.data() + at, input.size() - at, recorder);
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
    {"non-word byte after number", "cmd=1. cmd=2,cmd=3;cmd=4- cmd=5)",
     "cmd=1(cmd:1). cmd=2(cmd:2),cmd=3(cmd:3);cmd=4(cmd:4)- cmd=5(cmd:5))"},
    {"CRLF, NUL, newline and UTF-8 after number", bytes("cmd=1\r\ncmd=2\0cmd=3\xc3\xa9"),
     bytes("cmd=1(cmd:1)\r\ncmd=2(cmd:2)\0cmd=3(cmd:3)\xc3\xa9")},
    {"'=' after number", "cmd=1=rat=2", "cmd=1(cmd:1)=rat=2(rat:2)"},
    {"number running into a key", "cmd=1cmd=2", "cmd=1cmd=2"},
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
    {"a field without a text", "cmd=29 rat=1", "cmd=29 rat=1(rat:1)"},
    // The forms: KEY=, KEY: and "KEY": or 'KEY': with blanks after the colon.
    {"KEY: without and with blanks", "cmd:5 cmd: 6 cmd:\t7 cmd: \t \t8",
     "cmd:5(cmd:5) cmd: 6(cmd:6) cmd:\t7(cmd:7) cmd: \t \t8(cmd:8)"},
    {"quoted KEY, double and single", "{\"cmd\":5, \"rat\": 1, 'ret':\t-1}",
     "{\"cmd\":5(cmd:5), \"rat\": 1(rat:1), 'ret':\t-1(ret:-1)}"},
    // Blanks around the separator: any spaces and tabs, on either side, of
    // every form but "KEY"=.
    {"blanks around '='", "cmd =1 cmd= 2 cmd = 3 cmd\t=\t4 cmd \t = \t 5 cmd     =     6",
     "cmd =1(cmd:1) cmd= 2(cmd:2) cmd = 3(cmd:3) cmd\t=\t4(cmd:4) cmd \t = \t 5(cmd:5) "
     "cmd     =     6(cmd:6)"},
    {"blanks before ':'", "cmd :1 cmd\t:2 cmd  :  3 cmd \t: \t4",
     "cmd :1(cmd:1) cmd\t:2(cmd:2) cmd  :  3(cmd:3) cmd \t: \t4(cmd:4)"},
    {"blanks before a quoted KEY's ':'", "\"cmd\" :1 'cmd'\t: 2 \"rat\"  :\t 3 {\"ret\" : -1}",
     "\"cmd\" :1(cmd:1) 'cmd'\t: 2(cmd:2) \"rat\"  :\t 3(rat:3) {\"ret\" : -1(ret:-1)}"},
    {"\"KEY\"= with or without blanks", "\"cmd\"=1 \"cmd\" =1 \"cmd\" = 1 'cmd'\t=1 'cmd'= 1",
     "\"cmd\"=1 \"cmd\" =1 \"cmd\" = 1 'cmd'\t=1 'cmd'= 1"},
    {"two separators", "cmd = = 5 cmd == 5 cmd =: 5 cmd := 5 cmd :: 5 cmd=:5 cmd:=5 cmd: :5",
     "cmd = = 5 cmd == 5 cmd =: 5 cmd := 5 cmd :: 5 cmd=:5 cmd:=5 cmd: :5"},
    {"blanks, then a newline", "cmd =\n5 cmd \n=5 cmd= \n5 cmd\n:5 \"cmd\" \n:5 cmd : \n5",
     "cmd =\n5 cmd \n=5 cmd= \n5 cmd\n:5 \"cmd\" \n:5 cmd : \n5"},
    {"other bytes are no blanks before the separator",
     bytes("cmd\r=5 cmd\v=5 cmd\f:5 cmd\0=5 cmd.=5"),
     bytes("cmd\r=5 cmd\v=5 cmd\f:5 cmd\0=5 cmd.=5")},
    {"blanks do not make a word a boundary", "xcmd =5 x cmd =5 xcmd\t:5 x\"cmd\" :5",
     "xcmd =5 x cmd =5(cmd:5) xcmd\t:5 x\"cmd\" :5(cmd:5)"},
    {"blanks after a word that is no key", "cmdx =5 cm =5 \"cmdx\" :5",
     "cmdx =5 cm =5 \"cmdx\" :5"},
    {"blanks, then the end of the stream", "cmd =1 cmd  ", "cmd =1(cmd:1) cmd  "},
    {"a separator and blanks at the end of the stream", "cmd = ", "cmd = "},
    {"CRLF lines with blanks", "cmd = 5\r\n\"rat\" : '1'\r\ncmd =\r\n5\r\n",
     "cmd = 5(cmd:5)\r\n\"rat\" : '1'(rat:1)\r\ncmd =\r\n5\r\n"},
    // Quoted numbers: double or single quotes around the number alone, the
    // text after the closing quote.
    {"quoted numbers", "cmd=\"5\" cmd='5' cmd:\"5\" 'cmd': '5' \"cmd\": \"0x5\" ret = \"-1\"",
     "cmd=\"5\"(cmd:5) cmd='5'(cmd:5) cmd:\"5\"(cmd:5) 'cmd': '5'(cmd:5) \"cmd\": \"0x5\"(cmd:5) "
     "ret = \"-1\"(ret:-1)"},
    {"JSON, logfmt and structured data",
     "{\"cmd\":\"5\",\"rat\" : \"1\"} [zel@1 cmd=\"5\" rat='1']",
     "{\"cmd\":\"5\"(cmd:5),\"rat\" : \"1\"(rat:1)} [zel@1 cmd=\"5\"(cmd:5) rat='1'(rat:1)]"},
    {"a quoted KEY and a number in the other quotes", "\"cmd\":'5' 'cmd':\"5\"",
     "\"cmd\":'5'(cmd:5) 'cmd':\"5\"(cmd:5)"},
    {"quotes that do not match around the number", "cmd=\"5' cmd='5\" 'cmd':\"5' cmd=\"5''",
     "cmd=\"5' cmd='5\" 'cmd':\"5' cmd=\"5''"},
    {"empty quotes", "cmd=\"\" cmd='' cmd: \"\" cmd=\"\"5 cmd=\"\"\"",
     "cmd=\"\" cmd='' cmd: \"\" cmd=\"\"5 cmd=\"\"\""},
    {"a follower inside the quotes",
     "cmd=\"5 \" cmd=\" 5\" cmd=\"5x\" cmd=\"5.\" cmd=\"5.5\" cmd=\"5)\"",
     "cmd=\"5 \" cmd=\" 5\" cmd=\"5x\" cmd=\"5.\" cmd=\"5.5\" cmd=\"5)\""},
    {"a sign inside the quotes, not before them",
     "ret=\"-1\" ret='+0x2' ret=-\"1\" ret=\"--1\" ret=\"-\"",
     "ret=\"-1\"(ret:-1) ret='+0x2'(ret:2) ret=-\"1\" ret=\"--1\" ret=\"-\""},
    {"an open quote and no closing one", "cmd=\"5 cmd='5", "cmd=\"5 cmd='5"},
    {"a quoted number with no text or out of range", "cmd=\"29\" cmd=\"2147483648\" cmd=\"0x\"",
     "cmd=\"29\" cmd=\"2147483648\" cmd=\"0x\""},
    {"after the closing quote: a word byte, or '.', ':', '-' or '/' and a digit",
     "cmd=\"5\"x cmd=\"5\"_ cmd=\"5\".5 cmd=\"5\":3 cmd=\"5\"-1 cmd=\"5\"/2",
     "cmd=\"5\"x cmd=\"5\"_ cmd=\"5\".5 cmd=\"5\":3 cmd=\"5\"-1 cmd=\"5\"/2"},
    {"after the closing quote: anything else", "cmd=\"5\". cmd=\"5\", cmd=\"5\") cmd=\"5\"\"",
     "cmd=\"5\"(cmd:5). cmd=\"5\"(cmd:5), cmd=\"5\"(cmd:5)) cmd=\"5\"(cmd:5)\""},
    {"a quoted number at the end of the stream", "cmd='5'", "cmd='5'(cmd:5)"},
    {"a quoted number already annotated", "cmd=\"5\"(cmd:5) 'cmd' : '1'(cmd:1)",
     "cmd=\"5\"(cmd:5) 'cmd' : '1'(cmd:1)"},
    {"a quoted number with another text after it", "cmd=\"5\"(cmd:6) cmd=\"5\" (cmd:5)",
     "cmd=\"5\"(cmd:5)(cmd:6(cmd:6)) cmd=\"5\"(cmd:5) (cmd:5(cmd:5))"},
    {"a text inside the quotes is no quoted number's", "cmd=\"5(cmd:5)\" cmd='5(x)'",
     "cmd=\"5(cmd:5(cmd:5))\" cmd='5(x)'"},
    {"only spaces and tabs are blanks", "cmd:\r5 cmd:\n5 cmd:\v5 cmd:\f5",
     "cmd:\r5 cmd:\n5 cmd:\v5 cmd:\f5"},
    {"a colon and blanks, then no number", "cmd: x cmd:  cmd:\t", "cmd: x cmd:  cmd:\t"},
    {"quotes that do not match", "\"cmd':5 'cmd\":5 \"cmd\"\":5 \"'cmd\":5",
     "\"cmd':5 'cmd\":5 \"cmd\"\":5 \"'cmd\":5"},
    {"quotes around quotes", "''cmd':5 \"'cmd':5", "''cmd':5(cmd:5) \"'cmd':5(cmd:5)"},
    {"a closing quote only", "cmd\":5 cmd':5", "cmd\":5 cmd':5"},
    {"an opening quote only: an unquoted KEY", "\"cmd:5 'rat=1", "\"cmd:5(cmd:5) 'rat=1(rat:1)"},
    {"a quoted KEY is all that is quoted", "\"xcmd\":5 \"cmdx\":5 \" cmd\":5 \"cmd \":5",
     "\"xcmd\":5 \"cmdx\":5 \" cmd\":5 \"cmd \":5"},
    {"a quoted KEY after a word byte", "a\"cmd\":5 1'rat':1", "a\"cmd\":5(cmd:5) 1'rat':1(rat:1)"},
    {"a quoted KEY takes ':' only", "\"cmd\"=5 'cmd'=5", "\"cmd\"=5 'cmd'=5"},
    {"a sign after the colon and its blanks", "ret: -1 \"ret\": +0x2 ret: - ret: +",
     "ret: -1(ret:-1) \"ret\": +0x2(ret:2) ret: - ret: +"},
    // What follows the number: '.', ':', '-' and '/' with a digit after them
    // make no field; with anything else they do.
    {"a decimal, a time, a range, a version", "ret=1.2.3 state=1:30 cmd=3-5 rat=1/2 cmd=0x1f.5",
     "ret=1.2.3 state=1:30 cmd=3-5 rat=1/2 cmd=0x1f.5"},
    {"the same bytes without a digit after them",
     "ret=1.x state=1: cmd=3-a rat=1/ cmd=2.\ncmd=4:_ cmd=5-- cmd=6/.",
     "ret=1(ret:1).x state=1: cmd=3(cmd:3)-a rat=1(rat:1)/ cmd=2(cmd:2).\ncmd=4(cmd:4):_ "
     "cmd=5(cmd:5)-- cmd=6(cmd:6)/."},
    {"each of them at the very end", "cmd=1.", "cmd=1(cmd:1)."},
    {"other bytes before a digit end a number", "cmd=1,2 cmd=3;4 cmd=5 6 cmd=7+8 cmd=9=1",
     "cmd=1(cmd:1),2 cmd=3(cmd:3);4 cmd=5(cmd:5) 6 cmd=7(cmd:7)+8 cmd=9(cmd:9)=1"},
    {"the colon forms too", "cmd: 1.5 \"cmd\": 1:30 'cmd': 3-5 cmd:1/2",
     "cmd: 1.5 \"cmd\": 1:30 'cmd': 3-5 cmd:1/2"},
    // A field that already has its text gets nothing more; any other text
    // does not count.
    {"already annotated", "cmd=5(cmd:5) \"rat\": 1(rat:1)", "cmd=5(cmd:5) \"rat\": 1(rat:1)"},
    {"annotated, then more", "cmd=5(cmd:5)) cmd=5(cmd:5)x", "cmd=5(cmd:5)) cmd=5(cmd:5)x"},
    {"a different text", "cmd=5(cmd:6) cmd=5(rat:5) cmd=5(CMD:5)",
     "cmd=5(cmd:5)(cmd:6(cmd:6)) cmd=5(cmd:5)(rat:5(rat:5)) cmd=5(cmd:5)(CMD:5)"},
    {"the text's start only", "cmd=5(cmd:5 cmd=5(cmd: cmd=5( cmd=5(cmd:5]",
     "cmd=5(cmd:5)(cmd:5(cmd:5) cmd=5(cmd:5)(cmd: cmd=5(cmd:5)( cmd=5(cmd:5)(cmd:5(cmd:5)]"},
    {"the text after a blank", "cmd=5 (cmd:5)", "cmd=5(cmd:5) (cmd:5(cmd:5))"},
    {"the text with its value's other form", "cmd=0x5(cmd:5) cmd=+5(cmd:5)",
     "cmd=0x5(cmd:5) cmd=+5(cmd:5)"},
    {"a field without a text has none to have", "cmd=29(rat:1)", "cmd=29(rat:1(rat:1))"},
    {"its text's start at the end of the stream", "cmd=5(cmd:5", "cmd=5(cmd:5)(cmd:5(cmd:5)"},
    {"its text's start, then the end of the stream", "cmd=5(c", "cmd=5(cmd:5)(c"},
};

// Keys that a number can be read as: fields do not overlap.
const std::vector<std::string> kDigitKeys = {"cmd", "5", "0x5", "x"};

const std::vector<Case> kOverlapCases = {
    {"a KEY inside the last field's number", "cmd=5=1 cmd=+5=2 cmd=0x5=3",
     "cmd=5(cmd:5)=1 cmd=+5(cmd:5)=2 cmd=0x5(cmd:5)=3"},
    {"a KEY inside the last field's number, blanks before its separator",
     "cmd=5 =1 cmd=5\t:2 cmd=\"5\" :3", "cmd=5(cmd:5) =1 cmd=5(cmd:5)\t:2 cmd=\"5\"(cmd:5) :3"},
    {"a KEY after a quoted number that made no field", "cmd=\"5.5 =2 cmd=\"5\":1",
     "cmd=\"5.5 =2(5:2) cmd=\"5\":1(5:1)"},
    {"a KEY after the text it already has, and in another text", "cmd=1(cmd:1)x=2 cmd=1(x=3)",
     "cmd=1(cmd:1)x=2(x:2) cmd=1(cmd:1)(x=3(x:3))"},
    {"a KEY right after the last field's text", "cmd=1(cmd:1)5=2", "cmd=1(cmd:1)5=2(5:2)"},
    {"a number that makes no field leaves its KEY", "cmd=5:1 cmd=5.5=2 cmd=5-5:3",
     "cmd=5:1(5:1) cmd=5.5=2(5:2) cmd=5-5:3(5:3)"},
    {"a number that makes no field, without a KEY in it", "x=5x=1", "x=5x=1"},
    {"out of range: no field", "cmd=99999999999=1 cmd=5", "cmd=99999999999=1 cmd=5(cmd:5)"},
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

// Catches a scan that goes on inside a field's number (or its text) after
// the field, or one that skips a number that made no field.
TEST(FieldScanner, FieldsDoNotOverlap) {
  for (const Case& c : kOverlapCases) {
    EXPECT_EQ(scan(c.input, {}, kDigitKeys), c.want) << c.name;
  }
}

// A field may straddle chunks anywhere: in its key or its quotes, at the
// separator or in the blanks after it, in its sign or number, or with the
// bytes that judge it (what follows the number, a "(TEXT)") in another
// chunk. Catches a tail that forgets the bytes before a chunk, a number
// closed at a chunk's end, or held bytes replayed out of place.
TEST(FieldScanner, EveryCutGivesTheSameOutput) {
  for (const auto* cases : {&kCases, &kOverlapCases}) {
    const std::vector<std::string>& keys = cases == &kCases ? kKeys : kDigitKeys;
    for (const Case& c : *cases) {
      for (size_t cut = 0; cut <= c.input.size(); ++cut) {
        EXPECT_EQ(scan(c.input, {cut}, keys), c.want) << c.name << ", cut at " << cut;
        for (size_t second = cut; second <= c.input.size(); ++second) {
          EXPECT_EQ(scan(c.input, {cut, second - cut}, keys), c.want)
              << c.name << ", cut at " << cut << " and " << second;
        }
      }
      EXPECT_EQ(scan(c.input, std::vector<size_t>(c.input.size(), 1), keys), c.want)
          << c.name << ", one byte a chunk";
      EXPECT_EQ(scan(c.input, {1, 0, 2, 0, 3, 5, 7, 11}, keys), c.want)
          << c.name << ", uneven chunks";
    }
  }
}

// Annotating what was annotated changes nothing: catches a check of the
// text already there that is missing, or that scans inside it.
TEST(FieldScanner, TwiceIsOnce) {
  for (const Case& c : kCases) {
    EXPECT_EQ(scan(c.want), c.want) << c.name;
    EXPECT_EQ(scan(c.want, std::vector<size_t>(c.want.size(), 1)), c.want) << c.name;
  }
  for (const Case& c : kOverlapCases) EXPECT_EQ(scan(c.want, {}, kDigitKeys), c.want) << c.name;
}

// A stream cut short (a read error): the bytes go out as they came; a field
// not yet judged gets no text, the fields judged before keep theirs.
TEST(FieldScanner, AbandonGivesNoTextToAFieldNotJudged) {
  const Case cases[] = {
      {"a number cut", "rat=1 cmd=5", "rat=1(rat:1) cmd=5"},
      {"a sign cut", "cmd=-", "cmd=-"},
      {"blanks cut", "cmd: ", "cmd: "},
      {"a follower cut", "cmd=5.", "cmd=5."},
      {"a text already there, cut", "cmd=5(cmd:", "cmd=5(cmd:"},
      {"a field judged by its follower", "cmd=5 ", "cmd=5(cmd:5) "},
  };
  for (const Case& c : cases) {
    Keyed keyed(kKeys);
    FieldScanner& scanner = keyed.scanner;
    Recorder recorder;
    scanner.feed(c.input.data(), c.input.size(), recorder);
    scanner.abandon(recorder);
    EXPECT_EQ(recorder.out, c.want) << c.name;
    // And the scanner starts the next stream afresh.
    scanner.feed("cmd=1", 5, recorder);
    scanner.finish(recorder);
    EXPECT_EQ(recorder.out, c.want + "cmd=1(cmd:1)") << c.name;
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
  Keyed keyed(kKeys);
  FieldScanner& scanner = keyed.scanner;
  Recorder recorder;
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
  Keyed keyed(keys);
  FieldScanner& scanner = keyed.scanner;
  Recorder recorder;
  const std::string input = "a=1 " + keys[1] + "=2 b" + keys[1] + "=3";
  for (const char& c : input) scanner.feed(&c, 1, recorder);
  scanner.finish(recorder);
  EXPECT_EQ(recorder.out, "a=1(a:1) " + keys[1] + "=2(" + keys[1] + ":2) b" + keys[1] + "=3");
}

// The longest key, quoted or not, in every form, after prefixes that put it
// at the stream's start, right after a key's reach and beyond it, cut into
// two reads at every place: the scan must see the key whole from the tail
// and the chunk, and read no byte before the chunk (each read is a block of
// its own, so ASan reports such a read and the plain build sees the wrong
// byte). Catches a look-back that steps out of its chunk for the opening
// quote of a key of the longest length.
TEST(FieldScanner, TheLongestKeyCutAnywhere) {
  const std::string key(FieldScanner::kMaxKeyLength, 'k');
  const std::vector<std::string> keys = {"a", key};
  const std::string text = "(" + key + ":5)";
  const std::vector<std::string> fields = {
      "\"" + key + "\":5",     "'" + key + "' : 5", key + "=5", key + " =\t5",
      "\"" + key + "\":\"5\"", key + "='5'",        key + ":5"};
  for (const size_t prefix : {0, 1, 2, 64, 65, 66, 67, 200}) {
    for (const std::string& field : fields) {
      const std::string input = std::string(prefix, ' ') + field + " " + field + "\n";
      const std::string want = std::string(prefix, ' ') + field + text + " " + field + text + "\n";
      for (size_t cut = 0; cut <= input.size(); ++cut) {
        EXPECT_EQ(scan(input, {cut}, keys), want)
            << field << " after " << prefix << ", cut at " << cut;
      }
      EXPECT_EQ(scan(input, std::vector<size_t>(input.size(), 1), keys), want)
          << field << " after " << prefix << ", one byte a read";
    }
  }
}

// Blanks of any number between a key and its separator, and after it,
// however the reads cut them: the scanner keeps the key that came before
// them, not the blanks. Catches a look-back over blanks that stops at a
// chunk's start or a tail's length, and a field's start that counts blanks
// wrong (the next field after it found inside it, or one lost).
TEST(FieldScanner, RunsOfBlanksAcrossChunks) {
  const std::string blanks = repeat(' ', 1 << 16) + "\t" + repeat(' ', 1 << 16);
  const std::vector<std::vector<size_t>> reads = {
      {}, {3}, {4}, {5, 1}, std::vector<size_t>(40, 4096), std::vector<size_t>(40, 4093)};
  const std::vector<Case> cases = {
      {"unquoted KEY", "cmd" + blanks + "=" + blanks + "5 x",
       "cmd" + blanks + "=" + blanks + "5(cmd:5) x"},
      {"quoted KEY", "'rat'" + blanks + ":" + blanks + "\"1\"",
       "'rat'" + blanks + ":" + blanks + "\"1\"(rat:1)"},
      {"a quoted KEY's '='", "\"cmd\"" + blanks + "=5", "\"cmd\"" + blanks + "=5"},
      {"a word no key", "xcmd" + blanks + "=5", "xcmd" + blanks + "=5"},
      {"blanks and then a newline", "cmd" + blanks + "\n=5", "cmd" + blanks + "\n=5"},
      {"two fields", "cmd" + blanks + ":1 rat" + blanks + "=2",
       "cmd" + blanks + ":1(cmd:1) rat" + blanks + "=2(rat:2)"},
  };
  for (const Case& c : cases) {
    for (const auto& cuts : reads)
      EXPECT_EQ(scan(c.input, cuts), c.want) << c.name << ", " << cuts.size() << " cuts";
  }
  // A key inside the last field, its separator after many blanks: none.
  EXPECT_EQ(scan("cmd=5" + blanks + "=1", std::vector<size_t>(40, 4096), kDigitKeys),
            "cmd=5(cmd:5)" + blanks + "=1");
}

const std::vector<zelname::Kind>& kinds() {
  static const std::vector<zelname::Kind> all = zelname::loadKinds();
  return all;
}

// Each kind's name and its enumeration's name, in the order of the kinds,
// taken from the kinds themselves so a new kind needs no change here.
std::vector<std::pair<std::string, std::string>> defaults() {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const zelname::Kind& kind : kinds()) {
    keys.emplace_back(kind.name, kind.name);
    keys.emplace_back(kind.enumeration, kind.name);
  }
  return keys;
}

// The kinds' names as the usage messages list them: "cmd msg ...".
std::string kindNames() {
  std::string names;
  for (const zelname::Kind& kind : kinds())
    names += (names.empty() ? "" : " ") + std::string(kind.name);
  return names;
}

// The defaults with these changes and additions.
std::vector<std::pair<std::string, std::string>> defaultsAnd(
    const std::vector<std::pair<std::string, std::string>>& more) {
  auto keys = defaults();
  for (const auto& key : more) {
    bool found = false;
    for (auto& each : keys) {
      if (each.first == key.first) each.second = key.second, found = true;
    }
    if (!found) keys.push_back(key);
  }
  return keys;
}

struct KeyCase {
  std::vector<const char*> operands;
  bool only;
  std::vector<std::pair<std::string, std::string>> keys;  // name and kind
};

// KEY operands add to the defaults (a default KEY=KIND changes its kind);
// with --only they are the keys. Catches operands that replace the
// defaults, an --only that keeps them, and a length limit one off.
TEST(AnnotateKeys, Forms) {
  const std::string key64(FieldScanner::kMaxKeyLength, 'k');
  const std::string operand64 = key64 + "=cmd";
  const std::vector<KeyCase> cases = {
      {{}, false, defaults()},
      {{"cmd", "rat", "subtype"}, false, defaults()},
      {{"cmd", "rat", "subtype"}, true, {{"cmd", "cmd"}, {"rat", "rat"}, {"subtype", "subtype"}}},
      {{"ZelRetType", "zel_network_state_enum_type"},
       true,
       {{"ZelRetType", "ret"}, {"zel_network_state_enum_type", "state"}}},
      {{"request=cmd", "tech=rat"}, false, defaultsAnd({{"request", "cmd"}, {"tech", "rat"}})},
      {{"request=cmd", "tech=rat"}, true, {{"request", "cmd"}, {"tech", "rat"}}},
      {{"cmd=rat"}, false, defaultsAnd({{"cmd", "rat"}})},
      {{"zel_rat_type=cmd"}, false, defaultsAnd({{"zel_rat_type", "cmd"}})},
      {{"cmd=rat"}, true, {{"cmd", "rat"}}},
      {{"cmd", "cmd", "x=msg", "x=msg"}, true, {{"cmd", "cmd"}, {"x", "msg"}}},
      {{"cmd", "cmd", "x=msg", "x=msg"}, false, defaultsAnd({{"x", "msg"}})},
      {{operand64.c_str()}, true, {{key64, "cmd"}}},
      {{"a=cmd", "_=rat", "0=msg", "A_9z=ret"},
       true,
       {{"a", "cmd"}, {"_", "rat"}, {"0", "msg"}, {"A_9z", "ret"}}},
  };
  for (const KeyCase& c : cases) {
    std::vector<zelname::AnnotateKey> keys;
    std::string error;
    ASSERT_TRUE(zelname::annotateKeys(c.operands, c.only, kinds(), &keys, &error)) << error;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& key : keys) got.emplace_back(key.name, key.kind->name);
    EXPECT_EQ(got, c.keys) << (c.operands.empty() ? "(none)" : c.operands[0])
                           << (c.only ? " --only" : "");
  }
}

// Each usage error names what was wrong: catches a kind found by a prefix,
// a length limit one off, and a message that quotes the operand for the key.
TEST(AnnotateKeys, UsageErrors) {
  const std::string longKey(FieldScanner::kMaxKeyLength + 1, 'k');
  const std::string longOperand = longKey + "=cmd";
  const std::string unknown = " (a KIND: " + kindNames() + "; an enumeration name; or KEY=KIND)";
  const std::string kindsList = " (one of: " + kindNames() + ")";
  const std::string rule = " (1 to 64 ASCII letters, digits or _)";
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"CMD"}, "unknown key 'CMD'" + unknown},
      {{"cmd", "request"}, "unknown key 'request'" + unknown},
      {{"cmdx"}, "unknown key 'cmdx'" + unknown},
      {{"cm"}, "unknown key 'cm'" + unknown},
      {{"zel_cmd_enum_typex"}, "unknown key 'zel_cmd_enum_typex'" + unknown},
      {{""}, "unknown key ''" + unknown},
      {{"request=CMD"}, "unknown kind 'CMD' in 'request=CMD'" + kindsList},
      {{"request=cmdx"}, "unknown kind 'cmdx' in 'request=cmdx'" + kindsList},
      {{"request=retail"}, "unknown kind 'retail' in 'request=retail'" + kindsList},
      {{"request=re"}, "unknown kind 're' in 'request=re'" + kindsList},
      {{"request=zel_cmd_enum_type"},
       "unknown kind 'zel_cmd_enum_type' in 'request=zel_cmd_enum_type'" + kindsList},
      {{"request="}, "unknown kind '' in 'request='" + kindsList},
      {{"=cmd"}, "invalid key '' in '=cmd'" + rule},
      {{"a-b=cmd"}, "invalid key 'a-b' in 'a-b=cmd'" + rule},
      {{"a b=cmd"}, "invalid key 'a b' in 'a b=cmd'" + rule},
      {{"\xc3\xa9=cmd"}, "invalid key ''$'\\303\\251' in ''$'\\303\\251''=cmd'" + rule},
      {{longOperand.c_str()}, "invalid key '" + longKey + "' in '" + longOperand + "'" + rule},
      {{"a=b=cmd"}, "unknown kind 'b=cmd' in 'a=b=cmd'" + kindsList},
      {{"x=cmd", "x=rat"}, "key 'x' given as cmd and as rat"},
      {{"rat=cmd", "rat"}, "key 'rat' given as cmd and as rat"},
      {{"zel_rat_type", "zel_rat_type=msg"}, "key 'zel_rat_type' given as rat and as msg"},
  };
  for (bool only : {false, true}) {
    for (const auto& c : cases) {
      std::vector<zelname::AnnotateKey> keys;
      std::string error;
      EXPECT_FALSE(zelname::annotateKeys(c.first, only, kinds(), &keys, &error)) << c.second;
      EXPECT_EQ(error, c.second);
    }
  }
  std::vector<zelname::AnnotateKey> keys;
  std::string error;
  EXPECT_FALSE(zelname::annotateKeys({}, true, kinds(), &keys, &error)) << "--only without a KEY";
  EXPECT_EQ(error, "--only needs a KEY");
}

}  // namespace
