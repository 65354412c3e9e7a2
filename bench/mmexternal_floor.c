/* Copyright 2026 The libzelutils Authors
 * SPDX-License-Identifier: Apache-2.0
 *
 * The floor for bench/mmexternal_vs_jq.py: the least an rsyslog external
 * message modifier can do. It answers {} (no property changed) to every
 * line of standard input, one write per read, so that rsyslog, which sends
 * a message only once it has the answer to the one before, is never kept
 * waiting by a buffer. It looks at no byte but the newlines.
 *
 * usage: mmexternal_floor <messages >answers
 */
#include <errno.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 16, kAnswers = kBlock };

static char input[kBlock];
/* As many answers as a block can end lines: one write, however many came. */
static char answers[3 * kAnswers];

int main(void) {
  size_t i;
  for (i = 0; i < kAnswers; ++i) memcpy(answers + 3 * i, "{}\n", 3);
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, input, sizeof input);
    size_t lines = 0, done = 0;
    const char* p = input;
    const char* const end = input + (got > 0 ? got : 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0;
    while ((p = memchr(p, '\n', (size_t)(end - p))) != NULL) {
      ++lines;
      ++p;
    }
    while (done < 3 * lines) {
      const ssize_t wrote = write(STDOUT_FILENO, answers + done, 3 * lines - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return 1;
      done += (size_t)wrote;
    }
  }
}
