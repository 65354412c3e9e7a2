// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
#include "test_support.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zelutils/ZelUtils.h>

namespace zelutils_test {

void FreshProcessTest::SetUp() {
  ASSERT_TRUE(ZelUtils::isInitNeeded);
  ASSERT_EQ(tableSizes(), emptySizes());
  expectedRows();  // read the transcription before forking
}

ChildResult runInChild(const std::function<int()>& body, unsigned timeoutSeconds) {
  ChildResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    alarm(timeoutSeconds);  // a hang ends as SIGALRM, not as a stuck suite
    const int status = body();
    exit(status);  // exit, not _exit: stdio is flushed and sanitizers report
  }
  close(fds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace zelutils_test
