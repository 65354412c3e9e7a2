// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --annotate --json's scanner: which members get a "KEY_text"
// member, from both sides of each part of the rule (names, integers, number
// strings, the range, the next member, nesting, texts of any layout among
// lines that are no JSON, RS and the byte order mark, texts that stop being
// JSON and where the scan starts again); the text rule in string values,
// escapes and all; UTF-8's bounds; that the output is the same however the
// stream is cut; that an annotated stream annotated again is itself; and
// that each line goes out as its end arrives, whatever is held before.
#include "jsonlines.h"

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zelname::JsonFieldScanner;

// Gives each field the text KEY#VALUE, so a case shows which key and value
// the scanner read (and a text holds no field of its own); 29 has no text,
// and 31 a text that JSON must escape.
class Texts : public zelname::TextLookup {
 public:
  // The vector is kept by reference, not copied, so it has to outlive this object; a temporary
  // passed here would leave keys_ dangling.
  explicit Texts(const std::vector<std::string>& keys) : keys_(keys) {}
  // The key is an index into the same vector the scanner was given, which is how both sides agree
  // on a name without passing it. at() throws on an index outside the vector, so a bad index from
  // the scanner shows up as a test failure and not as a garbage read.
  std::string_view text(size_t key, int32_t value) override {
    // An empty text means the field has none, so the cases with 29 expect the input back
    // unchanged. The length 9 counts the bytes of the text for 31: a, the quote, b, the backslash,
    // c, the 0x01 byte, the slash and the two bytes of one UTF-8 character. Of these only the
    // quote, the backslash and 0x01 need an escape in JSON; the cases expect the slash and the
    // UTF-8 to go out as they are.
    text_ = value == 29   ? ""
            : value == 31 ? std::string("a\"b\\c\x01/\xc3\xa9", 9)
                          : keys_.at(key) + "#" + std::to_string(value);
    // The view points into text_, so it holds only until the next call, which overwrites the
    // string. Returning a view of a local string would dangle at once.
    return text_;
  }

 private:
  // A reference to the caller's vector: kKeys lives as long as the program, while a test with its
  // own keys must declare them before the Keyed that uses them.
  const std::vector<std::string>& keys_;
  std::string text_;
};

// Passes the bytes through.
class Recorder : public zelname::FieldSink {
 public:
  // Appending keeps no trace of how the output was split into puts, so the tests compare the bytes
  // and their order, not the number of calls.
  void put(const char* data, size_t size) override { out.append(data, size); }
  // The scanner is expected to write everything through put(), the "(TEXT)" inside a string value
  // included, because that text must be escaped for JSON. A call here marks the test as failed but
  // lets it run on.
  void annotation(std::string_view) override { ADD_FAILURE() << "(TEXT) in a JSON line"; }
  std::string out;
};

// A scanner of the keys and their Texts.
struct Keyed {
  // Members are built in the order they are declared, not in the order of this list, so texts must
  // stay declared before scanner, whose constructor is handed it. The same keys go to both, which
  // keeps the indices passed to text() in step.
  explicit Keyed(const std::vector<std::string>& keys) : texts(keys), scanner(keys, texts) {}
  Texts texts;
  JsonFieldScanner scanner;
};

// "cmd" and "CMD" stand side by side so that a match ignoring case would give a wrong key in the
// text, and "x_1" has a key with an underscore and a digit. The position of a key here is the
// index that text() receives.
const std::vector<std::string> kKeys = {"cmd", "rat", "ret", "CMD", "x_1"};

// The stream fed in chunks of the given sizes (the rest as one more chunk).
std::string scan(const std::string& input, const std::vector<size_t>& cuts = {}) {
  // A fresh scanner for each call: no case sees the depth, the held bytes or the line state that
  // another left behind.
  Keyed keyed(kKeys);
  JsonFieldScanner& scanner = keyed.scanner;
  Recorder recorder;
  size_t at = 0;
  // These are chunk sizes, not positions: {3, 2} ends the chunks at 3 and at 5. With a single cut
  // the two readings are the same, which is how the tests below use it.
  for (size_t cut : cuts) {
    // The clamp keeps a size larger than what is left from reading past the end; at never exceeds
    // the input's size, so the subtraction cannot wrap around.
    const size_t size = std::min(cut, input.size() - at);
    scanner.feed(input.data() + at, size, recorder);
    at += size;
  }
  // When the cuts already cover the input this feeds zero bytes, so an empty chunk, which must
  // change nothing, is tried as well.
  scanner.feed(input.data() + at, input.size() - at, recorder);
  // Whatever the scanner still holds comes out here. For a stream ending right after {"cmd":5 that
  // is no member, since nothing has yet shown that the value is followed by valid JSON.
  scanner.finish(recorder);
  return recorder.out;
}

// The member a key's field of this value gets.
std::string M(const std::string& key, int32_t value) {
  // The comma leads because the member goes directly after the field's value: M("cmd", 5) is
  // ,"cmd_text":"cmd#5" and fits both before a closing brace and before the next comma. Nothing is
  // escaped here, so a case using the value 31 has to spell out its text by hand.
  return ",\"" + key + "_text\":\"" + key + "#" + std::to_string(value) + "\"";
}

