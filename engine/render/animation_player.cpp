/*
 * Plays clips by sampling their tracks and writing the results to nodes, settings and skeleton
 * bones. play or seek picks a clip and calls _bind_tracks to make one empty binding per track;
 * advance then moves the position and _apply resolves the targets and writes the pose. The clip,
 * its name and its bindings are set and cleared together, while the last assigned name outlives
 * them so that playback can be restarted. AnimationProcessor keeps weak references to the players
 * in the tree and advances them before it moves the bone attachments.
 */
#include "engine/render/animation_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/bone_attachment3d.h"
#include "engine/render/skeleton3d.h"

namespace qv {

// "libraries" replaces the whole library map while "animations" merges into the default library,
// so setting "animations" first and "libraries" second drops the clips just added.
QV_REGISTER_CLASS(AnimationPlayer) {
  c.property("root_node", &AnimationPlayer::root_node);
  c.property("speed_scale", &AnimationPlayer::speed_scale);
  c.property("libraries", &AnimationPlayer::set_libraries_data, &AnimationPlayer::get_libraries_data);
  c.property("animations", &AnimationPlayer::set_default_clips, &AnimationPlayer::get_default_clips);
}

// --- Libraries ---------------------------------------------------------------------------------

int AnimationPlayer::add_animation_library(const std::string& name, std::shared_ptr<AnimationLibrary> library) {
  // A '/' would break the "lib/clip" split in get_animation. The empty name passes, because it is
  // the default library.
  if (!library || name.find_first_of("/:") != std::string::npos) {
    log_error("AnimationPlayer %s cannot add animation library '%s': %s.", get_name().c_str(), name.c_str(),
              library ? "the name must hold no '/' or ':'" : "the library is null");
    return ERR_INVALID_PARAMETER;
  }
  if (_libraries.count(name)) {
    log_error("AnimationPlayer %s already has an animation library named '%s'.", get_name().c_str(), name.c_str());
    return ERR_ALREADY_EXISTS;
  }
  _libraries[name] = std::move(library);
  return OK;
}

void AnimationPlayer::remove_animation_library(const std::string& name) {
  // Matching includes the slash: removing "moves" stops "moves/run" but not "moves2/run". The
  // default library owns the names without a slash. The assigned name is kept, so a later play()
  // with no name logs an error unless that clip can be found again.
  auto it = _libraries.find(name);
  if (it == _libraries.end()) return;
  // The playing clip may come from it: stop without touching the pose.
  if (_anim && (name.empty() ? _current.find('/') == std::string::npos : _current.rfind(name + "/", 0) == 0)) {
    _playing = false;
    _current.clear();
    _anim.reset();
    _bindings.clear();
  }
  _libraries.erase(it);
}

std::shared_ptr<AnimationLibrary> AnimationPlayer::get_animation_library(const std::string& name) const {
  auto it = _libraries.find(name);
  return it == _libraries.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationPlayer::get_animation_library_list() const {
  std::vector<std::string> names;
  for (const auto& [name, lib] : _libraries) names.push_back(name);
  return names;
}

Dictionary AnimationPlayer::get_libraries_data() const {
  Dictionary out;
  for (const auto& [name, lib] : _libraries) out[name] = std::static_pointer_cast<Resource>(lib);
  return out;
}

void AnimationPlayer::set_libraries_data(const Dictionary& data) {
  // The current clip is held by _anim as well, so it plays on after its library leaves the map.
  // Entries of the wrong type are logged and skipped, and the others still load.
  _libraries.clear();
  for (const auto& [name, value] : data) {
    auto lib = std::dynamic_pointer_cast<AnimationLibrary>(value.as_resource());
    if (!lib) {
      log_error("AnimationPlayer %s: library '%s' is not an animation library.", get_name().c_str(), name.c_str());
      continue;
    }
    add_animation_library(name, lib);
  }
}

std::vector<std::shared_ptr<Animation>> AnimationPlayer::get_default_clips() const {
  std::vector<std::shared_ptr<Animation>> clips;
  if (auto library = get_animation_library(""))
    for (const std::string& name : library->get_animation_list()) clips.push_back(library->get_animation(name));
  return clips;
}

void AnimationPlayer::set_default_clips(const std::vector<std::shared_ptr<Animation>>& clips) {
  auto library = get_animation_library("");
  if (!library) {
    library = std::make_shared<AnimationLibrary>();
    add_animation_library("", library);
  }
  // Clips already in the library stay unless one here has the same name, and among duplicates the
  // last one wins. The library may be shared, in which case other players see the new clips too.
  for (const auto& clip : clips)
    if (clip) library->add_animation(clip->resource_name, clip);
}

std::shared_ptr<Animation> AnimationPlayer::get_animation(const std::string& name) const {
  // The first slash splits the name: "moves/run" looks up "run" in "moves", and plain "run" looks
  // in the default library "". An unknown library gives null, without an error.
  size_t slash = name.find('/');
  std::string lib = slash == std::string::npos ? std::string() : name.substr(0, slash);
  std::string clip = slash == std::string::npos ? name : name.substr(slash + 1);
  auto it = _libraries.find(lib);
  return it == _libraries.end() ? nullptr : it->second->get_animation(clip);
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
  std::vector<std::string> names;
  for (const auto& [lib_name, lib] : _libraries)
    for (const std::string& clip : lib->get_animation_list()) names.push_back(lib_name.empty() ? clip : lib_name + "/" + clip);
  return names;
}

// --- Playback ----------------------------------------------------------------------------------

void AnimationPlayer::play(const std::string& requested, double /*custom_blend*/, float custom_speed, bool from_end) {
  // A copy is needed here, since the caller may pass a reference to _current or _assigned, which
  // _start overwrites.
  std::string name = requested.empty() ? _assigned : requested;
  auto anim = get_animation(name);
  if (!anim) {
    log_error("AnimationPlayer %s has no animation named '%s'.", get_name().c_str(), name.c_str());
    return;
  }
  // The clip in progress (playing or paused) goes on; a finished or stopped one restarts.
  if (name == _current && anim == _anim) {
    // Position and bindings are kept and `from_end` is ignored; the speed is replaced. Comparing
    // the clip pointer too means that a clip replaced under the same name starts afresh.
    _speed = custom_speed;
    _playing = true;
    return;
  }
  _start(name, std::move(anim), custom_speed, from_end);
}

void AnimationPlayer::_start(const std::string& name, std::shared_ptr<Animation> anim, float speed, bool from_end) {
  _current = name;
  _assigned = name;
  _anim = std::move(anim);
  _speed = speed;
  // Starting at the end suits a negative speed. A clip that does not loop and runs forwards from
  // there finishes on its first advance. No pose is written until the next advance or seek.
  _position = from_end ? double(_anim->length) : 0.0;
  _playing = true;
  _bind_tracks();
}

void AnimationPlayer::seek(double seconds, bool update) {
  if (!_anim) {
    auto anim = get_animation(_assigned);
    if (!anim) return;
    // Seeking a stopped player brings back the last clip, paused.
    _current = _assigned;
    _anim = std::move(anim);
    _bind_tracks();
  }
  // Out-of-range times stop at the ends: in a 2 s clip, seek(5) gives 2 and seek(-1) gives 0.
  // Reaching the end this way emits nothing; the signal comes from advance.
  _position = std::clamp(seconds, 0.0, double(_anim->length));
  if (update) _apply(_position);
}

void AnimationPlayer::pause() { _playing = false; }

void AnimationPlayer::stop(bool keep_state) {
  bool had = _anim != nullptr;
  _playing = false;
  _position = 0.0;
  // The start pose must be written before the clip and bindings are cleared, because _apply needs
  // both. Stopping does not emit animation_finished.
  if (had && !keep_state) _apply(0.0);
  _current.clear();
  _anim.reset();
  _bindings.clear();
}

double AnimationPlayer::get_current_animation_length() const { return _anim ? double(_anim->length) : 0.0; }

void AnimationPlayer::advance(double delta) {
  if (!_playing || !_anim) return;
  double length = std::max(0.0, double(_anim->length));
  // The signs multiply, so a negative custom speed with a negative speed_scale plays forwards.
  double speed = double(_speed) * double(speed_scale);
  double pos = _position + delta * speed;
  bool finished = false;
  switch (_anim->loop_mode) {
    case Animation::LOOP_LINEAR:
      // floor wraps both directions: with length 2, a position of 2.5 becomes 0.5, and -0.5
      // becomes -0.5 + 2 = 1.5.
      pos = length > 0.0 ? pos - std::floor(pos / length) * length : 0.0;
      break;
    case Animation::LOOP_PINGPONG:
      if (length > 0.0) {
        double cycle = std::fmod(pos, 2.0 * length);
        if (cycle < 0.0) cycle += 2.0 * length;
        pos = cycle > length ? 2.0 * length - cycle : cycle;
      } else {
        pos = 0.0;
      }
      break;
    case Animation::LOOP_NONE:
      // The end that counts depends on direction, so a clip played backwards from its end does not
      // finish at once. Speed 0 is treated as forwards.
      if (speed >= 0.0 && pos >= length) pos = length, finished = true;
      else if (speed < 0.0 && pos <= 0.0) pos = 0.0, finished = true;
      break;
  }
  _position = pos;
  _apply(pos);
  if (finished) {
    // The name is copied and the state cleared before the signal, so a handler can call play()
    // without its new clip being wiped afterwards.
    std::string name = _current;
    _playing = false;
    _current.clear();
    _anim.reset();
    _bindings.clear();
    animation_finished.emit(name);
  }
}

void AnimationPlayer::_bind_tracks() {
  // Bindings match tracks by index. Tracks appended while the clip is bound have no slot, and
  // _apply stops before them until the next bind.
  _bindings.assign(size_t(_anim ? _anim->get_track_count() : 0), Binding());
}

void AnimationPlayer::_apply(double time) {
  if (!_anim) return;
  // With no root the method returns before any binding is marked resolved, so the tracks are still
  // looked up once a root exists.
  Node* root = get_node_or_null(root_node);
  if (!root) return;
  auto anim = _anim;  // A setter may stop this player; keep the clip alive meanwhile.
  for (int i = 0; i < anim->get_track_count() && i < int(_bindings.size()); ++i) {
    // A disabled track is not resolved either; its lookup happens the first time it is applied.
    if (!anim->track_is_enabled(i)) continue;
    Binding& b = _bindings[size_t(i)];
    if (!b.resolved) {
      // Resolved once per play: a missing target is reported once and then skipped.
      b.resolved = true;
      Node* node = root->get_node_or_null(anim->track_get_node_path(i));
      std::string sub = anim->track_get_subname(i);
      Animation::TrackType type = anim->track_get_type(i);
      if (!node) {
        log_error("AnimationPlayer %s: clip '%s' track '%s' targets a missing node.", get_name().c_str(),
                  _current.c_str(), anim->track_get_path(i).c_str());
        continue;
      }
      if (type == Animation::TYPE_VALUE) {
        const PropertyInfo* prop = ClassRegistry::find_property(node->get_class(), sub);
        if (!prop) {
          log_error("AnimationPlayer %s: clip '%s' track '%s': %s has no setting '%s'.", get_name().c_str(),
                    _current.c_str(), anim->track_get_path(i).c_str(), node->get_class(), sub.c_str());
          continue;
        }
        b.property = sub;
        // The registered type lets coerce_value turn scene-file data, such as a list of numbers,
        // into what the setting takes.
        b.property_type = prop->type.type;
      } else if (!sub.empty()) {
        auto* skel = dynamic_cast<Skeleton3D*>(node);
        // A node that is not a skeleton ends up as -1 too and gets the same error as an unknown
        // bone.
        int bone = skel ? skel->find_bone(sub) : -1;
        if (bone < 0) {
          log_error("AnimationPlayer %s: clip '%s' track '%s' targets a missing bone.", get_name().c_str(),
                    _current.c_str(), anim->track_get_path(i).c_str());
          continue;
        }
        b.skeleton = skel;
        b.bone = bone;
      } else {
        b.node3d = dynamic_cast<Node3D*>(node);
        if (!b.node3d) {
          log_error("AnimationPlayer %s: clip '%s' track '%s' needs a 3D node.", get_name().c_str(), _current.c_str(),
                    anim->track_get_path(i).c_str());
          continue;
        }
      }
      // Set last, so a track that failed above keeps a null object and is skipped without another
      // message. A target freed later also reads as null here, which keeps the raw skeleton and
      // node3d pointers from being used.
      b.object = node;
    }
    if (!b.object) continue;
    switch (anim->track_get_type(i)) {
      case Animation::TYPE_VALUE: {
        Variant v = Animation::coerce_value(anim->value_track_interpolate(i, time), b.property_type);
        b.object->set(b.property, v);
        break;
      }
      case Animation::TYPE_POSITION_3D: {
        Vector3 p = anim->position_track_interpolate(i, time);
        if (b.skeleton) b.skeleton->set_bone_pose_position(b.bone, p);
        else b.node3d->set_position(p);
        break;
      }
      case Animation::TYPE_ROTATION_3D: {
        Quaternion q = anim->rotation_track_interpolate(i, time);
        if (b.skeleton) {
          b.skeleton->set_bone_pose_rotation(b.bone, q);
        } else {
          // The basis holds rotation and scale together, so the current scale is read first and
          // put back around the new rotation.
          Vector3 s = b.node3d->get_scale();
          b.node3d->set_basis(basis_scaled(glm::mat3_cast(q), s));
        }
        break;
      }
      case Animation::TYPE_SCALE_3D: {
        Vector3 s = anim->scale_track_interpolate(i, time);
        if (b.skeleton) b.skeleton->set_bone_pose_scale(b.bone, s);
        else b.node3d->set_scale(s);
        break;
      }
    }
    // If a write stopped this player, its bindings are gone and the remaining tracks are left
    // alone.
    if (!_anim) break;
  }
}

void AnimationPlayer::_enter_tree() { get_tree()->extension<AnimationProcessor>().add_player(this); }

void AnimationPlayer::_exit_tree() {
  if (auto* proc = get_tree()->find_extension<AnimationProcessor>()) proc->remove_player(this);
}

// --- AnimationProcessor ------------------------------------------------------------------------

void AnimationProcessor::process(double delta) {
  // Copies: a finished handler may add or free players and attachments.
  auto players = _players;
  for (auto& ref : players) {
    AnimationPlayer* p = ref.get();
    // The copied list can still hold players that an earlier handler freed or took out of the
    // tree, hence both checks.
    if (p && p->is_inside_tree() && p->can_process()) p->advance(delta);
  }
  // Copied after the players ran, so attachments added by their handlers are updated in this same
  // step.
  auto attachments = _attachments;
  for (auto& ref : attachments)
    if (BoneAttachment3D* a = ref.get(); a && a->is_inside_tree()) a->update_now();
  std::erase_if(_players, [](const WeakRef<AnimationPlayer>& r) { return !r; });
  std::erase_if(_attachments, [](const WeakRef<BoneAttachment3D>& r) { return !r; });
}

// Duplicates are not checked: a player added twice would advance twice per step, so each add needs
// its matching remove.
void AnimationProcessor::add_player(AnimationPlayer* player) { _players.emplace_back(player); }

void AnimationProcessor::remove_player(AnimationPlayer* player) {
  std::erase_if(_players, [&](const WeakRef<AnimationPlayer>& r) { return !r || r.get() == player; });
}

void AnimationProcessor::add_attachment(BoneAttachment3D* attachment) { _attachments.emplace_back(attachment); }

void AnimationProcessor::remove_attachment(BoneAttachment3D* attachment) {
  std::erase_if(_attachments, [&](const WeakRef<BoneAttachment3D>& r) { return !r || r.get() == attachment; });
}

}  // namespace qv
