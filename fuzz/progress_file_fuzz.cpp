// The progress file through the keyed store and the progress store, as the game loads it at start.
#include <memory>

#include "engine/core/display_server.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "fuzz/fuzz_support.h"
#include "game/app/level_progress_store.h"
#include "game/app/save_storage.h"

namespace {

// Loads the input as the saved progress of a store that lives in a real scene tree. The rig points
// the tree's user data folder at the scratch folder, then adds the storage service and the
// progress store; the tree owns both. After a successful load the store is queried and a level
// completed, otherwise a save is tried.
struct Rig {
  Rig() {
    auto os = std::make_unique<qv::OS>(std::set<std::string>{"debug"});
    os->set_user_data_dir(qv::fuzz::scratch_dir());
    qv::SceneTreeOptions options;
    options.os = std::move(os);
    tree = std::make_unique<qv::SceneTree>(std::move(options));
    auto storage = std::make_unique<qv::SaveStorage>();
    storage->set_name("SaveStorage");
    tree->add_service(std::move(storage));
    auto progress = std::make_unique<qv::LevelProgressStore>();
    progress->set_name("LevelProgressStore");
    store = static_cast<qv::LevelProgressStore*>(tree->add_service(std::move(progress)));
  }
  std::unique_ptr<qv::SceneTree> tree;
  qv::LevelProgressStore* store = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::silence_logs();
  // Built on the first input and kept, so the same store object loads one input after another.
  static Rig rig;
  qv::fuzz::write_input(data, size, "level_progress.json");
  if (rig.store->load_progress()) {
    (void)rig.store->get_highest_unlocked_level();
    (void)rig.store->get_completed_level_keys();
    (void)rig.store->complete_level_key("level_01");
  } else {
    (void)rig.store->save_progress();  // refused: the file stays as it is
  }
  return 0;
}