// The "(TEXT)" the text rule puts in a string after a field of this value.
std::string T(const std::string& key, int32_t value) {
  // T("cmd", 5) is (cmd#5), so a string holding cmd=5 is expected to become cmd=5(cmd#5). As in M,
  // nothing is escaped.
  return "(" + key + "#" + std::to_string(value) + ")";
}

// Builds the cases that sit on a bound. kMaxDepth - 1 open brackets and the object inside them
// make a nesting of exactly kMaxDepth. kMaxHeldRuns / 2 - 1 copies of a space and a tab make
// kMaxHeldRuns - 2 runs, and the comma and the quote bring that to kMaxHeldRuns; one more space
// after the comma goes past it. Zero copies give an empty string.
std::string repeat(const std::string& s, size_t n) {
  std::string all;
  for (size_t i = 0; i < n; ++i) all += s;
  return all;
}

// One input and the whole output expected for it, compared byte for byte, so a lost or moved blank
// fails as surely as a wrong member.
struct Case {
  // Printed with a failure, where the input alone would be hard to tell from its neighbours.
  const char* name;  // the fault the case would show
  // A plain literal turned into a string stops at its first NUL, so the case with NUL bytes passes
  // its length, 30. A literal is also split after an escape such as \xa9 when a hexadecimal digit
  // or a letter from a to f follows, since the escape would otherwise swallow it.
  std::string input;
  // The input with nothing taken away, only M and T texts put in; where no field qualifies it is
  // the input itself.
  std::string want;
};

