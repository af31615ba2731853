/*
 * Passes each message through the installed sinks, newest first, and prints it unless one of them
 * claims it. One process-wide registry, guarded by its mutex, holds the sinks; scope tokens add
 * and erase their entries by id. The capture class is itself such a sink: it stores lines and
 * answers queries by level, exact text or fragment.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace qv {
namespace {

struct SinkRegistry {
  std::mutex mutex;
  std::vector<std::pair<size_t, LogSink>> sinks;
  size_t next_id = 1;
};

SinkRegistry& registry() {
  // Built on first use, so a message logged during static initialisation still finds a constructed
  // registry.
  static SinkRegistry r;
  return r;
}

}  // namespace

void log_message(LogLevel level, std::string message) {
  LogEntry entry{level, std::move(message)};
  std::vector<LogSink> sinks;
  {
    // Copies the sinks and drops the lock before calling them: std::mutex is not recursive, so a
    // sink that logs or installs another would otherwise deadlock.
    std::lock_guard lock(registry().mutex);
    for (auto& [id, sink] : registry().sinks) sinks.push_back(sink);
  }
  // Newest sink first, so a test's capture sees lines before any outer one.
  for (auto it = sinks.rbegin(); it != sinks.rend(); ++it) {
    if ((*it)(entry)) return;
  }
  switch (level) {
    case LogLevel::ERROR:
      std::fprintf(stderr, "ERROR: %s\n", entry.message.c_str());
      break;
    case LogLevel::WARNING:
      std::fprintf(stderr, "WARNING: %s\n", entry.message.c_str());
      break;
    case LogLevel::INFO:
      std::fprintf(stdout, "%s\n", entry.message.c_str());
      std::fflush(stdout);
      break;
  }
}

LogSinkScope::LogSinkScope(LogSink sink) {
  std::lock_guard lock(registry().mutex);
  _id = registry().next_id++;
  registry().sinks.emplace_back(_id, std::move(sink));
}

LogSinkScope::~LogSinkScope() {
  std::lock_guard lock(registry().mutex);
  auto& sinks = registry().sinks;
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (it->first == _id) {
      sinks.erase(it);
      break;
    }
  }
}

// _scope is the last member, so it is built after _entries and destroyed before it; the sink is
// registered only while the vector exists.
LogCapture::LogCapture(bool echo)
    : _echo(echo), _scope([this](const LogEntry& e) {
        _entries.push_back(e);
        // With echo off this returns true, which keeps the line from older sinks and the console.
        return !_echo;
      }) {}

std::vector<std::string> LogCapture::errors() const {
  std::vector<std::string> out;
  for (const auto& e : _entries)
    if (e.level == LogLevel::ERROR) out.push_back(e.message);
  return out;
}

std::vector<std::string> LogCapture::warnings() const {
  std::vector<std::string> out;
  for (const auto& e : _entries)
    if (e.level == LogLevel::WARNING) out.push_back(e.message);
  return out;
}

std::vector<std::string> LogCapture::lines() const {
  std::vector<std::string> out;
  for (const auto& e : _entries)
    if (e.level == LogLevel::INFO) out.push_back(e.message);
  return out;
}

int LogCapture::count(const std::string& message) const {
  int n = 0;
  for (const auto& e : _entries)
    if (e.message == message) ++n;
  return n;
}

bool LogCapture::contains(const std::string& fragment) const {
  for (const auto& e : _entries)
    if (e.message.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace qv
