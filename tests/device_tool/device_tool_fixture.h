// Running quorix-device (and the other command-line tools) as people run them,
// on the temporary device of one test: the exit status and what was printed
// come back to the test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_device.h"

namespace device_tool_test {

struct ToolRun {
  int status = -1;  // the exit status, or -1 when the program did not exit
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How a run differs from a plain one: more environment variables, and a limit
// on the size of the files it writes (RLIMIT_FSIZE), at which a write fails
// with EFBIG, as on a full disk, when SIGXFSZ is ignored, and the program is
// killed by SIGXFSZ part way through the write when it is not.
struct RunOptions {
  std::vector<std::string> environment;  // NAME=VALUE
  rlim_t fileSizeLimit = RLIM_INFINITY;
  bool ignoreFileSizeSignal = true;
};

// Runs program with args (argv[0] is added), stdin from input, in the folder
// work, which receives the captured "out" and "err".
inline ToolRun RunProgram(const std::string& program, std::vector<std::string> args, const std::filesystem::path& work,
                          const std::string& input = "", const RunOptions& options = {}) {
  std::filesystem::create_directories(work);
  std::ofstream(work / "in", std::ios::binary) << input;
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment(options.environment);
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string in = (work / "in").string(), out = (work / "out").string(), err = (work / "err").string();
  // Everything is made ready before the fork: the child makes only calls that
  // are safe between fork and exec.
  ToolRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in_fd = ::open(in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) ::_exit(127);
    if (options.fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    ::signal(SIGXFSZ, options.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

class DeviceToolFixture : public ::testing::Test {
 protected:
  // Runs the tool on this test's device, with stdin from a file when given.
  ToolRun Run(std::vector<std::string> args, const std::string& input = "", const RunOptions& options = {}) {
    args.insert(args.begin(), {"--device", device_.path().string()});
    return RunProgram(QUORIX_DEVICE_TOOL, std::move(args), device_.path() / "tool-io", input, options);
  }

  quorix::testing::TempDevice device_;
};

}  // namespace device_tool_test