// Three tests run this table: whole, cut into chunks, and with want as the input. A new case must
// therefore hold for all three, and its want must already be stable when scanned again. Many cases
// turn on one rule: a member is added only once what follows the value proves it valid and is not
// KEY_text. So {"cmd":5} gains its member at the brace, while {"cmd":5] and {"cmd":5,} gain none.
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
    // Between texts, a line that starts no JSON value is a line of another
    // kind among them, and passes whole; a text after it is read.
    {"lines that are not JSON, among texts",
     "cmd=5\n\"cmd\":5\nx{\"cmd\":5}\n5 x{\"cmd\":5}\n\"x\" cmd=5\n\n{\"cmd\":5}\n"
     "12-23 22:29:12.345 I tag: {\"cmd\":5}\n}\n]{\"cmd\":5}\n{\"rat\":1}",
     "cmd=5\n\"cmd\":5\nx{\"cmd\":5}\n5 x{\"cmd\":5}\n\"x\" cmd=5\n\n{\"cmd\":5" + M("cmd", 5) +
         "}\n12-23 22:29:12.345 I tag: {\"cmd\":5}\n}\n]{\"cmd\":5}\n{\"rat\":1" + M("rat", 1) +
         "}"},
    {"blanks between texts: CR, newlines, RS", "\r{\"cmd\":5}\r\n\n \t\x1e\n\x1e{\"cmd\":6}",
     "\r{\"cmd\":5" + M("cmd", 5) + "}\r\n\n \t\x1e\n\x1e{\"cmd\":6" + M("cmd", 6) + "}"},
    {"an empty line, then a JSON line", "\n{\"cmd\":5}\n\n\n{\"rat\":1}\n \n{\"ret\":1}",
     "\n{\"cmd\":5" + M("cmd", 5) + "}\n\n\n{\"rat\":1" + M("rat", 1) + "}\n \n{\"ret\":1" +
         M("ret", 1) + "}"},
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
    {"after a fault, nothing more on its line", "{\"cmd\":5,\"rat\":1 x,\"ret\":1}\n{\"ret\":1}",
     "{\"cmd\":5" + M("cmd", 5) + ",\"rat\":1 x,\"ret\":1}\n{\"ret\":1" + M("ret", 1) + "}"},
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
    {"several texts on a line, then what is not JSON passes",
     R"({"cmd":5} {"cmd":5}{"rat":1}[{"ret":1}]5 "x"true null -1.5e3{"cmd":6} cmd=5 {"cmd":5})",
     R"({"cmd":5)" + M("cmd", 5) + R"(} {"cmd":5)" + M("cmd", 5) + R"(}{"rat":1)" + M("rat", 1) +
         R"(}[{"ret":1)" + M("ret", 1) + R"(}]5 "x"true null -1.5e3{"cmd":6)" + M("cmd", 6) +
         R"(} cmd=5 {"cmd":5})"},
    {"one text over many lines, as jq . writes it",
     "{\n  \"time\": \"22:29:12\",\n  \"cmd\": 5,\n  \"event\": {\n    \"rat\": \"0x1\"\n  },\n"
     "  \"msgs\": [\n    {\n      \"ret\": 7\n    }\n  ]\n}\n{\n  \"cmd\": 6\n}\n",
     "{\n  \"time\": \"22:29:12\",\n  \"cmd\": 5" + M("cmd", 5) +
         ",\n  \"event\": {\n    \"rat\": \"0x1\"" + M("rat", 1) +
         "\n  },\n  \"msgs\": [\n    {\n      \"ret\": 7" + M("ret", 7) +
         "\n    }\n  ]\n}\n{\n  \"cmd\": 6" + M("cmd", 6) + "\n}\n"},
    {"a newline anywhere a blank may be",
     "[\n{\n\"cmd\"\n:\n5\n,\n\"rat\"\n:\n\"1\"\n}\n,\n{\"cmd\":5\n,\n\"cmd_text\":1}\n]",
     "[\n{\n\"cmd\"\n:\n5" + M("cmd", 5) + "\n,\n\"rat\"\n:\n\"1\"" + M("rat", 1) +
         "\n}\n,\n{\"cmd\":5\n,\n\"cmd_text\":1}\n]"},
    {"RS before each text, as a JSON text sequence", "\x1e{\"cmd\":5}\n\x1e{\"rat\":1}\n",
     "\x1e{\"cmd\":5" + M("cmd", 5) + "}\n\x1e{\"rat\":1" + M("rat", 1) + "}\n"},
    {"an RS cuts a text short, and the next starts at it",
     "\x1e{\"cmd\":5,\"a\":\x1e{\"rat\":1}\n\x1e{\"a\":\"x\x1e{\"ret\":1}\n{\"cmd\":5 "
     "\x1e{\"cmd\":6}",
     "\x1e{\"cmd\":5" + M("cmd", 5) + ",\"a\":\x1e{\"rat\":1" + M("rat", 1) +
         "}\n\x1e{\"a\":\"x\x1e{\"ret\":1" + M("ret", 1) + "}\n{\"cmd\":5 \x1e{\"cmd\":6" +
         M("cmd", 6) + "}"},
    {"a byte order mark at the start is skipped over and kept",
     "\xef\xbb\xbf{\"cmd\":5}\n{\"cmd\":6}",
     "\xef\xbb\xbf{\"cmd\":5" + M("cmd", 5) + "}\n{\"cmd\":6" + M("cmd", 6) + "}"},
    {"a byte order mark before blanks", "\xef\xbb\xbf \n{\"cmd\":5}",
     "\xef\xbb\xbf \n{\"cmd\":5" + M("cmd", 5) + "}"},
    {"a byte order mark anywhere else is no blank",
     "{\"cmd\":5}\xef\xbb\xbf{\"cmd\":6}\n\xef\xbb\xbf{\"cmd\":7}\n{\"cmd\":8}",
     "{\"cmd\":5" + M("cmd", 5) + "}\xef\xbb\xbf{\"cmd\":6}\n\xef\xbb\xbf{\"cmd\":7}\n{\"cmd\":8" +
         M("cmd", 8) + "}"},
    {"the start of a byte order mark is no JSON",
     "\xef\xbb{\"cmd\":5}\n\xef{\"cmd\":5}\n{\"cmd\":6}",
     "\xef\xbb{\"cmd\":5}\n\xef{\"cmd\":5}\n{\"cmd\":6" + M("cmd", 6) + "}"},
    {"a line cut short costs that line only",
     "{\"cmd\":5\n{\"cmd\":6}\n{\"rat\":1,\n{\"ret\":1}\n[{\"cmd\":5}\n  "
     "{\"cmd\":7}\n{\"a\":\"x\n\t{\"cmd\":8}\n"
     "{\"cmd\":5,\"cmd_t\n{\"rat\":2}",
     "{\"cmd\":5\n{\"cmd\":6" + M("cmd", 6) + "}\n{\"rat\":1,\n{\"ret\":1" + M("ret", 1) +
         "}\n[{\"cmd\":5" + M("cmd", 5) + "}\n  {\"cmd\":7" + M("cmd", 7) +
         "}\n{\"a\":\"x\n\t{\"cmd\":8" + M("cmd", 8) + "}\n{\"cmd\":5,\"cmd_t\n{\"rat\":2" +
         M("rat", 2) + "}"},
    {"a fault after a line's first byte costs the rest of the line",
     "{\"cmd\":5} {\"a\":x {\"cmd\":6}\n{\"cmd\":7}\n[1,\n2 ]{\"cmd\":8}\n{\"cmd\":9}",
     "{\"cmd\":5" + M("cmd", 5) + "} {\"a\":x {\"cmd\":6}\n{\"cmd\":7" + M("cmd", 7) +
         "}\n[1,\n2 ]{\"cmd\":8" + M("cmd", 8) + "}\n{\"cmd\":9" + M("cmd", 9) + "}"},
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
    // The text rule in string values.
    {"fields in a string value", R"({"MESSAGE":"handle cmd=5 rat: 1","cmd":5})",
     R"({"MESSAGE":"handle cmd=5)" + T("cmd", 5) + " rat: 1" + T("rat", 1) + R"(","cmd":5)" +
         M("cmd", 5) + "}"},
    {"a field ends its string", R"({"a":"cmd=5","b":["x rat=1"],"c":"'ret':'7'"})",
     R"({"a":"cmd=5)" + T("cmd", 5) + R"(","b":["x rat=1)" + T("rat", 1) + R"("],"c":"'ret':'7')" +
         T("ret", 7) + R"("})"},
    {"blanks between a key and its separator", R"({"a":"cmd = 5 'rat' :  '1' ret  : 7"})",
     R"({"a":"cmd = 5)" + T("cmd", 5) + R"( 'rat' :  '1')" + T("rat", 1) + R"( ret  : 7)" +
         T("ret", 7) + R"("})"},
    {"a string that is a whole text", R"("cmd=5" ["rat=1"])",
     R"("cmd=5)" + T("cmd", 5) + R"(" ["rat=1)" + T("rat", 1) + R"("])"},
    {"no field in a member's name", R"({"cmd=5":1,"x cmd:5":"y"})", R"({"cmd=5":1,"x cmd:5":"y"})"},
    {"a number string of a key, and a field in it", R"({"cmd":"cmd=5","cmd":"5","rat":"rat=1 "})",
     R"({"cmd":"cmd=5)" + T("cmd", 5) + R"(","cmd":"5")" + M("cmd", 5) + R"(,"rat":"rat=1)" +
         T("rat", 1) + R"( "})"},
    {"what the text rule refuses in a string",
     R"({"a":"xcmd=5 cmd=5.1 cmd=1:30 cmd=29 cmd==5 cmd=5a"})",
     R"({"a":"xcmd=5 cmd=5.1 cmd=1:30 cmd=29 cmd==5 cmd=5a"})"},
    {"a field's text already there", R"j({"a":"cmd=5(cmd#5) rat=1(x)"})j",
     R"({"a":"cmd=5(cmd#5) rat=1)" + T("rat", 1) + R"j((x)"})j"},
    {"an inserted text is escaped as a string needs", R"({"a":"cmd=31"})",
     "{\"a\":\"cmd=31(a\\\"b\\\\c\\u0001/\xc3\xa9)\"}"},
    // Each escape is the character it stands for: before a key, as a blank,
    // a quote, a separator or the number's digits.
    {"escapes before a field",
     R"(["\ncmd=5","\tcmd=5","\rcmd=5","\bcmd=5","\fcmd=5","\/cmd=5","\\cmd=5","\"cmd=5","\u0020cmd=5","\u00e9cmd=5","\uD834\uDD1Ecmd=5"])",
     R"(["\ncmd=5)" + T("cmd", 5) + R"(","\tcmd=5)" + T("cmd", 5) + R"(","\rcmd=5)" + T("cmd", 5) +
         R"(","\bcmd=5)" + T("cmd", 5) + R"(","\fcmd=5)" + T("cmd", 5) + R"(","\/cmd=5)" +
         T("cmd", 5) + R"(","\\cmd=5)" + T("cmd", 5) + R"(","\"cmd=5)" + T("cmd", 5) +
         R"(","\u0020cmd=5)" + T("cmd", 5) + R"(","\u00e9cmd=5)" + T("cmd", 5) +
         R"(","\uD834\uDD1Ecmd=5)" + T("cmd", 5) + R"("])"},
    {"escapes that are word bytes before a key", R"(["\u0041cmd=5","\u005fcmd=5","\u0039cmd=5"])",
     R"(["\u0041cmd=5","\u005fcmd=5","\u0039cmd=5"])"},
    {"escapes in a field",
     R"j(["cmd\u003d5","cmd\u003a5","cmd=\u0035","cmd=5\u0030","cmd\t=\t5","\"cmd\":\"5\"","'cmd'\u003a5","cmd=5\n","cmd=5\u0028x)"])j",
     R"(["cmd\u003d5)" + T("cmd", 5) + R"(","cmd\u003a5)" + T("cmd", 5) + R"(","cmd=\u0035)" +
         T("cmd", 5) + R"(","cmd=5\u0030)" + T("cmd", 50) + R"(","cmd\t=\t5)" + T("cmd", 5) +
         R"(","\"cmd\":\"5\")" + T("cmd", 5) + R"(","'cmd'\u003a5)" + T("cmd", 5) + R"(","cmd=5)" +
         T("cmd", 5) + R"(\n","cmd=5)" + T("cmd", 5) + R"j(\u0028x)"])j"},
    {"an escaped text already there",
     "[\"cmd=5\\u0028cmd#5\\u0029\",\"cmd=31(a\\\"b\\\\c\\u0001/\xc3\xa9)\"]",
     "[\"cmd=5\\u0028cmd#5\\u0029\",\"cmd=31(a\\\"b\\\\c\\u0001/\xc3\xa9)\"]"},
    {"UTF-8 around a field",
     "[\"\xc3\xa9"
     "cmd=5\xc3\xa9\",\"\xe6\x97\xa5rat=1\xf0\x9d\x84\x9e\"]",
     "[\"\xc3\xa9"
     "cmd=5" +
         T("cmd", 5) + "\xc3\xa9\",\"\xe6\x97\xa5rat=1" + T("rat", 1) + "\xf0\x9d\x84\x9e\"]"},
    // A fault in a string: a field judged before it keeps its text, one not
    // yet judged gets none.
    {"a string cut short",
     "{\"a\":\"cmd=5 \x01\"}\n{\"a\":\"cmd=5\x01\"}\n{\"a\":\"cmd=5\\q "
     "rat=1\"}\n{\"a\":\"cmd=5\\u00\"}\n"
     "[\"cmd=5\xff\"]\n[\"cmd=5",
     "{\"a\":\"cmd=5" + T("cmd", 5) +
         " \x01\"}\n{\"a\":\"cmd=5\x01\"}\n{\"a\":\"cmd=5\\q rat=1\"}\n"
         "{\"a\":\"cmd=5\\u00\"}\n[\"cmd=5\xff\"]\n[\"cmd=5"},
    // Each escape's length, before a member: one byte after the backslash,
    // or four hexadecimal digits after \u.
    {"each escape's length",
     R"({"a":"\"","cmd":1,"a":"\\","cmd":2,"a":"\/","cmd":3,"a":"\b\f\n\r\t","cmd":4,"a":"\u12aF","cmd":5})",
     R"({"a":"\"","cmd":1)" + M("cmd", 1) + R"(,"a":"\\","cmd":2)" + M("cmd", 2) +
         R"(,"a":"\/","cmd":3)" + M("cmd", 3) + R"(,"a":"\b\f\n\r\t","cmd":4)" + M("cmd", 4) +
         R"(,"a":"\u12aF","cmd":5)" + M("cmd", 5) + "}"},
    {"\\u with fewer than four digits",
     "{\"a\":\"\\u123\",\"cmd\":5}\n{\"a\":\"\\u12\",\"cmd\":5}\n{\"a\":\"\\u1\",\"cmd\":5}\n"
     "{\"a\":\"\\u\",\"cmd\":5}\n{\"a\":\"\\U1234\",\"cmd\":5}\n{\"a\":\"\\\",\"cmd\":5}\n",
     "{\"a\":\"\\u123\",\"cmd\":5}\n{\"a\":\"\\u12\",\"cmd\":5}\n{\"a\":\"\\u1\",\"cmd\":5}\n"
     "{\"a\":\"\\u\",\"cmd\":5}\n{\"a\":\"\\U1234\",\"cmd\":5}\n{\"a\":\"\\\",\"cmd\":5}\n"},
    {"a trailing comma",
     "{\"a\":1,} {\"cmd\":5}\n{\"a\":{\"b\":1,},\"cmd\":5}\n{\"a\":[1,],\"cmd\":5}\n",
     "{\"a\":1,} {\"cmd\":5}\n{\"a\":{\"b\":1,},\"cmd\":5}\n{\"a\":[1,],\"cmd\":5}\n"},
};

