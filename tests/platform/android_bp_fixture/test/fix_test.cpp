// Copyright 2026 The libzelutils Authors
// SPDX-License-Identifier: Apache-2.0
// Reads its data file from beside the binary, where the platform installs it.
#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <fix/fix.h>
#include <gtest/gtest.h>

namespace {

std::string besideBinary(const std::string& relative) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/') + 1) + relative;
}

TEST(FixTest, NamesMatchTheDataFile) {
  std::ifstream rows(besideBinary("data/rows.txt"));
  ASSERT_TRUE(rows.good()) << "no data/rows.txt beside the test";
  std::string line;
  int checked = 0;
  while (std::getline(rows, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    EXPECT_EQ(line.substr(space + 1), fix_name(std::stoi(line.substr(0, space)))) << line;
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

}  // namespace
