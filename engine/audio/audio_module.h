#pragma once
/// Sets up a tree's audio: its mixer with the project's buses and, when asked, the audio device.

namespace qv {

class SceneTree;

/// Creates the tree's AudioServer. With `use_device` it opens the default audio device; when
/// none can be opened the game runs silent (mixing on the tree's clock) after one warning.
void install_audio(SceneTree& tree, bool use_device);

}  // namespace qv
