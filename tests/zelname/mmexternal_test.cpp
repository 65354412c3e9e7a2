// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// zelname --mmexternal's modifier: the answer each message gets, in each
// mode, from both sides of each rule (a text added or not, UTF-8 valid or
// not, JSON objects and what is not one, msg's escapes, $! members changed
// or not, at any depth), the same however the line is cut into pieces and
// whatever the spool's memory (a spool of 8 bytes spills every answer to
// its file); exactly one answer line per message; and the spool and the
// UTF-8 check on their own.
#include "mmexternal.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"

namespace {

using zelname::MmInput;

// The function-local static is loaded on the first call and lives until the program ends, so the
// many runs of answers() share one table and the returned reference stays good.
const std::vector<zelname::Kind>& kinds() {
  static const std::vector<zelname::Kind> loaded = zelname::loadKinds();
  return loaded;
}

// The answers of the modifier to lines, each fed in pieces of `piece` bytes
// (0: whole), with a spool of `memory` bytes.
std::string answers(MmInput input, const std::vector<std::string>& lines, size_t piece = 0,
                    size_t memory = zelname::Spool::kMemory,
                    const std::vector<const char*>& matches = {}, std::string* errors = nullptr) {
  // The operand request=cmd makes request a key that takes its texts from cmd. That is why the
  // case with request=5 expects the same text as cmd=5.
  std::vector<zelname::AnnotateKey> keys;
  std::string error;
  // EXPECT_TRUE rather than ASSERT_TRUE: an ASSERT returns from the function without a value,
  // which does not compile in one that returns a string. A failure here is reported and the run
  // goes on.
  EXPECT_TRUE(zelname::annotateKeys({"request=cmd"}, false, kinds(), &keys, &error)) << error;
  // Stays empty unless the caller passes matches, and an empty set leaves no line out: the cases
  // pass none and still expect their lines annotated.
  zelname::LinePatterns patterns;
  for (const char* match : matches) EXPECT_TRUE(patterns.add(match, &error)) << error;
  // Declared outside the block below, so that the modifier and both outputs are destroyed before
  // the captured text is read, and no output outlives the descriptor it writes to.
  zelname::Captured captured, captured_errors;
  {
    zelname::Output out(captured.fd(), zelname::Output::OnError::kDrop);
    zelname::Output err(captured_errors.fd(), zelname::Output::OnError::kDrop);
    zelname::Messages messages(out, err, false);
    zelname::Modifier modifier(input, keys, &patterns, out, messages,
                               zelname::Modifier::defaultTempDir(), memory);
    for (const std::string& line : lines) {
      // For whole lines the step is one more than the size, so it is never 0 and one feed covers
      // the line. With pieces of 3, a line of 10 bytes is fed as 3, 3, 3 and 1. The empty line is
      // not fed at all and reaches the modifier only through endMessage().
      const size_t step = piece == 0 ? line.size() + 1 : piece;
      for (size_t at = 0; at < line.size(); at += step) {
        modifier.feed(line.data() + at, std::min(step, line.size() - at));
      }
      // Ends the message, since the lines are fed without a newline. It is called once for each
      // line, even one with no bytes, because an empty message must be answered too.
      modifier.endMessage();
    }
    out.flush();
    err.flush();
  }
  if (errors != nullptr) *errors = captured_errors.text();
  return captured.text();
}

// One message and its expected answer. The answer has no final newline, which the tests add. The
// line is a std::string so that it can hold a NUL byte, given with an explicit length.
struct Case {
  const char* name;
  MmInput input;
  std::string line;
  std::string answer;
};

// The text that value 5 of cmd gets from the loaded kinds. The expected answers depend on it, so a
// change to that name in the tables has to be made here too.
const std::string kDereg = "ZEL_REQUEST_DEREG_ROLE_CMD";

const std::vector<Case>& cases() {
  // An answer holds only what changed. With cmd 5, x 0 and rat 1 directly under $!, it brings back
  // cmd and rat with their texts and leaves x out. A change deeper down brings back the whole
  // top-level member that contains it, unchanged parts and spacing included. The bare {} stands
  // both for a message with nothing to annotate and for one that cannot be handled, such as text
  // that is not UTF-8 or a line that is not a JSON object.
  static const std::vector<Case> all = {
      // msg and rawmsg: the text rule, its answer JSON-escaped.
      {"a field", MmInput::kMsg, "handle cmd=5 x", "{\"msg\":\"handle cmd=5(" + kDereg + ") x\"}"},
      {"rawmsg's name", MmInput::kRawmsg, "<13>x cmd=5",
       "{\"rawmsg\":\"<13>x cmd=5(" + kDereg + ")\"}"},
      {"no field", MmInput::kMsg, "handle nothing", "{}"},
      {"a field without a text", MmInput::kMsg, "cmd=99", "{}"},
      {"a field already annotated", MmInput::kMsg, "cmd=5(" + kDereg + ")", "{}"},
      {"an operand's key", MmInput::kMsg, "request=5", "{\"msg\":\"request=5(" + kDereg + ")\"}"},
      {"the empty message", MmInput::kMsg, "", "{}"},
      {"quotes, backslashes and control bytes escaped", MmInput::kMsg,
       "\"q\" \\ \t\x01\x7f\r cmd=5",
       "{\"msg\":\"\\\"q\\\" \\\\ \\t\\u0001\\u007f\\r cmd=5(" + kDereg + ")\"}"},
      {"a NUL byte escaped", MmInput::kMsg, std::string("a\0 cmd=5", 8),
       "{\"msg\":\"a\\u0000 cmd=5(" + kDereg + ")\"}"},
      {"valid UTF-8 kept", MmInput::kMsg, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 cmd=5",
       "{\"msg\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 cmd=5(" + kDereg + ")\"}"},
      {"a byte that is not UTF-8", MmInput::kMsg, "x\xff cmd=5", "{}"},
      {"a sequence cut at the end", MmInput::kMsg, "cmd=5 \xe2\x82", "{}"},
      {"an overlong form", MmInput::kMsg, "\xc0\xaf cmd=5", "{}"},
      {"a surrogate", MmInput::kMsg, "\xed\xa0\x80 cmd=5", "{}"},
      {"past U+10FFFF", MmInput::kMsg, "\xf4\x90\x80\x80 cmd=5", "{}"},
      {"invalid UTF-8 in rawmsg", MmInput::kRawmsg, "\xfe cmd=5", "{}"},
      // fulljson: msg.
      {"msg", MmInput::kFulljson, R"({ "msg": " cmd=5", "rawmsg": "cmd=5" })",
       "{\"msg\":\" cmd=5(" + kDereg + ")\"}"},
      {"msg's escapes unescaped for the rule", MmInput::kFulljson,
       R"({"msg":"a\"b\\\/\n\tcmd\u003d5 \u00e9\ud83d\ude00"})",
       "{\"msg\":\"a\\\"b\\\\/\\n\\tcmd=5(" + kDereg + ") \xc3\xa9\xf0\x9f\x98\x80\"}"},
      {"msg of several lines", MmInput::kFulljson, R"({"msg":"cmd=5\nrat=1"})",
       "{\"msg\":\"cmd=5(" + kDereg + ")\\nrat=1(rat_wlan)\"}"},
      {"msg unchanged", MmInput::kFulljson, R"({"msg":"cmd=99","x":1})", "{}"},
      {"msg with a lone surrogate", MmInput::kFulljson, R"({"msg":"\ud83d cmd=5"})", "{}"},
      {"msg not UTF-8", MmInput::kFulljson, "{\"msg\":\"\xff cmd=5\"}", "{}"},
      {"a member named msg deeper", MmInput::kFulljson, R"({"x":{"msg":"cmd=5"}})", "{}"},
      {"a name msgs", MmInput::kFulljson, R"({"msgs":"cmd=5"})", "{}"},
      {"msg escaped in its name", MmInput::kFulljson, R"({"ms\u0067":"cmd=5"})", "{}"},
      // fulljson: $!.
      {"a top-level member of $!", MmInput::kFulljson, R"({"msg":"x","$!":{"cmd":5,"y":2}})",
       "{\"$!\":{\"cmd\":5,\"cmd_text\":\"" + kDereg + "\"}}"},
      {"a nested member answered whole", MmInput::kFulljson,
       R"({"$!": { "event": { "cmd": 7, "x": 1 }, "keep": 3 } })",
       "{\"$!\":{\"event\": { \"cmd\": 7,\"cmd_text\":\"ZEL_REQUEST_UPDATE_BATTERY_INFO_CMD\", "
       "\"x\": 1 }}}"},
      {"members in arrays", MmInput::kFulljson, R"({"$!":{"a":[1,{"ret":"-1"}],"b":[]}})",
       "{\"$!\":{\"a\":[1,{\"ret\":\"-1\",\"ret_text\":\"ZEL_RET_ERROR\"}]}}"},
      {"two members changed", MmInput::kFulljson, R"({"$!":{"cmd":5,"x":0,"rat":1}})",
       "{\"$!\":{\"cmd\":5,\"cmd_text\":\"" + kDereg + "\",\"rat\":1,\"rat_text\":\"rat_wlan\"}}"},
      {"msg and $!", MmInput::kFulljson, R"({"msg":"cmd=5","$!":{"rat":1}})",
       "{\"msg\":\"cmd=5(" + kDereg + ")\",\"$!\":{\"rat\":1,\"rat_text\":\"rat_wlan\"}}"},
      {"$! unchanged", MmInput::kFulljson, R"({"$!":{"cmd":99,"e":{"x":true,"y":null}}})", "{}"},
      {"$! already annotated deeper", MmInput::kFulljson,
       R"({"$!":{"e":{"cmd":5,"cmd_text":"ZEL_REQUEST_DEREG_ROLE_CMD"}}})", "{}"},
      // Each top-level member is judged alone, so a KEY_text beside it at
      // the top is named again, with the text it has: the tree stays as it
      // was.
      {"$! already annotated at the top", MmInput::kFulljson,
       R"({"$!":{"cmd":5,"cmd_text":"ZEL_REQUEST_DEREG_ROLE_CMD"}})",
       "{\"$!\":{\"cmd\":5,\"cmd_text\":\"" + kDereg + "\"}}"},
      {"$! empty", MmInput::kFulljson, R"({"$!":{}})", "{}"},
      {"$! not an object", MmInput::kFulljson, R"({"$!":[{"cmd":5}]})", "{}"},
      {"a $! deeper", MmInput::kFulljson, R"({"x":{"$!":{"cmd":5}}})", "{}"},
      {"a member not UTF-8", MmInput::kFulljson, "{\"$!\":{\"a\":{\"cmd\":5,\"s\":\"\xff\"}}}",
       "{}"},
      {"the other members of the top level", MmInput::kFulljson,
       R"({"uuid":null,"n":-1.5e3,"t":true,"f":false,"a":[[]],"$!":{"cmd":5}})",
       "{\"$!\":{\"cmd\":5,\"cmd_text\":\"" + kDereg + "\"}}"},
      // fulljson: what is not a JSON object.
      {"the empty line", MmInput::kFulljson, "", "{}"},
      {"a text", MmInput::kFulljson, "cmd=5", "{}"},
      {"an array", MmInput::kFulljson, "[{\"msg\":\"cmd=5\"}]", "{}"},
      {"an object cut short", MmInput::kFulljson, R"({"msg":"cmd=5")", "{}"},
      {"a string cut short", MmInput::kFulljson, R"({"msg":"cmd=5)", "{}"},
      {"bytes after the object", MmInput::kFulljson, R"({"msg":"cmd=5"} x)", "{}"},
      {"a raw control byte in a string", MmInput::kFulljson, "{\"msg\":\"cmd=5\t\"}", "{}"},
      {"a bad escape", MmInput::kFulljson, R"({"msg":"\x cmd=5"})", "{}"},
      {"a bad literal", MmInput::kFulljson, R"({"a":nul,"msg":"cmd=5"})", "{}"},
      {"a missing colon", MmInput::kFulljson, R"({"msg" "cmd=5"})", "{}"},
      {"a trailing comma", MmInput::kFulljson, R"({"msg":"cmd=5",})", "{}"},
      {"a closing bracket of the other kind", MmInput::kFulljson, R"({"a":[1},"msg":"cmd=5"})",
       "{}"},
  };
  return all;
}

