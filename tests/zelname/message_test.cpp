// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Messages: the one line each, and their place among the output's lines when
// the two streams are one file or two.
#include "message.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "output.h"

namespace zelname {
namespace {

TEST(PutMessage, TheProgramThenTheParts) {
  Captured captured;
  {
    Output out(captured.fd(), Output::OnError::kDrop, 16);
    putMessage(out, {"cmd", ": ", "no text for value 29"});
    putMessage(out, {});
    out.flush();
  }
  EXPECT_EQ(captured.text(), "zelname: cmd: no text for value 29\nzelname: \n");
}

TEST(TextBuffer, KeepsWhatFits) {
  TextBuffer buffer;
  const std::string most(TextBuffer::kCapacity - 1, 'a');
  buffer.append(most.data(), most.size());
  buffer.append("bc");  // one byte more than the room left
  buffer.append('d');
  EXPECT_EQ(buffer.view(), most + "b");
  buffer.clear();
  buffer.append('x');
  EXPECT_EQ(buffer.view(), "x");
}

// Two files: a buffered message stays in its buffer until both go out; a
// report writes the output before it. One file: messages go into the
// output's buffer, in their place. Catches a report that overtakes the
// lines before it, and messages that bypass the shared buffer.
TEST(Messages, InTheirPlace) {
  Captured shared;
  {
    Output out(shared.fd(), Output::OnError::kDrop);
    Output errors(shared.fd(), Output::OnError::kDrop);
    Messages messages(out, errors, true);
    out.put("line 1\n");
    putMessage(messages.stream(), {"miss"});
    out.put("line 2\n");
    messages.report({"read error: ", "Is a directory"});
    out.put("lost?\n");
    messages.flush();
  }
  EXPECT_EQ(shared.text(),
            "line 1\nzelname: miss\nline 2\nzelname: read error: Is a directory\nlost?\n");

  // Two buffers on one pipe stand for two files whose order shows.
  Captured both;
  {
    Output out(both.fd(), Output::OnError::kDrop);
    Output errors(both.fd(), Output::OnError::kDrop);
    Messages messages(out, errors, false);
    EXPECT_EQ(&messages.stream(), &errors);
    out.put("line 1\n");
    putMessage(messages.stream(), {"miss"});
    messages.report({"usage"});
    out.put("line 2\n");
    putMessage(messages.stream(), {"late"});
    messages.flushMessages();
    messages.flush();
  }
  EXPECT_EQ(both.text(), "line 1\nzelname: miss\nzelname: usage\nzelname: late\nline 2\n");
}

}  // namespace
}  // namespace zelname