// Each input goes in as one chunk here, so a failure in this test is about the rules themselves,
// and one only in the next test is about state carried between chunks.
TEST(JsonFieldScanner, Cases) {
  // EXPECT and not ASSERT, so one broken case does not hide the results of those after it.
  for (const Case& c : kCases) EXPECT_EQ(scan(c.input), c.want) << c.name;
}

// A cut can fall inside a name, an escape, a number, a UTF-8 sequence or a run of held blanks, so
// whatever the scanner knows at that point has to survive from one feed to the next.
TEST(JsonFieldScanner, EveryCutGivesTheSameOutput) {
  for (const Case& c : kCases) {
    // Trying every cut takes about as many scans as the input has bytes, each over the whole
    // input, so the work grows with the square of the size. At 100000 bytes that would be some ten
    // thousand million bytes for one case.
    if (c.input.size() > 2000) {
      // The long cases: cut at every place near their fields.
      for (size_t cut = 0; cut < 40; ++cut) {
        // The first chunk is 0 to 39 bytes long; 0 makes it an empty feed before the whole input.
        EXPECT_EQ(scan(c.input, {cut}), c.want) << c.name << ", cut at " << cut;
        // The same distance measured from the end. It cannot wrap around, as the input is over
        // 2000 bytes and cut stays below 40; with cut at 0 the whole input comes first and an
        // empty chunk follows.
        const size_t late = c.input.size() - cut;
        EXPECT_EQ(scan(c.input, {late}), c.want) << c.name << ", cut at " << late;
      }
      // Leaves out the run of single bytes below as well as the full set of cuts.
      continue;
    }
    // Both ends are included on purpose: 0 and the full size put an empty chunk before or after
    // the input.
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      EXPECT_EQ(scan(c.input, {cut}), c.want) << c.name << ", cut at " << cut;
    }
    // The round brackets matter: they make a vector of size() ones, where braces would make a
    // vector of two elements, the size and 1. Every byte then arrives alone, so no two bytes of
    // any token are seen in the same feed.
    EXPECT_EQ(scan(c.input, std::vector<size_t>(c.input.size(), 1)), c.want)
        << c.name << ", a byte at a time";
  }
}

