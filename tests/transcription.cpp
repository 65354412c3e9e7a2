#include "transcription.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <zelutils/ZelUtils.h>

namespace zelutils_test {

const std::vector<std::string>& kindNames() {
  static const std::vector<std::string> names = {"cmd", "msg", "state", "rat", "subtype", "ret"};
  return names;
}

namespace {

std::string transcriptionPath() {
#ifdef ZELUTILS_TEST_DATA_DIR
  return ZELUTILS_TEST_DATA_DIR "/display_texts.tsv";
#else
  // Platform test runs install the data file beside the test binary.
  char exe[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string self = length > 0 ? std::string(exe, static_cast<size_t>(length)) : "";
  const size_t slash = self.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/tests/data/display_texts.tsv";
#endif
}

}  // namespace

const std::vector<TextRow>& expectedRows() {
  static const std::vector<TextRow> rows = [] {
    std::vector<TextRow> parsed;
    const std::string path = transcriptionPath();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      TextRow row;
      std::string value;
      if (!std::getline(fields, row.kind, '\t') || !std::getline(fields, value, '\t') ||
          !std::getline(fields, row.text)) {
        fprintf(stderr, "malformed transcription line: %s\n", line.c_str());
        abort();
      }
      row.value = static_cast<int32_t>(std::stol(value));
      parsed.push_back(row);
    }
    if (parsed.size() != 92) {
      fprintf(stderr, "%s has %zu rows, expected 92\n", path.c_str(), parsed.size());
      abort();
    }
    return parsed;
  }();
  return rows;
}

const char* lookup(const std::string& kind, int32_t value) {
  if (kind == "cmd") return ZelUtils::getZelCmdStr(static_cast<zel_cmd_enum_type>(value));
  if (kind == "msg") return ZelUtils::getZelMsgStr(static_cast<zel_msg_enum_type>(value));
  if (kind == "state")
    return ZelUtils::getZelNwStateStr(static_cast<zel_network_state_enum_type>(value));
  if (kind == "rat") return ZelUtils::getZelRatStr(static_cast<zel_rat_type>(value));
  if (kind == "subtype") return ZelUtils::getZelRatSubTypeStr(static_cast<zel_rat_subtype>(value));
  if (kind == "ret") return ZelUtils::getZelRetTypeStr(static_cast<ZelRetType>(value));
  fprintf(stderr, "unknown kind %s\n", kind.c_str());
  abort();
}

namespace {

template <typename Enum>
std::vector<std::pair<int32_t, const char*>> rowsOf(
    const std::map<Enum, const char* const>& table) {
  std::vector<std::pair<int32_t, const char*>> rows;
  for (const auto& row : table) rows.emplace_back(static_cast<int32_t>(row.first), row.second);
  return rows;
}

}  // namespace

std::vector<std::pair<int32_t, const char*>> tableRows(const std::string& kind) {
  if (kind == "cmd") return rowsOf(ZelUtils::cmd);
  if (kind == "msg") return rowsOf(ZelUtils::msg);
  if (kind == "state") return rowsOf(ZelUtils::netState);
  if (kind == "rat") return rowsOf(ZelUtils::ratType);
  if (kind == "subtype") return rowsOf(ZelUtils::ratSubtype);
  if (kind == "ret") return rowsOf(ZelUtils::retType);
  fprintf(stderr, "unknown kind %s\n", kind.c_str());
  abort();
}

std::string tableSizes() {
  return std::to_string(ZelUtils::cmd.size()) + "," + std::to_string(ZelUtils::msg.size()) + "," +
         std::to_string(ZelUtils::netState.size()) + "," +
         std::to_string(ZelUtils::ratType.size()) + "," +
         std::to_string(ZelUtils::ratSubtype.size()) + "," +
         std::to_string(ZelUtils::retType.size());
}

std::string expectedSizes() {
  std::string sizes;
  for (const std::string& kind : kindNames()) {
    size_t count = 0;
    for (const TextRow& row : expectedRows()) count += row.kind == kind;
    sizes += (sizes.empty() ? "" : ",") + std::to_string(count);
  }
  return sizes;
}

}  // namespace zelutils_test
