// glTF models, text or binary (told apart by the container's magic), imported and built.
#include <cstring>

#include "engine/core/node.h"
#include "engine/render/gltf_scene.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::silence_logs();
  bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
  std::string file = qv::fuzz::write_input(data, size, binary ? "model.glb" : "model.gltf");
  std::string error;
  if (auto scene = qv::GltfScene::load_from_file(file, error)) (void)scene->instantiate();
  return 0;
}