// Scanning want must find the texts the first pass put in: after {"cmd":5 the next member is now
// cmd_text, so no second one is added, and in a string cmd=5 is already followed by (cmd#5). A
// rule that adds without looking ahead passes the other tests on many cases and fails here.
TEST(JsonFieldScanner, TwiceIsOnce) {
  for (const Case& c : kCases) EXPECT_EQ(scan(c.want), c.want) << c.name;
}

// The bounds of UTF-8's well-formed sequences, each from both sides: the
// first and last lead byte of each length, the first and last second byte
// after the leads whose range is narrower (E0, ED, F0, F4) and after the
// others, the continuation bytes' bounds, every byte that leads no sequence
// (C0, C1, F5 to FF, and the continuation bytes), and sequences cut short.
struct Utf8Case {
  // Holds just the sequence under test, with no quotes or JSON around it; the test wraps it in
  // three different places.
  std::string bytes;
  // Picks which output is expected: true for the fields after the sequence getting their texts,
  // false for the input coming back untouched.
  bool wellFormed;
};

// Joins a table of sequences at the edges of the valid ranges with a loop over the bytes that can
// start none.
std::vector<Utf8Case> utf8Cases() {
  // The narrower second bytes keep out what UTF-8 forbids. E0 9F BF would spell U+07FF, which fits
  // in two bytes, and F0 8F BF BF would spell U+FFFF, which fits in three. ED A0 80 would be the
  // surrogate U+D800, and F4 90 80 80 would be U+110000, one past the last code point. Each of
  // these stands beside its nearest valid neighbour, such as ED 9F BF or F4 8F BF BF.
  std::vector<Utf8Case> cases = {
      {"\xc2\x80", true},
      {"\xdf\xbf", true},
      {"\xc2\x7f", false},
      {"\xc2\xc0", false},
      {"\xdf\xc0", false},
      {"\xe0\xa0\x80", true},
      {"\xe0\xbf\xbf", true},
      {"\xe0\x9f\xbf", false},
      {"\xe0\xc0\x80", false},
      {"\xe1\x80\x80", true},
      {"\xec\xbf\xbf", true},
      {"\xe1\x7f\x80", false},
      {"\xe1\xc0\x80", false},
      {"\xe1\x80\x7f", false},
      {"\xe1\x80\xc0", false},
      {"\xed\x80\x80", true},
      {"\xed\x9f\xbf", true},
      {"\xed\x7f\x80", false},
      {"\xed\xa0\x80", false},
      {"\xee\x80\x80", true},
      {"\xef\xbf\xbf", true},
      {"\xef\xc0\x80", false},
      {"\xf0\x90\x80\x80", true},
      {"\xf0\xbf\xbf\xbf", true},
      {"\xf0\x8f\xbf\xbf", false},
      {"\xf0\xc0\x80\x80", false},
      {"\xf1\x80\x80\x80", true},
      {"\xf3\xbf\xbf\xbf", true},
      {"\xf1\x7f\x80\x80", false},
      {"\xf3\xc0\x80\x80", false},
      {"\xf1\x80\x80\x7f", false},
      {"\xf1\x80\x80\xc0", false},
      {"\xf4\x80\x80\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\xf4\x7f\xbf\xbf", false},
      {"\xf4\x90\x80\x80", false},
      {"\xc3", false},
      {"\xe6\x97", false},
      {"\xf0\x9d\x84", false},
  };
  // Every byte that leads no sequence, followed by as many continuation
  // bytes as a two-byte or a four-byte sequence takes.
  for (int lead = 0x80; lead < 0x100; ++lead) {
    // Skips the valid leads, C2 to F4, leaving 80 to C1 and F5 to FF: 77 bytes, each giving two
    // cases.
    if (lead >= 0xc2 && lead <= 0xf4) continue;
    // A valid continuation byte follows, so the lead itself is the only thing that can be at
    // fault, not a sequence cut short.
    cases.push_back({std::string(1, static_cast<char>(lead)) + "\x80", false});
    // With three continuation bytes, a scanner that takes F5 for the lead of a four-byte sequence
    // would find it complete and let it pass.
    cases.push_back({std::string(1, static_cast<char>(lead)) + "\x80\x80\x80", false});
  }
  // The list is built anew on each call; its one caller loops over it directly.
  return cases;
}

