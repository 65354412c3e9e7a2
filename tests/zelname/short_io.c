/* Copyright 2026 The libzelutils Authors
 * SPDX-License-Identifier: Apache-2.0
 *
 * An LD_PRELOAD library that makes standard output and standard error as
 * unkind as a system may be, for zelname_short_io_test.sh: each write() to
 * descriptor 1 or 2 writes at most a few bytes (1, 2, ... SHORT_IO_MAX, over
 * again), and now and then fails without writing, with EINTR or with EAGAIN
 * as a non-blocking descriptor does; so does each read() of standard input.
 * SHORT_IO_CUT_WRITES=0 and SHORT_IO_CUT_READS=0 leave either alone. With
 * SHORT_IO_READ_FAIL_AFTER=N, the reads of standard input give its first N
 * bytes and then fail with EIO, as a terminal that hangs up. With
 * SHORT_IO_WRITE_NOTHING=1, each write() to standard output returns 0.
 * SHORT_IO_LOG names a file that gets, at exit, how often each of these
 * happened: the test's proof that the library was in the run at all.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static ssize_t (*real_write)(int, const void *, size_t);
static ssize_t (*real_read)(int, void *, size_t);
static size_t most = 7;
static long read_fail_after = -1;
static int cut_writes = 1, cut_reads = 1, write_nothing = 0;
static unsigned long calls, shortened, interrupted, again, read_failed;
static unsigned long read_calls, read_shortened, read_interrupted, read_again;

static void load(void) {
  if (real_write != NULL) return;
  real_write = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  real_read = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
  const char *max = getenv("SHORT_IO_MAX");
  if (max != NULL && atoi(max) > 0) most = (size_t)atoi(max);
  const char *fail = getenv("SHORT_IO_READ_FAIL_AFTER");
  if (fail != NULL) read_fail_after = atol(fail);
  const char *cut = getenv("SHORT_IO_CUT_WRITES");
  if (cut != NULL && cut[0] == '0') cut_writes = 0;
  const char *nothing = getenv("SHORT_IO_WRITE_NOTHING");
  if (nothing != NULL && nothing[0] == '1') write_nothing = 1;
  const char *cut_in = getenv("SHORT_IO_CUT_READS");
  if (cut_in != NULL && cut_in[0] == '0') cut_reads = 0;
}

ssize_t write(int fd, const void *data, size_t size) {
  load();
  /* A device that takes nothing and says so without an error. */
  if (fd == 1 && write_nothing) return 0;
  if ((fd != 1 && fd != 2) || !cut_writes) return real_write(fd, data, size);
  ++calls;
  /* Every fifth call is interrupted, every seventh finds the pipe full;
   * neither writes a byte. */
  if (calls % 5 == 0) {
    ++interrupted;
    errno = EINTR;
    return -1;
  }
  if (calls % 7 == 0) {
    ++again;
    errno = EAGAIN;
    return -1;
  }
  const size_t room = 1 + calls % most;
  if (size > room) {
    ++shortened;
    size = room;
  }
  return real_write(fd, data, size);
}

ssize_t read(int fd, void *data, size_t size) {
  load();
  if (fd != 0) return real_read(fd, data, size);
  if (cut_reads) {
    ++read_calls;
    if (read_calls % 5 == 0) {
      ++read_interrupted;
      errno = EINTR;
      return -1;
    }
    if (read_calls % 7 == 0) {
      ++read_again;
      errno = EAGAIN;
      return -1;
    }
    const size_t room = 1 + read_calls % most;
    if (size > room) {
      ++read_shortened;
      size = room;
    }
  }
  if (read_fail_after < 0) return real_read(fd, data, size);
  if (read_fail_after == 0) {
    ++read_failed;
    errno = EIO;
    return -1;
  }
  if (size > (size_t)read_fail_after) size = (size_t)read_fail_after;
  const ssize_t got = real_read(fd, data, size);
  if (got > 0) read_fail_after -= got;
  return got;
}

__attribute__((destructor)) static void report(void) {
  const char *log = getenv("SHORT_IO_LOG");
  if (log == NULL) return;
  FILE *file = fopen(log, "w");
  if (file == NULL) return;
  fprintf(file, "shortened %lu\ninterrupted %lu\nagain %lu\n", shortened, interrupted, again);
  fprintf(file, "read_shortened %lu\nread_interrupted %lu\nread_again %lu\nread_failed %lu\n",
          read_shortened, read_interrupted, read_again, read_failed);
  fclose(file);
}
