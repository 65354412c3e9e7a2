// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate --json's scanner: which members get a "KEY_text"
// member, from both sides of each part of the rule (names, integers, number
// strings, the range, the next member, nesting, lines that are no JSON or
// stop being JSON); that the output is the same however the stream is cut;
// that an annotated line annotated again is itself; and that each line goes
// out as its end arrives, whatever is held before.
#include "jsonlines.h"

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zelname::JsonFieldScanner;

// Passes the bytes through and gives each field the text KEY:VALUE, so a
// case shows which key and value the scanner read; 29 has no text, and 31 a
// text that JSON must escape.
class Recorder : public zelname::FieldSink {
 public:
  explicit Recorder(const std::vector<std::string>& keys) : keys_(keys) {}
  void put(const char* data, size_t size) override { out.append(data, size); }
  std::string_view text(size_t key, int32_t value) override {
    text_ = value == 29   ? ""
            : value == 31 ? std::string("a\"b\\c\x01/\xc3\xa9", 9)
                          : keys_.at(key) + ":" + std::to_string(value);
    return text_;
  }
  void annotation(std::string_view) override { ADD_FAILURE() << "(TEXT) in a JSON line"; }
  std::string out;

 private:
  const std::vector<std::string>& keys_;
  std::string text_;
};

const std::vector<std::string> kKeys = {"cmd", "rat", "ret", "CMD", "x_1"};

