#pragma once
/// Plays animation clips from named libraries on the nodes below its root node.
///
/// Players advance in the frame-update step, after nodes' `_process` (with tweens), in the order
/// they entered the tree; bone attachments follow their bones right after. A player honours the
/// tree pause through its process mode.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/tree_extension.h"
#include "engine/render/animation.h"

namespace qv {

class BoneAttachment3D;
class Node3D;
class Skeleton3D;

/// Plays clips of its libraries on the nodes below its root node.
class AnimationPlayer : public Node {
  QV_CLASS(AnimationPlayer, Node)

 public:
  /// Error codes of add_animation_library.
  enum Error { OK = 0, ERR_INVALID_PARAMETER = 31, ERR_ALREADY_EXISTS = 32 };

  /// Track paths start here.
  NodePath root_node{".."};
  /// Multiplies every clip's playback speed.
  float speed_scale = 1.0f;

  /// A clip that does not loop reached its end (or its start, playing backwards): emitted once,
  /// after its last pose was applied, with the clip's full name.
  Signal<const std::string&> animation_finished;

  // --- Libraries (the empty name is the default library; its clips need no prefix) ---------------
  int add_animation_library(const std::string& name, std::shared_ptr<AnimationLibrary> library);
  void remove_animation_library(const std::string& name);
  bool has_animation_library(const std::string& name) const { return _libraries.count(name) != 0; }
  std::shared_ptr<AnimationLibrary> get_animation_library(const std::string& name) const;
  std::vector<std::string> get_animation_library_list() const;
  /// Scene-file form of the libraries: name -> library.
  Dictionary get_libraries_data() const;
  void set_libraries_data(const Dictionary& data);
  /// Scene-file form of the default library's clips, each named by its resource_name; the
  /// library is made when missing.
  std::vector<std::shared_ptr<Animation>> get_default_clips() const;
  void set_default_clips(const std::vector<std::shared_ptr<Animation>>& clips);

  /// Clips by full name: "clip" in the default library, "lib/clip" in another.
  bool has_animation(const std::string& name) const { return get_animation(name) != nullptr; }
  std::shared_ptr<Animation> get_animation(const std::string& name) const;
  std::vector<std::string> get_animation_list() const;

  // --- Playback ---------------------------------------------------------------------------------
  /// Plays a clip (empty name: the last assigned one). The clip that already plays, or is
  /// paused, goes on from where it is; any other clip, and one that finished or was stopped,
  /// starts from its beginning (its end with `from_end`). Clips switch without blending, so
  /// `custom_blend` has no effect. A negative `custom_speed` plays backwards.
  void play(const std::string& name = "", double custom_blend = -1.0, float custom_speed = 1.0f, bool from_end = false);
  /// Jumps to `seconds` in the current clip; with `update` its pose is applied at once.
  void seek(double seconds, bool update = true);
  /// Stops advancing, keeping the clip and its position; play() resumes it.
  void pause();
  /// Stops and rewinds to the start; the pose at the start is applied unless `keep_state`.
  void stop(bool keep_state = false);
  bool is_playing() const { return _playing; }
  /// The clip playing or paused; empty after stop or once a clip finished.
  const std::string& get_current_animation() const { return _current; }
  /// The clip last given to play, kept after it stops.
  const std::string& get_assigned_animation() const { return _assigned; }
  double get_current_animation_position() const { return _position; }
  double get_current_animation_length() const;
  float get_playing_speed() const { return _speed * speed_scale; }

  /// Advances the current clip by `delta` seconds and applies it (the frame step calls this).
  void advance(double delta);

 protected:
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  struct Binding {
    WeakRef<Object> object;
    Skeleton3D* skeleton = nullptr;  ///< Valid while `object` is.
    Node3D* node3d = nullptr;
    int bone = -1;
    std::string property;
    Variant::Type property_type = Variant::Type::NIL;
    bool resolved = false;
  };

  void _start(const std::string& name, std::shared_ptr<Animation> anim, float speed, bool from_end);
  void _bind_tracks();
  void _apply(double time);

  std::map<std::string, std::shared_ptr<AnimationLibrary>> _libraries;
  std::string _current;
  std::string _assigned;
  std::shared_ptr<Animation> _anim;
  std::vector<Binding> _bindings;
  double _position = 0.0;
  float _speed = 1.0f;
  bool _playing = false;
};

/// The tree's animation step: advances players, then moves bone attachments.
class AnimationProcessor : public TreeExtension {
 public:
  explicit AnimationProcessor(SceneTree& /*tree*/) {}

  void process(double delta) override;

  void add_player(AnimationPlayer* player);
  void remove_player(AnimationPlayer* player);
  void add_attachment(BoneAttachment3D* attachment);
  void remove_attachment(BoneAttachment3D* attachment);

 private:
  std::vector<WeakRef<AnimationPlayer>> _players;
  std::vector<WeakRef<BoneAttachment3D>> _attachments;
};

}  // namespace qv