TEST(Modifier, EachCaseWholeCutAndSpilled) {
  for (const Case& c : cases()) {
    // Each case runs eight times, four piece sizes by two spool sizes. Pieces of 1 put a cut
    // between any two bytes, so escapes, multibyte sequences and names are all split somewhere.
    // The size_t braces give the list a single element type, which the loop needs in order to
    // compile.
    for (size_t piece : {size_t{0}, size_t{1}, size_t{3}, size_t{7}}) {
      for (size_t memory : {zelname::Spool::kMemory, size_t{8}}) {
        // Compares the entire output, so a second answer line or a missing newline fails as well
        // as a wrong text.
        EXPECT_EQ(answers(c.input, {c.line}, piece, memory), c.answer + "\n")
            << c.name << ", pieces of " << piece << ", spool of " << memory;
      }
    }
  }
}

TEST(Modifier, OneAnswerAMessageInOrder) {
  // All the cases of a mode one after another: each still gets its own
  // answer, so nothing of a message leaks into the next one's.
  for (MmInput input : {MmInput::kMsg, MmInput::kFulljson}) {
    std::vector<std::string> lines;
    std::string want;
    for (const Case& c : cases()) {
      // Keeps the lines and the wanted answers in step: both are built from the same cases in the
      // same order, for one mode at a time, because a modifier is made for a single input mode.
      if (c.input != input) continue;
      lines.push_back(c.line);
      want += c.answer + "\n";
    }
    EXPECT_EQ(answers(input, lines), want);
    // The same sequence again with small pieces and a spool that spills, so what one message left
    // in the spool's file must not show up in the next answer.
    EXPECT_EQ(answers(input, lines, 5, 8), want);
  }
}

