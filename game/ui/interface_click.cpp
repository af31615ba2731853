/*
 * Reaches AudioService through the given node's scene tree and plays the click, logging an error
 * and staying silent when that fails.
 */
#include "game/ui/interface_click.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/app/audio_service.h"

namespace qv {

void play_interface_click(const Node* from, const char* component) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  Node* service = tree ? tree->get_service("AudioService") : nullptr;
  // A null `from` or a node without a tree ends here too, with the same message.
  if (!service) {
    log_error("%s could not find the global service AudioService.", component);
    return;
  }
  auto* audio = dynamic_cast<AudioService*>(service);
  if (!audio) {
    log_error("AudioService must expose play_ui_click().");
    return;
  }
  audio->play_ui_click();
}

}  // namespace qv