// The stream fed in chunks of the given sizes (the rest as one more chunk).
std::string scan(const std::string& input, const std::vector<size_t>& cuts = {}) {
  JsonFieldScanner scanner(kKeys);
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

// The member a key's field of this value gets.
std::string M(const std::string& key, int32_t value) {
  return ",\"" + key + "_text\":\"" + key + ":" + std::to_string(value) + "\"";
}

std::string repeat(const std::string& s, size_t n) {
  std::string all;
  for (size_t i = 0; i < n; ++i) all += s;
  return all;
}

struct Case {
  const char* name;  // the fault the case would show
  std::string input;
  std::string want;
};

const std::vector<Case> kCases = {
    {"a member", R"({"cmd":5})", R"({"cmd":5)" + M("cmd", 5) + "}"},
    {"blanks around ':' and ',' stay after the member", "{ \"cmd\" :\t5 , \"rat\" : 1 }",
     "{ \"cmd\" :\t5" + M("cmd", 5) + " , \"rat\" : 1" + M("rat", 1) + " }"},
    {"several members, some of other names",
     R"({"time":"22:29:12","cmd":5,"pid":12,"rat":1,"ret":7})",
     R"({"time":"22:29:12","cmd":5)" + M("cmd", 5) + R"(,"pid":12,"rat":1)" + M("rat", 1) +
         R"(,"ret":7)" + M("ret", 7) + "}"},
    {"nested objects and arrays", R"({"a":{"cmd":1},"b":[{"rat":2},[{"cmd":3}]],"c":[1,"x"]})",
     R"({"a":{"cmd":1)" + M("cmd", 1) + R"(},"b":[{"rat":2)" + M("rat", 2) + R"(},[{"cmd":3)" +
         M("cmd", 3) + R"(}]],"c":[1,"x"]})"},
    {"a top-level array", R"([{"cmd":1}, {"cmd":2}])",
     R"([{"cmd":1)" + M("cmd", 1) + R"(}, {"cmd":2)" + M("cmd", 2) + "}]"},
    {"an array's elements are no members", R"(["cmd",5,{"x":"cmd"},"rat",1])",
     R"(["cmd",5,{"x":"cmd"},"rat",1])"},
    {"numbers in strings, as --annotate reads them",
     R"({"cmd":"5","rat":"-1","ret":"0x5","CMD":"+3","x_1":"007","cmd":"0XA","rat":"-0x10"})",
     R"({"cmd":"5")" + M("cmd", 5) + R"(,"rat":"-1")" + M("rat", -1) + R"(,"ret":"0x5")" +
         M("ret", 5) + R"(,"CMD":"+3")" + M("CMD", 3) + R"(,"x_1":"007")" + M("x_1", 7) +
         R"(,"cmd":"0XA")" + M("cmd", 10) + R"(,"rat":"-0x10")" + M("rat", -16) + "}"},
    {"strings with more than a number, or less",
     R"({"cmd":" 5","cmd":"5 ","cmd":"5\u0030","cmd":"\u0035","cmd":"","cmd":"0x","cmd":"+","cmd":"5a","cmd":"1.5","cmd":"--1","cmd":"5\n"})",
     R"({"cmd":" 5","cmd":"5 ","cmd":"5\u0030","cmd":"\u0035","cmd":"","cmd":"0x","cmd":"+","cmd":"5a","cmd":"1.5","cmd":"--1","cmd":"5\n"})"},
    {"fractions and exponents are no integers",
     R"({"cmd":5.0,"cmd":5e0,"cmd":5E+1,"cmd":1.5e-3,"cmd":-5.25,"cmd":0.0,"cmd":1e2})",
     R"({"cmd":5.0,"cmd":5e0,"cmd":5E+1,"cmd":1.5e-3,"cmd":-5.25,"cmd":0.0,"cmd":1e2})"},
    {"negative integers and -0", R"({"cmd":-1,"rat":-0,"ret":0})",
     R"({"cmd":-1)" + M("cmd", -1) + R"(,"rat":-0)" + M("rat", 0) + R"(,"ret":0)" + M("ret", 0) +
         "}"},
    {"the 32-bit range from both sides",
     R"({"cmd":2147483647,"rat":2147483648,"ret":-2147483648,"CMD":-2147483649,"cmd":4294967301,"cmd":99999999999999999999,"rat":"0x80000000","ret":"-0x80000000"})",
     R"({"cmd":2147483647)" + M("cmd", 2147483647) + R"(,"rat":2147483648,"ret":-2147483648)" +
         M("ret", INT32_MIN) +
         R"(,"CMD":-2147483649,"cmd":4294967301,"cmd":99999999999999999999,"rat":"0x80000000","ret":"-0x80000000")" +
         M("ret", INT32_MIN) + "}"},
    {"other values",
     R"({"cmd":true,"cmd":false,"cmd":null,"cmd":{},"cmd":[],"cmd":[5],"cmd":{"x":5}})",
     R"({"cmd":true,"cmd":false,"cmd":null,"cmd":{},"cmd":[],"cmd":[5],"cmd":{"x":5}})"},
    {"no text, no member", R"({"cmd":29,"rat":"29"})", R"({"cmd":29,"rat":"29"})"},
    {"a text JSON escapes", R"({"cmd":31})",
     "{\"cmd\":31,\"cmd_text\":\"a\\\"b\\\\c\\u0001/\xc3\xa9\"}"},
    {"the next member KEY_text, whatever its value",
     "{\"cmd\":5,\"cmd_text\":\"old\"}\n{\"x\":[{\"rat\":1, \"rat_text\" :1}, "
     "{\"ret\":1,\"ret_text\":null}]}",
     "{\"cmd\":5,\"cmd_text\":\"old\"}\n{\"x\":[{\"rat\":1, \"rat_text\" :1}, "
     "{\"ret\":1,\"ret_text\":null}]}"},
    {"the next member named like KEY_text but not it",
     R"({"cmd":5,"cmd_textx":1,"cmd":6,"cmd_tex":1,"cmd":7,"rat_text":1,"cmd":8,"cmd\u005ftext":1,"cmd":9,"Cmd_text":1})",
     R"({"cmd":5)" + M("cmd", 5) + R"(,"cmd_textx":1,"cmd":6)" + M("cmd", 6) +
         R"(,"cmd_tex":1,"cmd":7)" + M("cmd", 7) + R"(,"rat_text":1,"cmd":8)" + M("cmd", 8) +
         R"(,"cmd\u005ftext":1,"cmd":9)" + M("cmd", 9) + R"(,"Cmd_text":1})"},
    {"KEY_text later in the object is not the next member", R"({"cmd":5,"x":1,"cmd_text":"y"})",
     R"({"cmd":5)" + M("cmd", 5) + R"(,"x":1,"cmd_text":"y"})"},
    {"a key given twice", R"({"cmd":5,"cmd":6})",
     R"({"cmd":5)" + M("cmd", 5) + R"(,"cmd":6)" + M("cmd", 6) + "}"},
    {"names exactly as written",
     R"({"c\u006dd":5,"\"cmd":5,"cmd\\":5,"Cmd":5,"cmdx":5,"xcmd":5,"cm":5})",
     R"({"c\u006dd":5,"\"cmd":5,"cmd\\":5,"Cmd":5,"cmdx":5,"xcmd":5,"cm":5})"},
    {"escapes in strings before a member",
     R"({"msg":"a\"b\\c\/\b\f\n\r\t\u00e9\uD834\uDD1E}","cmd":5})",
     R"({"msg":"a\"b\\c\/\b\f\n\r\t\u00e9\uD834\uDD1E}","cmd":5)" + M("cmd", 5) + "}"},
    {"UTF-8 in names and strings",
     "{\"\xc3\xa9\":\"\xe6\x97\xa5\xf0\x9d\x84\x9e\xef\xbf\xbf\",\"cmd\":5}",
     "{\"\xc3\xa9\":\"\xe6\x97\xa5\xf0\x9d\x84\x9e\xef\xbf\xbf\",\"cmd\":5" + M("cmd", 5) + "}"},
    {"CRLF lines, and CR as a blank", "{\"cmd\":5}\r\n{\"cmd\":6\r}\r\n",
     "{\"cmd\":5" + M("cmd", 5) + "}\r\n{\"cmd\":6" + M("cmd", 6) + "\r}\r\n"},
    {"empty objects and arrays", "{}\n[]\n{ }\n[ ]\n{\"a\":{},\"b\":[],\"cmd\":5}\n",
     "{}\n[]\n{ }\n[ ]\n{\"a\":{},\"b\":[],\"cmd\":5" + M("cmd", 5) + "}\n"},
    {"blanks before the line's value", " \t{\"cmd\":5}", " \t{\"cmd\":5" + M("cmd", 5) + "}"},
    {"lines that are not JSON", "cmd=5\n\"cmd\":5\n\r{\"cmd\":5}\nx{\"cmd\":5}\n5\n\"x\"\n\n",
     "cmd=5\n\"cmd\":5\n\r{\"cmd\":5}\nx{\"cmd\":5}\n5\n\"x\"\n\n"},
    {"a line after one that is not JSON", "{\"cmd\":5 x\n{\"cmd\":5}\n",
     "{\"cmd\":5 x\n{\"cmd\":5" + M("cmd", 5) + "}\n"},
    {"a line cut short by the end", R"({"cmd":5)", R"({"cmd":5)"},
    {"a line cut short by the end, blanks held", "{\"cmd\":5 \t ", "{\"cmd\":5 \t "},
    {"a line cut short after the comma", R"({"cmd":5, "cmd_te)", R"({"cmd":5, "cmd_te)"},
    {"a line cut short inside the next name", R"({"cmd":5,"rat)",
     R"({"cmd":5)" + M("cmd", 5) + R"(,"rat)"},
    {"a control byte in the next name",
     "{\"cmd\":5,\"cmd_text\x01\":1}\n{\"cmd\":5,\"c\x7f\":1}\n{\"cmd\":5,\"c\\u0001\":1}\n{"
     "\"cmd\":5,\"cmd_text\xff\":1}\n{\"cmd\":5,\"cmd_text\xc3\xa9\":1}",
     "{\"cmd\":5,\"cmd_text\x01\":1}\n{\"cmd\":5" + M("cmd", 5) + ",\"c\x7f\":1}\n{\"cmd\":5" +
         M("cmd", 5) + ",\"c\\u0001\":1}\n{\"cmd\":5,\"cmd_text\xff\":1}\n{\"cmd\":5" +
         M("cmd", 5) + ",\"cmd_text\xc3\xa9\":1}"},
    {"a line cut short by its newline", "{\"cmd\":5\n{\"cmd\":5,\n{\"cmd\":5,\"cmd_text\n",
     "{\"cmd\":5\n{\"cmd\":5,\n{\"cmd\":5,\"cmd_text\n"},
    {"after a fault, nothing more", R"({"cmd":5,"rat":1 x,"ret":1})",
     R"({"cmd":5)" + M("cmd", 5) + R"(,"rat":1 x,"ret":1})"},
    {"faults right after the value",
     "{\"cmd\":5]\n{\"cmd\":5,}\n{\"cmd\":5x}\n{\"cmd\":01}\n{\"cmd\":5:1}\n{\"cmd\":5,5}\n",
     "{\"cmd\":5]\n{\"cmd\":5,}\n{\"cmd\":5x}\n{\"cmd\":01}\n{\"cmd\":5:1}\n{\"cmd\":5,5}\n"},
    {"faults in numbers and literals",
     "{\"cmd\":+5}\n{\"cmd\":-}\n{\"cmd\":1.}\n{\"cmd\":1e}\n{\"cmd\":.5}\n{\"a\":tru,\"cmd\":5}\n"
     "{\"a\":nul1,\"cmd\":5}\n{\"a\":True,\"cmd\":5}\n",
     "{\"cmd\":+5}\n{\"cmd\":-}\n{\"cmd\":1.}\n{\"cmd\":1e}\n{\"cmd\":.5}\n{\"a\":tru,\"cmd\":5}\n"
     "{\"a\":nul1,\"cmd\":5}\n{\"a\":True,\"cmd\":5}\n"},
    {"faults in strings",
     "{\"a\":\"\\x\",\"cmd\":5}\n{\"a\":\"\\u12g4\",\"cmd\":5}\n{\"a\":\"\t\",\"cmd\":5}\n"
     "{'cmd':5}\n{cmd:5}\n",
     "{\"a\":\"\\x\",\"cmd\":5}\n{\"a\":\"\\u12g4\",\"cmd\":5}\n{\"a\":\"\t\",\"cmd\":5}\n"
     "{'cmd':5}\n{cmd:5}\n"},
    {"UTF-8 that is not well-formed ends the JSON",
     "{\"a\":\"\xff\",\"cmd\":5}\n{\"a\":\"\xc0\xaf\",\"cmd\":5}\n{\"a\":\"\xed\xa0\x80\",\"cmd\":"
     "5}\n"
     "{\"a\":\"\xe6\x97\",\"cmd\":5}\n{\"a\":\"\xf4\x90\x80\x80\",\"cmd\":5}\n{\"a\":\"\x80\","
     "\"cmd\":5}\n",
     "{\"a\":\"\xff\",\"cmd\":5}\n{\"a\":\"\xc0\xaf\",\"cmd\":5}\n{\"a\":\"\xed\xa0\x80\",\"cmd\":"
     "5}\n"
     "{\"a\":\"\xe6\x97\",\"cmd\":5}\n{\"a\":\"\xf4\x90\x80\x80\",\"cmd\":5}\n{\"a\":\"\x80\","
     "\"cmd\":5}\n"},
    {"brackets that do not match", "{\"a\":[1},\"cmd\":5}\n[{\"cmd\":5]}\n",
     "{\"a\":[1},\"cmd\":5}\n[{\"cmd\":5]}\n"},
    {"what follows the value passes", R"({"cmd":5} {"cmd":5} cmd=5)",
     R"({"cmd":5)" + M("cmd", 5) + R"(} {"cmd":5} cmd=5)"},
    {"the deepest nesting",
     repeat("[", JsonFieldScanner::kMaxDepth - 1) + R"({"cmd":5})" +
         repeat("]", JsonFieldScanner::kMaxDepth - 1),
     repeat("[", JsonFieldScanner::kMaxDepth - 1) + R"({"cmd":5)" + M("cmd", 5) + "}" +
         repeat("]", JsonFieldScanner::kMaxDepth - 1)},
    {"one level deeper: no more added",
     R"({"rat":1,"a":)" + repeat("[", JsonFieldScanner::kMaxDepth - 1) + R"({"cmd":5})" +
         repeat("]", JsonFieldScanner::kMaxDepth - 1) + "}\n{\"cmd\":5}",
     R"({"rat":1)" + M("rat", 1) + R"(,"a":)" + repeat("[", JsonFieldScanner::kMaxDepth - 1) +
         R"({"cmd":5})" + repeat("]", JsonFieldScanner::kMaxDepth - 1) + "}\n{\"cmd\":5" +
         M("cmd", 5) + "}"},
    {"a long run of blanks held", "{\"cmd\":5" + std::string(5000, ' ') + ",\"cmd_text\":1}",
     "{\"cmd\":5" + std::string(5000, ' ') + ",\"cmd_text\":1}"},
    // The runs held: the blanks' runs, the comma and the quote.
    {"runs up to the bound held",
     "{\"cmd\":5" + repeat(" \t", JsonFieldScanner::kMaxHeldRuns / 2 - 1) + ",\"cmd_text\":1}",
     "{\"cmd\":5" + repeat(" \t", JsonFieldScanner::kMaxHeldRuns / 2 - 1) + ",\"cmd_text\":1}"},
    {"runs past the bound: the member goes",
     "{\"cmd\":5" + repeat(" \t", JsonFieldScanner::kMaxHeldRuns / 2 - 1) + ", \"cmd_text\":1}",
     "{\"cmd\":5" + M("cmd", 5) + repeat(" \t", JsonFieldScanner::kMaxHeldRuns / 2 - 1) +
         ", \"cmd_text\":1}"},
    {"a long string between two fields",
     "{\"cmd\":1,\"a\":\"" + std::string(100000, 'x') + "\",\"rat\":2}",
     "{\"cmd\":1" + M("cmd", 1) + ",\"a\":\"" + std::string(100000, 'x') + "\",\"rat\":2" +
         M("rat", 2) + "}"},
    {"a long name", "{\"" + std::string(1000, 'c') + "md\":5,\"cmd\":5}",
     "{\"" + std::string(1000, 'c') + "md\":5,\"cmd\":5" + M("cmd", 5) + "}"},
    {"long numbers",
     "{\"cmd\":" + std::string(100, '0') + "}\n{\"cmd\":-" + std::string(100, '9') +
         "}\n{\"cmd\":\"" + std::string(100, '0') + "5\"}",
     "{\"cmd\":" + std::string(100, '0') + "}\n{\"cmd\":-" + std::string(100, '9') +
         "}\n{\"cmd\":\"" + std::string(100, '0') + "5\"" + M("cmd", 5) + "}"},
    {"NUL bytes", std::string("{\"cmd\":5}\0{\"cmd\":5}\n\0{\"cmd\":5}", 30),
     "{\"cmd\":5" + M("cmd", 5) + std::string("}\0{\"cmd\":5}\n\0{\"cmd\":5}", 22)},
};

