// project.json: every section's checks.
#include <string>

#include "engine/core/input.h"
#include "engine/core/project_settings.h"
#include "fuzz/fuzz_support.h"

// Parses the input in memory as project settings and applies the input map only on success, so
// refused input ends without further work.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::silence_logs();
  std::string error;
  auto project = qv::ProjectSettings::parse(std::string(reinterpret_cast<const char*>(data), size), "project.json", error);
  if (project) {
    qv::InputMap map;
    project->apply_input_map(map);
  }
  return 0;
}
