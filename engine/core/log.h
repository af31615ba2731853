#pragma once
/// Logging in the engine's fixed forms: errors and warnings to stderr, plain lines to stdout.
/// Messages are printf-style (formatted by fmt::sprintf, so a bad argument never crashes).

#include <fmt/printf.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {

enum class LogLevel { INFO, WARNING, ERROR };

/// One logged line with its level.
struct LogEntry {
  LogLevel level;
  std::string message;
};

/// Receives every line before it is printed; a sink that returns true swallows the line.
using LogSink = std::function<bool(const LogEntry&)>;

/// Writes one line at the given level through the installed sinks, then to the console.
void log_message(LogLevel level, std::string message);

/// Installs a sink for the lifetime of the returned token.
class LogSinkScope {
 public:
  explicit LogSinkScope(LogSink sink);
  ~LogSinkScope();
  LogSinkScope(const LogSinkScope&) = delete;
  LogSinkScope& operator=(const LogSinkScope&) = delete;

 private:
  size_t _id;
};

/// Collects log lines while alive (tests assert on them); by default they are still printed.
class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  const std::vector<LogEntry>& entries() const { return _entries; }
  std::vector<std::string> errors() const;
  std::vector<std::string> warnings() const;
  std::vector<std::string> lines() const;  ///< Plain printed lines.
  /// How many captured lines of any level equal `message`.
  int count(const std::string& message) const;
  /// Whether any captured line of any level contains `fragment`.
  bool contains(const std::string& fragment) const;
  void clear() { _entries.clear(); }

 private:
  std::vector<LogEntry> _entries;
  bool _echo;
  LogSinkScope _scope;
};

template <typename... Args>
void log_error(const char* format, const Args&... args) {
  log_message(LogLevel::ERROR, fmt::sprintf(format, args...));
}
template <typename... Args>
void log_warning(const char* format, const Args&... args) {
  log_message(LogLevel::WARNING, fmt::sprintf(format, args...));
}
template <typename... Args>
void print_line(const char* format, const Args&... args) {
  log_message(LogLevel::INFO, fmt::sprintf(format, args...));
}
inline void log_error(const std::string& message) { log_message(LogLevel::ERROR, message); }
inline void log_warning(const std::string& message) { log_message(LogLevel::WARNING, message); }
inline void print_line(const std::string& message) { log_message(LogLevel::INFO, message); }

}  // namespace qv