TEST(Modifier, NotAnObjectSaysSoOnStandardError) {
  std::string errors;
  // Messages 1 and 3 are objects and cause no error, yet they count in the numbering, so the
  // errors name 2, 4 and 5. The empty line counts as well. Each bad message still gets its {} on
  // the output, which keeps the answers in step with the messages.
  EXPECT_EQ(answers(MmInput::kFulljson, {"{}", "x", "{\"msg\":\"cmd=5\"}", "[", ""}, 0,
                    zelname::Spool::kMemory, {}, &errors),
            "{}\n{}\n{\"msg\":\"cmd=5(" + kDereg + ")\"}\n{}\n{}\n");
  EXPECT_EQ(errors,
            "zelname: --mmexternal: message 2 is not a JSON object; left as it came\n"
            "zelname: --mmexternal: message 4 is not a JSON object; left as it came\n"
            "zelname: --mmexternal: message 5 is not a JSON object; left as it came\n");
}

TEST(Modifier, MatchChoosesTheLines) {
  // The pattern is tried on each line of the unescaped msg, so in the fulljson message ^ also
  // matches after the \n and only the second line is annotated. That one chosen line is enough for
  // $! to be annotated too. In the last message no line matches, so rat stays as it is although
  // its value has a text.
  const std::vector<const char*> service = {"^svc "};
  EXPECT_EQ(
      answers(MmInput::kMsg, {"svc cmd=5", "other cmd=5"}, 0, zelname::Spool::kMemory, service),
      "{\"msg\":\"svc cmd=5(" + kDereg + ")\"}\n{}\n");
  // fulljson: the lines of msg, and $! with a chosen msg only.
  EXPECT_EQ(answers(MmInput::kFulljson,
                    {R"({"msg":"other cmd=5\nsvc cmd=5","$!":{"rat":1}})",
                     R"({"msg":"other cmd=5","$!":{"rat":1}})"},
                    0, zelname::Spool::kMemory, service),
            "{\"msg\":\"other cmd=5\\nsvc cmd=5(" + kDereg +
                ")\",\"$!\":{\"rat\":1,\"rat_text\":\"rat_wlan\"}}\n{}\n");
}