// For failure messages only: many of these sequences are not valid text and could not be printed
// as they are. The bytes C2 80 come out as "c2 80 ", and the last space parts them from the case's
// name.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // char may be signed, and then 0xe6 would be negative and the shift below would give a
    // negative index into digits.
    const unsigned char u = static_cast<unsigned char>(c);
    // The high four bits come first: for 0xe6 that is 14 and then 6, so 'e' and '6'.
    out += {digits[u >> 4], digits[u & 15], ' '};
  }
  return out;
}

TEST(JsonFieldScanner, Utf8BoundsBeforeAMember) {
  // In a string value, in a name and before a field of the text rule: a
  // well-formed sequence changes nothing, any other ends the JSON there.
  for (const Utf8Case& c : utf8Cases()) {
    // The field comes after the string, so it shows whether the scanner still takes the line for
    // JSON. For a sequence cut short, the closing quote is the byte that arrives where a
    // continuation byte was due.
    const std::string value = "{\"a\":\"" + c.bytes + "\",\"cmd\":5}";
    // A name takes no field texts, yet its bytes have to be checked just as strictly as a value's.
    const std::string name = "{\"" + c.bytes + "\":1,\"cmd\":5}";
    // Here the sequence touches the key. A well-formed one is no word byte, so cmd still starts a
    // field; after a bad one the string is no longer JSON and its field stays without a text.
    const std::string text = "[\"" + c.bytes + "cmd=5\"]";
    // For a sequence that is not well-formed, want is the input itself: the fault comes before the
    // only field, so there is nothing the scanner could have added earlier.
    const std::vector<Case> cases = {
        {"in a value", value,
         c.wellFormed ? "{\"a\":\"" + c.bytes + "\",\"cmd\":5" + M("cmd", 5) + "}" : value},
        {"in a name", name,
         c.wellFormed ? "{\"" + c.bytes + "\":1,\"cmd\":5" + M("cmd", 5) + "}" : name},
        {"before a field", text,
         c.wellFormed ? "[\"" + c.bytes + "cmd=5" + T("cmd", 5) + "\"]" : text},
    };
    for (const Case& each : cases) {
      // The inputs are short enough for every cut, including those between the bytes of a
      // sequence, where the range allowed for the next byte has to be remembered across feeds.
      for (size_t cut = 0; cut <= each.input.size(); ++cut) {
        EXPECT_EQ(scan(each.input, {cut}), each.want)
            << hex(c.bytes) << each.name << ", cut at " << cut;
      }
    }
  }
}