TEST(JsonFieldScanner, Cases) {
  for (const Case& c : kCases) EXPECT_EQ(scan(c.input), c.want) << c.name;
}

TEST(JsonFieldScanner, EveryCutGivesTheSameOutput) {
  for (const Case& c : kCases) {
    if (c.input.size() > 2000) {
      // The long cases: cut at every place near their fields.
      for (size_t cut = 0; cut < 40; ++cut) {
        EXPECT_EQ(scan(c.input, {cut}), c.want) << c.name << ", cut at " << cut;
        const size_t late = c.input.size() - cut;
        EXPECT_EQ(scan(c.input, {late}), c.want) << c.name << ", cut at " << late;
      }
      continue;
    }
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      EXPECT_EQ(scan(c.input, {cut}), c.want) << c.name << ", cut at " << cut;
    }
    EXPECT_EQ(scan(c.input, std::vector<size_t>(c.input.size(), 1)), c.want)
        << c.name << ", a byte at a time";
  }
}

TEST(JsonFieldScanner, TwiceIsOnce) {
  for (const Case& c : kCases) EXPECT_EQ(scan(c.want), c.want) << c.name;
}

TEST(JsonFieldScanner, KeysAsGiven) {
  // --only and KEY=KIND: the scanner takes whatever keys it is given.
  const std::vector<std::string> keys = {"CMD"};
  JsonFieldScanner scanner(keys);
  Recorder recorder(keys);
  const std::string line = R"({"CMD":"5","cmd":5})";
  scanner.feed(line.data(), line.size(), recorder);
  scanner.finish(recorder);
  EXPECT_EQ(recorder.out, R"({"CMD":"5","CMD_text":"CMD:5","cmd":5})");
}

