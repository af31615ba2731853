#pragma once
// Runs a measurement in a forked child, so that each run starts from the same process state and
// its peak memory is its own; the child reports its numbers through a pipe.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

/// The numbers `measure` returned in a child process, or nothing when the child failed.
inline std::optional<std::vector<double>> run_in_child(const std::function<std::vector<double>()>& measure) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    std::vector<double> values = measure();
    size_t bytes = values.size() * sizeof(double);
    bool ok = !values.empty() && write(fds[1], values.data(), bytes) == ssize_t(bytes);
    close(fds[1]);
    _exit(ok ? 0 : 1);  // skips the parent's static destructors
  }
  close(fds[1]);
  std::vector<double> values;
  double v = 0.0;
  while (read(fds[0], &v, sizeof v) == ssize_t(sizeof v)) values.push_back(v);
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || values.empty())
    return std::nullopt;
  return values;
}

/// The process's peak resident memory (VmHWM) in bytes, 0 when unknown.
inline double peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0.0;
}

}  // namespace bench
