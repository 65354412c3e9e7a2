// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Shell quoting of untrusted bytes for messages, as coreutils' quote() does
// for its own: whatever an input holds, its message stays one line of
// printable ASCII that a shell reads back as the input.
#ifndef ZELUTILS_TOOLS_ZELNAME_QUOTE_H
#define ZELUTILS_TOOLS_ZELNAME_QUOTE_H

#include <stddef.h>

#include <string>

#include "message.h"

namespace zelname {

// An input shown in a message is cut once its quoted form reaches this many
// bytes, and marked with "...": a message costs what it shows, whatever the
// size of the input, and always keeps its reason.
constexpr size_t kShownBytes = 256;

// Shell quoting of an input for a message, as coreutils' ls
// --quoting-style=shell-escape-always writes a file name in the C locale,
// cut at kShownBytes of output with "..." inside the last quotes. text/size
// are the input's first bytes; more says that the input goes on past them.
// Returns how many of text's bytes the quoted form shows.
size_t quoteShell(const char* text, size_t size, bool more, TextBuffer& quoted);

// The same for a whole input, as a string: for the messages of usage errors.
std::string quote(const char* text, size_t size);
std::string quote(const char* text);

// A file name for a message, as coreutils' quotef() writes one (ls
// --quoting-style=shell-escape in the C locale): as it is when a shell
// reads it back as one word unchanged (letters, digits and %+,-./:@]_; # and
// ~ past its first byte; { and } beside other bytes), in quote()'s form
// otherwise, or when it is longer than kShownBytes, whose cut only quotes
// can show.
std::string quoteName(const char* text);

}  // namespace zelname

#endif  // ZELUTILS_TOOLS_ZELNAME_QUOTE_H