TEST(JsonFieldScanner, EachLineGoesOutAsItsEndArrives) {
  JsonFieldScanner scanner(kKeys);
  Recorder recorder(kKeys);
  const std::string first = "{\"cmd\":5}\n";
  scanner.feed(first.data(), first.size(), recorder);
  EXPECT_EQ(recorder.out, "{\"cmd\":5" + M("cmd", 5) + "}\n");
  // Held: the blanks after a value, until what follows them decides.
  const std::string second = "{\"cmd\":5  ";
  scanner.feed(second.data(), second.size(), recorder);
  EXPECT_EQ(recorder.out, first.substr(0, 8) + M("cmd", 5) + "}\n{\"cmd\":5");
  scanner.feed("}", 1, recorder);
  EXPECT_EQ(recorder.out, first.substr(0, 8) + M("cmd", 5) + "}\n{\"cmd\":5" + M("cmd", 5) + "  }");
  // A line that is not JSON, or a string, waits for nothing.
  recorder.out.clear();
  scanner.feed("\ncmd=5 x", 8, recorder);
  scanner.feed("{\"a\":\"xy", 8, recorder);
  EXPECT_EQ(recorder.out, "\ncmd=5 x{\"a\":\"xy");
}

TEST(JsonFieldScanner, AbandonPutsWhatIsHeldWithoutAMember) {
  JsonFieldScanner scanner(kKeys);
  Recorder recorder(kKeys);
  const std::string input = "{\"cmd\":5 , \"cmd_t";
  scanner.feed(input.data(), input.size(), recorder);
  scanner.abandon(recorder);
  EXPECT_EQ(recorder.out, input);
  // A new stream starts at a line's start.
  recorder.out.clear();
  scanner.feed("{\"cmd\":5}", 9, recorder);
  scanner.finish(recorder);
  EXPECT_EQ(recorder.out, "{\"cmd\":5" + M("cmd", 5) + "}");
}

