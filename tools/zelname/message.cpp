// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "message.h"

namespace zelname {

void putMessage(Output& to, std::initializer_list<std::string_view> parts) {
  to.put("zelname: ");
  for (const std::string_view part : parts) to.put(part.data(), part.size());
  to.put('\n');
}

void Messages::report(std::initializer_list<std::string_view> parts) {
  // With separate buffers, the output's earlier lines must leave first; with a shared one, the
  // message is simply appended behind them.
  if (to_ != &out_) out_.flush();
  putMessage(*to_, parts);
  flush();
}

void Messages::flush() {
  out_.flush();
  flushMessages();
}

void Messages::flushMessages() {
  // When shared, the messages sit in out_, not in errors_.
  if (to_ != &out_) errors_.flush();
}

}  // namespace zelname
