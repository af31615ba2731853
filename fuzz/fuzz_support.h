#pragma once
// Shared pieces of the fuzz targets: a private scratch folder and quiet logging.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/log.h"

namespace qv::fuzz {

/// A folder of this process's own, made once.
inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/quorvel_fuzz_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (!made) std::abort();
    return std::string(made);
  }();
  return dir;
}

/// Writes the input to `name` in the scratch folder and answers its path.
inline std::string write_input(const uint8_t* data, size_t size, const std::string& name) {
  std::string path = scratch_dir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

/// Swallows every log line: refusals are the expected outcome and printing them is slow.
inline void silence_logs() {
  static LogSinkScope sink([](const LogEntry&) { return true; });
}

}  // namespace qv::fuzz