TEST(JsonFieldScanner, KeysAsGiven) {
  // --only and KEY=KIND: the scanner takes whatever keys it is given.
  const std::vector<std::string> keys = {"CMD"};
  // keys is declared above it and so outlives it, which Texts needs, as it keeps only a reference.
  Keyed keyed(keys);
  JsonFieldScanner& scanner = keyed.scanner;
  Recorder recorder;
  // The second member is named like a key of the other tests but not of this one, so a match
  // against a fixed list, or one that ignores case, would add a member too many.
  const std::string line = R"({"CMD":"5","cmd":5})";
  scanner.feed(line.data(), line.size(), recorder);
  scanner.finish(recorder);
  // The number is in quotes and its text still goes after the closing quote as a member of its
  // own, not inside the string.
  EXPECT_EQ(recorder.out, R"({"CMD":"5","CMD_text":"CMD#5","cmd":5})");
}

// Checks what has reached the sink between feeds, before any finish(). Someone following a live
// log depends on this: output held longer than needed would look like a stalled stream, though the
// final bytes would be right.
TEST(JsonFieldScanner, EachLineGoesOutAsItsEndArrives) {
  Keyed keyed(kKeys);
  JsonFieldScanner& scanner = keyed.scanner;
  Recorder recorder;
  const std::string first = "{\"cmd\":5}\n";
  scanner.feed(first.data(), first.size(), recorder);
  // The brace after the 5 decides the member and the newline is held for nothing, so the whole
  // line is out already.
  EXPECT_EQ(recorder.out, "{\"cmd\":5" + M("cmd", 5) + "}\n");
  // Held: the blanks after a value, until what follows them decides.
  const std::string second = "{\"cmd\":5  ";
  // No brace yet: the line could still go on with a comma and cmd_text, or break off.
  scanner.feed(second.data(), second.size(), recorder);
  // The first 8 bytes are {"cmd":5, so this spells the first line again and then the second up to
  // its value. The value itself goes out at once; only the two blanks after it are missing.
  EXPECT_EQ(recorder.out, first.substr(0, 8) + M("cmd", 5) + "}\n{\"cmd\":5");
  scanner.feed("}", 1, recorder);
  // The member goes in front of the held blanks, straight after the value, although it was decided
  // after they arrived.
  EXPECT_EQ(recorder.out, first.substr(0, 8) + M("cmd", 5) + "}\n{\"cmd\":5" + M("cmd", 5) + "  }");
  // A line that is not JSON, or a string, waits for nothing.
  recorder.out.clear();
  // Clearing the recorder does not touch the scanner, which goes on after the brace of the second
  // line; the newline at the front of this chunk ends that line. The 8 is the chunk's length in
  // bytes.
  scanner.feed("\ncmd=5 x", 8, recorder);
  scanner.feed("{\"a\":\"xy", 8, recorder);
  EXPECT_EQ(recorder.out, "\ncmd=5 x{\"a\":\"xy");
  // Nor does a string's text past its last field, a text's own lines, an
  // RS between texts; the bytes after a field wait for what judges it.
  scanner.finish(recorder);
  // Cleared after finish(), so that anything finish() puts belongs to the old stream and not to
  // the next comparison.
  recorder.out.clear();
  // Stops right after the second cmd=5, where another digit could make it 50 and a point would
  // make it no integer at all.
  const std::string pretty = "\x1e{\n  \"a\": \"cmd=5 x\",\n  \"b\": \"cmd=5";
  scanner.feed(pretty.data(), pretty.size(), recorder);
  // The blank after the first cmd=5 has judged it, so its text is out. The second field's digit is
  // out too, but without a text, since its number may not be over.
  EXPECT_EQ(recorder.out, "\x1e{\n  \"a\": \"cmd=5" + T("cmd", 5) + " x\",\n  \"b\": \"cmd=5");
  // A member's value followed by its line's end waits for the next line,
  // which may name KEY_text.
  recorder.out.clear();
  // Begins with the blank that settles the field left open by the chunk before.
  const std::string next = " y\",\n  \"cmd\": 5,\n";
  scanner.feed(next.data(), next.size(), recorder);
  // The text comes first because the 5 it belongs to went out with the last chunk. The comma and
  // the newline after the new value are held and so do not appear.
  EXPECT_EQ(recorder.out, T("cmd", 5) + " y\",\n  \"cmd\": 5");
  const std::string last = "  \"x\": 1\n}\n";
  scanner.feed(last.data(), last.size(), recorder);
  // The next name is x and not cmd_text, so the member goes in right after the 5, ahead of the
  // held comma and newline. The recorder was not cleared in between, which is why the earlier
  // bytes are expected again.
  EXPECT_EQ(recorder.out, T("cmd", 5) + " y\",\n  \"cmd\": 5" + M("cmd", 5) + ",\n  \"x\": 1\n}\n");
}

// For a stream given up in the middle: no held byte may be lost, and no member may be added on the
// strength of an unfinished line.
TEST(JsonFieldScanner, AbandonPutsWhatIsHeldWithoutAMember) {
  Keyed keyed(kKeys);
  JsonFieldScanner& scanner = keyed.scanner;
  Recorder recorder;
  // Ends inside a name that may yet become cmd_text, so everything after the 5 is still held: the
  // blank, the comma, the next blank and the start of the name.
  const std::string input = "{\"cmd\":5 , \"cmd_t";
  scanner.feed(input.data(), input.size(), recorder);
  scanner.abandon(recorder);
  EXPECT_EQ(recorder.out, input);
  // A new stream starts at a line's start.
  recorder.out.clear();
  // Used again without a new scanner. Had the old state stayed, these bytes would continue the
  // string "cmd_t inside the earlier object and get no member.
  scanner.feed("{\"cmd\":5}", 9, recorder);
  scanner.finish(recorder);
  EXPECT_EQ(recorder.out, "{\"cmd\":5" + M("cmd", 5) + "}");
}

// Counts the bytes and keeps the last ones: a stream too long to keep.
class Tail : public zelname::FieldSink {
 public:
  // Keeps no more than the end of the stream, so the test's own memory stays small and does not
  // depend on the stream's length.
  void put(const char* data, size_t size) override {
    // Tells the inserted member by how its put begins. The total is read before this put's size is
    // added, so memberAt is the offset of the comma itself in the output.
    if (size >= 2 && data[0] == ',' && data[1] == '"') memberAt = total;
    total += size;
    last.append(data, size);
    // Appended first and trimmed after, so a put of any size leaves the stream's true last 4096
    // bytes, even when they span several puts.
    if (last.size() > 4096) last.erase(0, last.size() - 4096);
  }
  // Also serves as the offset at which the next put starts.
  uint64_t total = 0;
  uint64_t memberAt = 0;  // where the first put of ,"... went
  // At most 4096 bytes once put() returns.
  std::string last;
};

// Sizes far above any chunk show whether a long string or a long wait is passed on correctly over
// many feeds. The positions are checked by count, as the output is over 128 MiB.
TEST(JsonFieldScanner, LongRunsInChunks) {
  // 64 MiB of a string, then as many blanks held after a value: each goes
  // through in 1 MiB chunks, and comes out whole.
  // Every field's text is T.
  class : public zelname::TextLookup {
    // A fixed one-byte text makes the size of the member known in advance: ,"cmd_text":"T" is 15
    // bytes.
    std::string_view text(size_t, int32_t) override { return "T"; }
  } texts;
  // texts is declared first, so it is still there for as long as the scanner may ask it for a
  // text.
  JsonFieldScanner scanner(kKeys, texts);
  Tail tail;
  const std::string start = "{\"a\":\"";
  scanner.feed(start.data(), start.size(), tail);
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 64; ++i) scanner.feed(chunk.data(), chunk.size(), tail);
  // Closes the long string and ends in a value with nothing behind it, so the member has to wait
  // through all the blanks that follow.
  const std::string middle = "\",\"cmd\":5";
  scanner.feed(middle.data(), middle.size(), tail);
  const std::string blanks(1 << 20, ' ');
  // All these blanks are the same byte and so make a single run however many chunks they come in;
  // the bound on held runs is not reached, and the wait goes on to the brace.
  for (int i = 0; i < 64; ++i) scanner.feed(blanks.data(), blanks.size(), tail);
  // The brace settles the field at last: the member goes out, then the blanks, then these two
  // bytes.
  scanner.feed("}\n", 2, tail);
  scanner.finish(tail);
  // In numbers, 6 + 9 bytes of start and middle, 134217728 of x and blanks, 2 for the end and 15
  // for the member: 134217760. The constant is made 64 bits wide before the shift.
  EXPECT_EQ(tail.total, start.size() + middle.size() + (uint64_t{128} << 20) + 2 +
                            std::string(",\"cmd_text\":\"T\"").size());
  // The member belongs right behind the 5, at 6 + 67108864 + 9 = 67108879, and so before all the
  // held blanks.
  EXPECT_EQ(tail.memberAt, start.size() + (uint64_t{64} << 20) + middle.size());
  // The last 4096 bytes are 4094 blanks and the two closing bytes, so a member put after the
  // blanks, or blanks dropped or moved at the end, would show here.
  EXPECT_EQ(tail.last, std::string(4094, ' ') + "}\n");
}

}  // namespace
