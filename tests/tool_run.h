// Running one of the sysop's programs from a test: its exit status, standard
// output and standard error, and the files it left.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/game_folder.h"

namespace kx::testing {

struct ToolRun {
  int status = -1;  // exit status; -1 when it did not exit
  std::string out, err;
};

// The whole file at path ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in folder, sorted.
inline std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs command (a shell command line) with its output and error caught in
// files of scratch.
inline ToolRun RunTool(const TempFolder& scratch, const std::string& command) {
  const std::string out = scratch.Sub("tool-out.txt"), err = scratch.Sub("tool-err.txt");
  const int raw = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
  ToolRun run;
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadWholeFile(out);
  run.err = ReadWholeFile(err);
  return run;
}

}  // namespace kx::testing
