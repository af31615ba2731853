// Bakes the stadium set's collision bodies into a scene file:
//   bake_stadium_collision <scene file> [<output file>]
// Loads the scene, runs the stadium collision generation as the scene editor would and saves the
// scene (back over the input when no output is given). Data roots come from QUORVEL_DATA_DIR and
// QUORVEL_GENERATED_DIR, as for the game.
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_file.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "game/levels/stadium_world.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bake_stadium_collision <scene file> [<output file>]\n");
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argc == 3 ? argv[2] : input;

  qv::SceneTreeOptions options;
  options.os = std::make_unique<qv::OS>(std::set<std::string>{qv::StadiumWorld::EDITOR_FEATURE, "headless"});
  qv::SceneTree tree(std::move(options));

  std::string error;
  auto scene = qv::SceneFile::load_file(input, &tree.resources(), error);
  if (!scene) {
    std::fprintf(stderr, "bake_stadium_collision: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<qv::Node> root = scene->instantiate();
  auto* world = dynamic_cast<qv::StadiumWorld*>(root.get());
  if (!world) {
    std::fprintf(stderr, "bake_stadium_collision: the root of %s is not a StadiumWorld\n", input.c_str());
    return 1;
  }
  tree.set_current_scene(std::move(root));
  if (!world->bake_generated_collisions_for_scene_save()) {
    std::fprintf(stderr, "bake_stadium_collision: no collision body was generated from %s\n", input.c_str());
    return 1;
  }
  auto packed = qv::SceneFile::pack(world, &tree.resources());
  if (!packed || !packed->save(output, &error)) {
    std::fprintf(stderr, "bake_stadium_collision: cannot save %s: %s\n", output.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
