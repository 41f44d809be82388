// The lines of a text file (a component's call log, a journal), without their
// line feeds; none when the file is missing.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorix::testing {

inline std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quorix::testing
