#pragma once
/// Animation clips and named libraries of them.
///
/// A clip is a list of tracks over [0, length]. A value track sets a registered setting of a
/// node by name ("Panel:modulate", "Ball:visible"); a 3D track sets the position, rotation or
/// scale of a Node3D ("Door") or of a skeleton bone ("Skeleton3D:mixamorig_Hips"). Track paths are
/// relative to the animation player's root node.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/class_registry.h"
#include "engine/core/math.h"
#include "engine/core/resource.h"
#include "engine/core/variant.h"

namespace qv {

/// A setting element of any kind (clip keys hold numbers, vectors, colours, text...): passed
/// through unchanged; its registered type is NIL, "any".
template <>
struct VariantCodec<Variant> {
  static PropertyType type() { return {Variant::Type::NIL}; }
  static bool decode(const Variant& v, Variant& out, std::string&) {
    out = v;
    return true;
  }
  static Variant encode(const Variant& v) { return v; }
};

/// One clip: tracks of keyed values over its length.
class Animation : public Resource {
  QV_CLASS(Animation, Resource)

 public:
  enum TrackType { TYPE_VALUE, TYPE_POSITION_3D, TYPE_ROTATION_3D, TYPE_SCALE_3D };
  enum InterpolationType { INTERPOLATION_NEAREST, INTERPOLATION_LINEAR };
  enum LoopMode { LOOP_NONE, LOOP_LINEAR, LOOP_PINGPONG };

  std::string resource_name;
  float length = 1.0f;
  LoopMode loop_mode = LOOP_NONE;

  // --- Tracks -----------------------------------------------------------------------------------
  /// Adds a track (at the end, or before `at`); returns its index.
  int add_track(TrackType type, const std::string& path, int at = -1);
  void remove_track(int track);
  int get_track_count() const { return int(_tracks.size()); }
  /// The first track of this type and path, or -1.
  int find_track(const std::string& path, TrackType type) const;
  TrackType track_get_type(int track) const;
  /// The whole path, "Node/Path:subname".
  const std::string& track_get_path(int track) const;
  void track_set_path(int track, const std::string& path);
  /// The node part of the path (before the first ':').
  NodePath track_get_node_path(int track) const;
  /// The setting (value tracks) or bone name (3D tracks); empty for a 3D track on a node.
  std::string track_get_subname(int track) const;
  /// A disabled track is skipped when the clip is applied.
  void track_set_enabled(int track, bool enabled);
  bool track_is_enabled(int track) const;
  void track_set_interpolation_type(int track, InterpolationType type);
  InterpolationType track_get_interpolation_type(int track) const;

  // --- Keys (kept sorted by time; a key at an existing time replaces it) ------------------------
  /// A key of a value track; returns its index.
  int track_insert_key(int track, double time, const Variant& value);
  int position_track_insert_key(int track, double time, const Vector3& position);
  int rotation_track_insert_key(int track, double time, const Quaternion& rotation);
  int scale_track_insert_key(int track, double time, const Vector3& scale);
  void track_remove_key(int track, int key);
  int track_get_key_count(int track) const;
  double track_get_key_time(int track, int key) const;
  /// A value track's key value (a 3D track's key as a Vector3; rotations as [x, y, z, w]).
  Variant track_get_key_value(int track, int key) const;

  // --- Sampling (before the first key: the first key; after the last: the last) -----------------
  /// Numbers, vectors, colours, rectangles, transforms and lists of numbers interpolate when
  /// the track is linear; everything else (bools, text, resources) steps at each key.
  Variant value_track_interpolate(int track, double time) const;
  Vector3 position_track_interpolate(int track, double time) const;
  Quaternion rotation_track_interpolate(int track, double time) const;
  Vector3 scale_track_interpolate(int track, double time) const;

  /// Blends two values (t from 0 to 1); kinds that do not interpolate give `a` below t = 1.
  static Variant interpolate_variant(const Variant& a, const Variant& b, float t);
  /// Converts a scene-file value (a list of numbers, an integer) to the setting type it is
  /// assigned to; other values come back unchanged.
  static Variant coerce_value(const Variant& value, Variant::Type type);

  // --- Data form ---------------------------------------------------------------------------------
  /// The tracks as scene-file data: a list of {"type", "path", "interpolation", "enabled",
  /// "keys": [{"time", "value"}]}; type is "value", "position_3d", "rotation_3d" or "scale_3d".
  Array get_tracks_data() const;
  /// Replaces the tracks from that data; false (with an error) when malformed.
  bool set_tracks_data(const Array& data);
  /// The registered setting's form of set_tracks_data (errors are logged).
  void set_tracks(const Array& data) { set_tracks_data(data); }

  std::shared_ptr<Resource> duplicate() const override;

 private:
  struct Track {
    TrackType type = TYPE_VALUE;
    std::string path;
    bool enabled = true;
    InterpolationType interpolation = INTERPOLATION_LINEAR;
    std::vector<double> times;
    std::vector<Variant> values;  ///< Value tracks.
    std::vector<Vector4> vectors; ///< 3D tracks: xyz, or a quaternion as xyzw.
  };

  bool _valid(int track) const { return track >= 0 && track < int(_tracks.size()); }
  int _insert_time(Track& t, double time, bool& replaced);
  /// The keys around `time` and the blend factor between them.
  bool _find_keys(const Track& t, double time, int& a, int& b, float& f) const;
  Vector4 _sample_vector(int track, double time, TrackType type, bool slerp) const;

  std::vector<Track> _tracks;
};

/// Named clips, shared between animation players.
class AnimationLibrary : public Resource {
  QV_CLASS(AnimationLibrary, Resource)

 public:
  /// Adds or replaces a clip; false (with an error) for an empty name, one holding '/' or ':',
  /// or a null clip.
  bool add_animation(const std::string& name, std::shared_ptr<Animation> animation);
  void remove_animation(const std::string& name) { _animations.erase(name); }
  bool has_animation(const std::string& name) const { return _animations.count(name) != 0; }
  std::shared_ptr<Animation> get_animation(const std::string& name) const;
  /// Clip names in sorted order.
  std::vector<std::string> get_animation_list() const;

  /// Scene-file form: name -> clip.
  Dictionary get_animations_data() const;
  void set_animations_data(const Dictionary& data);

 private:
  std::map<std::string, std::shared_ptr<Animation>> _animations;
};

}  // namespace qv