TEST(Modifier, LongMessagesSpillAndComeBackWhole) {
  std::string line, want;
  // Each round adds 7 bytes of input and 36 of answer, 140000 and 720000 in all, far beyond the
  // spool's 1024 bytes. As 4096 is 7 times 585 plus 1, each cut falls one byte further into the
  // repeated unit, and the 34 cuts reach all of its positions. The quote grows to two bytes in the
  // answer, so escaping is tested across the cuts too.
  for (int i = 0; i < 20000; ++i) {
    line += "cmd=5 \"";
    want += "cmd=5(" + kDereg + ") \\\"";
  }
  // The short second message has no text to add; its {} shows that nothing of the spilled answer
  // before it remains.
  EXPECT_EQ(answers(MmInput::kMsg, {line, "cmd=99"}, 4096, 1024),
            "{\"msg\":\"" + want + "\"}\n{}\n");
  // The only change comes after 100000 spaces inside the member. Those bytes belong to the answer,
  // but whether there is one is known only at the end, so they have to be held until then.
  EXPECT_EQ(
      answers(MmInput::kFulljson,
              {"{\"$!\":{\"big\":[" + std::string(100000, ' ') + "{\"rat\":1}]}}"}, 4096, 1024),
      "{\"$!\":{\"big\":[" + std::string(100000, ' ') +
          "{\"rat\":1,\"rat_text\":\"rat_wlan\"}]}}\n");
}

