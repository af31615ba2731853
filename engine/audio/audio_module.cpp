/*
 * The AudioServer starts on a null backend, so a failed device open needs only a warning; the
 * OpenAL backend replaces it on success alone.
 */
#include "engine/audio/audio_module.h"

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace qv {

void install_audio(SceneTree& tree, bool use_device) {
  AudioServer& server = tree.extension<AudioServer>();
  if (!use_device) return;
  std::string error;
  if (auto backend = create_openal_backend(error)) {
    server.set_backend(std::move(backend));
  } else {
    log_warning("Audio is off: %s.", error);
  }
}

}  // namespace qv
