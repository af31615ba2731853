#include "engine/core/os.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace qv {

namespace {
uint64_t steady_msec() {
  static const auto start = std::chrono::steady_clock::now();
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}
}  // namespace

OS::OS(std::set<std::string> features) : _features(std::move(features)) {}

std::set<std::string> OS::build_features() {
  std::set<std::string> out;
#ifdef QUORVEL_FEATURES
  std::stringstream ss(QUORVEL_FEATURES);
  std::string tag;
  while (std::getline(ss, tag, ','))
    if (!tag.empty()) out.insert(tag);
#endif
#ifndef NDEBUG
  out.insert("debug");
#endif
  return out;
}

std::string OS::get_name() const {
  utsname u{};
  if (uname(&u) != 0) return "linux";
  std::string name = u.sysname;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name;
}

std::string OS::get_environment(const std::string& name) const {
  auto it = _env_overrides.find(name);
  if (it != _env_overrides.end()) return it->second.value_or("");
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

bool OS::has_environment(const std::string& name) const {
  auto it = _env_overrides.find(name);
  if (it != _env_overrides.end()) return it->second.has_value();
  return std::getenv(name.c_str()) != nullptr;
}

void OS::set_environment_override(const std::string& name, std::optional<std::string> value) {
  _env_overrides[name] = std::move(value);
}

uint64_t OS::get_ticks_msec() const { return _ticks ? _ticks() : steady_msec(); }

int OS::shell_open(const std::string& url) {
  // The URL is one argument to xdg-open: no shell ever parses it. The opener runs as a grandchild
  // in its own session, so the game neither waits for it nor leaves a zombie; a pipe that closes on
  // exec tells whether it started (nothing arrives) or why it could not (its errno arrives).
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) return errno;
  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    return err;
  }
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::close(status_pipe[0]);
    pid_t opener = ::fork();
    if (opener == 0) {
      ::setsid();
      ::execvp(argv[0], const_cast<char**>(argv));
    }
    int err = opener < 0 ? errno : (opener == 0 ? errno : 0);
    if (err != 0) (void)!::write(status_pipe[1], &err, sizeof(err));
    ::_exit(0);
  }
  ::close(status_pipe[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  while ((got = ::read(status_pipe[0], &err, sizeof(err))) < 0 && errno == EINTR) {
  }
  ::close(status_pipe[0]);
  return got == ssize_t(sizeof(err)) ? err : 0;
}

std::string OS::get_user_data_dir() const {
  if (!_user_data_dir.empty()) return _user_data_dir;
  // Only an absolute XDG_DATA_HOME counts; a relative one is ignored.
  std::string xdg = get_environment("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/quorvel";
  std::string home = get_environment("HOME");
  if (home.empty()) home.push_back('.');
  home.append("/.local/share/quorvel");
  return home;
}

}  // namespace qv