TEST(Modifier, InputWords) {
  // Starts at a value other than the first one expected, and each later word asks for a different
  // value than the one before, so a call that returns true without setting input fails.
  MmInput input = MmInput::kFulljson;
  EXPECT_TRUE(zelname::parseMmInput("msg", &input));
  EXPECT_EQ(input, MmInput::kMsg);
  EXPECT_TRUE(zelname::parseMmInput("rawmsg", &input));
  EXPECT_EQ(input, MmInput::kRawmsg);
  EXPECT_TRUE(zelname::parseMmInput("fulljson", &input));
  EXPECT_EQ(input, MmInput::kFulljson);
  // Words must match exactly: another case, a trailing space, a part of a word and the empty word
  // are all refused.
  for (const char* word : {"", "MSG", "json", "msg ", "full"}) {
    EXPECT_FALSE(zelname::parseMmInput(word, &input)) << word;
  }
}

TEST(Spool, TruncatesAcrossItsFileAndWritesInOrder) {
  // With 4 bytes of memory, abc fits and the next 5 bytes do not. The ten bytes are cut to
  // abcdefghi, J is added, the cut to 2 leaves ab, and CDE makes abCDE.
  zelname::Spool spool(zelname::Modifier::defaultTempDir(), 4);
  spool.put("abc", 3);
  EXPECT_FALSE(spool.spilled());
  spool.put("defgh", 5);
  spool.put("ij", 2);
  EXPECT_TRUE(spool.spilled());
  EXPECT_EQ(spool.size(), 10u);
  spool.truncate(9);
  spool.put("J", 1);
  spool.truncate(2);  // into the file
  spool.put("CDE", 3);
  zelname::Captured captured;
  {
    zelname::Output out(captured.fd(), zelname::Output::OnError::kDrop, 3);
    spool.writeTo(out);
    // Writing out also empties the spool, so the x put next comes out alone and abCDE is not
    // repeated.
    EXPECT_EQ(spool.size(), 0u);
    spool.put("x", 1);
    spool.writeTo(out);
    out.flush();
  }
  EXPECT_EQ(captured.text(), "abCDEx");
  EXPECT_EQ(spool.error(), 0);
}

TEST(Spool, AFileThatCannotBeMadeIsAnError) {
  // Eight bytes exceed the memory of 4, so the put needs a file in a folder that does not exist.
  // The failure shows only in error(), which callers therefore have to ask for; clear() resets it.
  zelname::Spool spool("/nonexistent/folder", 4);
  spool.put("abcdefgh", 8);
  EXPECT_NE(spool.error(), 0);
  spool.clear();
  EXPECT_EQ(spool.error(), 0);
}

TEST(Utf8Check, EachFormCutAnywhere) {
  // Mostly pairs from both sides of a limit. The valid ones are the first and last code points of
  // a length, such as U+0800 and U+FFFF for three bytes. The invalid ones lie just outside: e0 9f
  // bf would be U+07FF in three bytes, ed a0 80 is the surrogate U+D800, and f4 90 80 80 is
  // U+110000. The last four are a lone continuation byte, two unfinished sequences and a lead byte
  // followed by a plain character.
  const struct {
    std::string text;
    bool valid;
  } kTexts[] = {
      {"plain", true},
      {"\xc2\x80\xdf\xbf", true},
      {"\xe0\xa0\x80\xef\xbf\xbf", true},
      {"\xf0\x90\x80\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\xc1\xbf", false},
      {"\xe0\x9f\xbf", false},
      {"\xed\xa0\x80", false},
      {"\xf0\x8f\xbf\xbf", false},
      {"\xf4\x90\x80\x80", false},
      {"\xf5\x80\x80\x80", false},
      {"\x80", false},
      {"\xc3", false},
      {"\xe2\x82", false},
      {"\xc3\x28", false},
  };
  for (const auto& t : kTexts) {
    // Runs from 0 up to and including the size, so at either end one of the two adds gets no bytes
    // and must change nothing. A cut inside a sequence needs the check to remember what it still
    // expects.
    for (size_t cut = 0; cut <= t.text.size(); ++cut) {
      zelname::Utf8Check check;
      check.add(t.text.data(), cut);
      check.add(t.text.data() + cut, t.text.size() - cut);
      EXPECT_EQ(check.valid(), t.valid) << t.text << " cut at " << cut;
      // A reset must clear both a found error and an unfinished sequence; a check that has seen no
      // bytes is valid.
      check.reset();
      EXPECT_TRUE(check.valid());
    }
  }
}

}  // namespace