// Counts the bytes and keeps the last ones: a stream too long to keep.
class Tail : public zelname::FieldSink {
 public:
  void put(const char* data, size_t size) override {
    if (size >= 2 && data[0] == ',' && data[1] == '"') memberAt = total;
    total += size;
    last.append(data, size);
    if (last.size() > 4096) last.erase(0, last.size() - 4096);
  }
  std::string_view text(size_t, int32_t) override { return "T"; }
  uint64_t total = 0;
  uint64_t memberAt = 0;  // where the first put of ,"... went
  std::string last;
};

TEST(JsonFieldScanner, LongRunsInChunks) {
  // 64 MiB of a string, then as many blanks held after a value: each goes
  // through in 1 MiB chunks, and comes out whole.
  JsonFieldScanner scanner(kKeys);
  Tail tail;
  const std::string start = "{\"a\":\"";
  scanner.feed(start.data(), start.size(), tail);
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 64; ++i) scanner.feed(chunk.data(), chunk.size(), tail);
  const std::string middle = "\",\"cmd\":5";
  scanner.feed(middle.data(), middle.size(), tail);
  const std::string blanks(1 << 20, ' ');
  for (int i = 0; i < 64; ++i) scanner.feed(blanks.data(), blanks.size(), tail);
  scanner.feed("}\n", 2, tail);
  scanner.finish(tail);
  EXPECT_EQ(tail.total, start.size() + middle.size() + (uint64_t{128} << 20) + 2 +
                            std::string(",\"cmd_text\":\"T\"").size());
  EXPECT_EQ(tail.memberAt, start.size() + (uint64_t{64} << 20) + middle.size());
  EXPECT_EQ(tail.last, std::string(4094, ' ') + "}\n");
}

}  // namespace
