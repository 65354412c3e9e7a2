/* Copyright 2026 The libzelutils Authors
 * SPDX-License-Identifier: Apache-2.0
 *
 * The floor for bench/zelname_vs_awk.py: the least a decoder of message
 * values can do on this machine. 1 MiB reads, memchr for each line, a dense
 * table of texts indexed by the line's decimal value, and memcpy into one
 * 1 MiB buffer for stdout and one for stderr (a miss's message). It trusts
 * its input (short decimal lines) and checks nothing else.
 *
 * usage: zelname_floor TABLE <values >texts 2>misses
 *   TABLE: VALUE<TAB>TEXT lines, values 0 to 255
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 20, kValues = 256 };

struct Sink {
  int fd;
  size_t used;
  char data[kBlock];
};

static void drain(struct Sink* sink) {
  size_t done = 0;
  while (done < sink->used) {
    const ssize_t written = write(sink->fd, sink->data + done, sink->used - done);
    if (written < 0) exit(1);
    done += (size_t)written;
  }
  sink->used = 0;
}

static void put(struct Sink* sink, const char* data, size_t size) {
  if (size > kBlock - sink->used) drain(sink);
  memcpy(sink->data + sink->used, data, size);
  sink->used += size;
}

static struct Sink out = {1, 0, {0}}, err = {2, 0, {0}};
static char block[kBlock + 1];
static char* texts[kValues];
static size_t lengths[kValues];

int main(int argc, char** argv) {
  FILE* table = argc == 2 ? fopen(argv[1], "r") : NULL;
  if (table == NULL) return 2;
  char row[512];
  while (fgets(row, sizeof row, table) != NULL) {
    char* tab = strchr(row, '\t');
    const long value = strtol(row, NULL, 10);
    if (tab == NULL || value < 0 || value >= kValues) return 2;
    texts[value] = strdup(tab + 1); /* keeps its newline */
    lengths[value] = strlen(tab + 1);
  }
  static const char kMiss[] = "zelname: msg: no text for value ";
  size_t kept = 0; /* the start of a line that the next read goes on with */
  for (;;) {
    const ssize_t got = read(0, block + kept, kBlock - kept);
    if (got <= 0) break;
    const char* p = block;
    const char* const end = block + kept + got;
    for (;;) {
      const char* newline = memchr(p, '\n', (size_t)(end - p));
      if (newline == NULL) break;
      unsigned value = 0;
      for (const char* digit = p; digit < newline; ++digit) value = value * 10 + (unsigned)(*digit - '0');
      if (value < kValues && texts[value] != NULL) {
        put(&out, texts[value], lengths[value]);
      } else {
        put(&err, kMiss, sizeof kMiss - 1);
        put(&err, p, (size_t)(newline - p + 1));
      }
      p = newline + 1;
    }
    kept = (size_t)(end - p);
    memmove(block, p, kept);
  }
  drain(&out);
  drain(&err);
  return 0;
}
