// Cost of the character's clips and of importing the generated models: one frame's advance of
// the run clip on the 25-bone character (pose and skinning matrices), and load + instantiate of
// the character and of the stadium set. Models resolve through the default data folders
// (QUORVEL_GENERATED_DIR, else the build's own generated-assets folder).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/resource.h"
#include "engine/render/animation_player.h"
#include "engine/render/gltf_scene.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/skeleton3d.h"

namespace {

using namespace qv;

std::string generated(const std::string& path) {
  for (const std::string& root : default_data_roots())
    if (std::filesystem::exists(root + "/" + path)) return root + "/" + path;
  return path;
}

void BM_CharacterRunFrame(benchmark::State& state) {
  std::string error;
  auto scene = GltfScene::load_from_file(generated("assets/characters/xbot.glb"), error);
  if (!scene) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto root = scene->instantiate();
  auto* player = root->get_node_as<AnimationPlayer>("AnimationPlayer");
  auto* skel = root->get_node_as<Skeleton3D>("Skeleton3D");
  auto* surface = skel->get_node_as<MeshInstance3D>("Beta_Surface");
  player->play("run");
  for (auto _ : state) {
    player->advance(1.0 / 60.0);
    auto matrices = skel->compute_skinning_transforms(surface->skin.get());
    benchmark::DoNotOptimize(matrices.data());
  }
}
BENCHMARK(BM_CharacterRunFrame);

void BM_LoadAndInstantiate(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    std::string error;
    auto scene = GltfScene::load_from_file(generated(path), error);
    if (!scene) {
      state.SkipWithError(error.c_str());
      return;
    }
    auto root = scene->instantiate();
    benchmark::DoNotOptimize(root.get());
  }
}
BENCHMARK_CAPTURE(BM_LoadAndInstantiate, character, "assets/characters/xbot.glb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadAndInstantiate, stadium, "assets/DovrenneStadium/DovrenneStadium.glb")->Unit(benchmark::kMillisecond);

}  // namespace
