/*
 * Fetches the tree's UiServer and enables GL drawing when the display has a window.
 */
#include "engine/ui/ui_module.h"

#include "engine/core/display_server.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/ui_server.h"

namespace qv {

void install_ui(SceneTree& tree) {
  UiServer& ui = tree.extension<UiServer>();
  ui.set_use_gl(tree.display().has_window());
}

}  // namespace qv
