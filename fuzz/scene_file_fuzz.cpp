// Scene files: the full load-time check, then building the tree when it passes.
#include "engine/core/node.h"
#include "engine/core/scene_file.h"
#include "engine/core/resource.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::silence_logs();
  // Instances resolve in the scratch folder, where the input itself is the only scene.
  static qv::ResourceLoader loader;
  static const bool rooted = (loader.set_data_roots({qv::fuzz::scratch_dir()}), true);
  (void)rooted;
  std::string file = qv::fuzz::write_input(data, size, "input.scene.json");
  std::string error;
  auto scene = qv::SceneFile::load_file(file, &loader, error);
  if (scene) (void)scene->instantiate();
  return 0;
}
