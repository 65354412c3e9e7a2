/* Copyright 2026 The libzelutils Authors
   SPDX-License-Identifier: Apache-2.0 */
/* A C component of the kind the header is for: it names the six
   enumerations as C types (every kind of src/kinds.h, so a new kind without
   its C typedef fails to compile here), and formats through a logging
   wrapper of its own that forwards its arguments to tzel_vformat_log_msg.
   Both formatters must keep the same rules: at most capacity - 1 characters
   and a NUL, nothing written past it, nothing at all for a null dest or a
   capacity <= 0, an empty string for a null format or an encoding error.
   Prints one line per failed case and exits 1 if there was one. */
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "kinds.h"

#define SENTINEL '#'
#define BUFFER_SIZE 32

static int failures = 0;

static void check(int passed, const char* formatter, const char* what, int32_t capacity) {
  if (!passed) {
    printf("FAIL %s, capacity %ld: %s\n", formatter, (long)capacity, what);
    ++failures;
  }
}

/* The wrapper a component writes: its own printf checking, then the
   library's rules. It formats twice from one argument list, as a logger
   writing to two sinks would, so va_copy must hand over the arguments
   intact each time. */
static void component_log(char* dest, int32_t capacity, const char* format, ...)
    ZELUTILS_PRINTF(3, 4);
static void component_log(char* dest, int32_t capacity, const char* format, ...) {
  char first[BUFFER_SIZE];
  va_list args;
  va_list again;
  va_start(args, format);
  va_copy(again, args);
  tzel_vformat_log_msg(first, (int32_t)sizeof first, format, args);
  tzel_vformat_log_msg(dest, capacity, format, again);
  va_end(again);
  va_end(args);
  /* The full-size copy agrees with dest wherever dest holds text. */
  if (dest != NULL && capacity > 0 && format != NULL) {
    check(strncmp(first, dest, strlen(dest)) == 0, "component_log", "the two formats differ",
          capacity);
  }
}

typedef void (*formatter)(char* dest, int32_t capacity, const char* format, ...)
    ZELUTILS_PRINTF(3, 4);

struct named_formatter {
  const char* name;
  formatter call;
};

struct capacity_case {
  int32_t capacity;
  const char* expected; /* NULL: the buffer must stay untouched */
};

/* "value=-42!" is 10 characters. */
static const struct capacity_case cases[] = {
    {INT32_MIN, NULL}, {-1, NULL},        {0, NULL},          {1, ""},
    {2, "v"},          {10, "value=-42"}, {11, "value=-42!"}, {32, "value=-42!"},
};

static int untouched(const char* buffer) {
  size_t i;
  for (i = 0; i < BUFFER_SIZE; ++i) {
    if (buffer[i] != SENTINEL) return 0;
  }
  return 1;
}

static void formatter_rules(const struct named_formatter* f) {
  char buffer[BUFFER_SIZE];
  size_t i;
  const char* format = NULL;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const struct capacity_case* c = &cases[i];
    size_t length;
    size_t at;
    memset(buffer, SENTINEL, sizeof buffer);
    f->call(buffer, c->capacity, "%s=%d!", "value", -42);
    if (c->expected == NULL) {
      check(untouched(buffer), f->name, "wrote into the buffer", c->capacity);
      continue;
    }
    length = strlen(c->expected);
    check(memcmp(buffer, c->expected, length) == 0 && buffer[length] == '\0', f->name,
          "not the expected text and its NUL", c->capacity);
    for (at = length + 1; at < sizeof buffer; ++at) {
      if (buffer[at] != SENTINEL) {
        check(0, f->name, "wrote past the NUL", c->capacity);
        break;
      }
    }
  }
  f->call(NULL, 16, "%d", 1);
  f->call(NULL, -1, "%d", 1);
  memset(buffer, SENTINEL, sizeof buffer);
  /* What the format checks are there to refuse, done on purpose. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  f->call(buffer, (int32_t)sizeof buffer, format, 0);
#pragma GCC diagnostic pop
  check(buffer[0] == '\0', f->name, "a null format left no empty string", (int32_t)sizeof buffer);
  /* vsnprintf fails on a wide character the C locale cannot encode; where it
     does, the buffer must be empty, not the bytes before the failure. */
  {
    char probe[BUFFER_SIZE];
    const wint_t unencodable = 0x100;
    if (snprintf(probe, sizeof probe, "prefix %lc", unencodable) < 0) {
      memset(buffer, SENTINEL, sizeof buffer);
      f->call(buffer, (int32_t)sizeof buffer, "prefix %lc", unencodable);
      check(buffer[0] == '\0', f->name, "an encoding error left text", (int32_t)sizeof buffer);
    }
  }
}

/* Each kind's enumeration as a C type of four bytes, its zero value held. */
#define KIND_TYPE(kind, enumeration, lookup, table)                             \
  {                                                                             \
    enumeration value = (enumeration)0;                                         \
    if (sizeof value != sizeof(int32_t) || (int32_t)value != 0) {               \
      printf("FAIL %s (%s) is no 32-bit C enumeration\n", #enumeration, #kind); \
      ++failures;                                                               \
    }                                                                           \
  }

int main(void) {
  const struct named_formatter formatters[] = {
      {"tzel_format_log_msg", tzel_format_log_msg},
      {"component_log (tzel_vformat_log_msg)", component_log},
  };
  size_t i;
  /* The constants are C's ints of the same values as C++'s enumerators. */
  const zel_rat_type wlan = ZEL_RAT_WLAN;
  const ZelRetType error = ZEL_RET_ERROR;
  if (wlan != 1 || error != -1 || ZEL_REQUEST_VENDOR_CMD != 28 || ZEL_RAT_SUBTYPE_WLAN_G != 21 ||
      ZEL_NW_STATE_UNKNOWN_OR_INVALID != 5 || ZEL_REQUEST_POST_BQE_RESULTS != 22) {
    printf("FAIL an enumerator has another value in C\n");
    ++failures;
  }
  ZELUTILS_KINDS(KIND_TYPE)
  for (i = 0; i < sizeof formatters / sizeof formatters[0]; ++i) formatter_rules(&formatters[i]);
  printf("%s: %d failed\n", __STDC_VERSION__ >= 201112L ? "C11" : "C99", failures);
  return failures == 0 ? 0 : 1;
}
