/*
 * Stores keyframe tracks, samples them at a given time, and converts them to and from plain arrays
 * and dictionaries. A track keeps its key times sorted, with a second list of equal length beside
 * them: variants for value tracks, four-component vectors for position, rotation and scale.
 * Insertion and removal change both lists together, and sampling relies on that when it uses one
 * index for both. Sampling finds the two keys around a time and blends them; it does not read the
 * length or loop mode, so wrapping the time is up to the caller. The library at the end maps names
 * to shared animations.
 */
#include "engine/render/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"

namespace qv {

namespace {

// These names are written by get_tracks_data and matched by set_tracks_data, so changing one makes
// data saved with the old name fail to load.
const char* type_key(Animation::TrackType t) {
  switch (t) {
    case Animation::TYPE_VALUE: return "value";
    case Animation::TYPE_POSITION_3D: return "position_3d";
    case Animation::TYPE_ROTATION_3D: return "rotation_3d";
    case Animation::TYPE_SCALE_3D: return "scale_3d";
  }
  return "value";
}

// Use `out` only when this returns true: a non-number midway leaves it partly filled. An empty
// array succeeds with no numbers, so callers check the count themselves.
bool numbers_of(const Variant& v, std::vector<float>& out) {
  if (v.type() != Variant::Type::ARRAY) return false;
  out.clear();
  for (const Variant& e : v.as_array()) {
    if (!e.is_number()) return false;
    out.push_back(float(e.as_float()));
  }
  return true;
}

// Packs a key's value into the four floats a track stores. Lists must hold four numbers in x, y,
// z, w order for a rotation and three for a position or scale; the unused fourth float is 0. With
// `ok` false the returned vector means nothing.
Vector4 vector_from_variant(const Variant& v, Animation::TrackType type, bool& ok) {
  ok = true;
  if (v.type() == Variant::Type::VECTOR3) {
    Vector3 p = v.as_vector3();
    return {p.x, p.y, p.z, 0.0f};
  }
  std::vector<float> n;
  if (numbers_of(v, n)) {
    if (type == Animation::TYPE_ROTATION_3D && n.size() == 4) return {n[0], n[1], n[2], n[3]};
    if (type != Animation::TYPE_ROTATION_3D && n.size() == 3) return {n[0], n[1], n[2], 0.0f};
  }
  ok = false;
  return {};
}

}  // namespace

QV_REGISTER_CLASS(Animation) {
  c.property("resource_name", &Animation::resource_name);
  c.property("length", &Animation::length);
  c.enum_property("loop_mode", &Animation::loop_mode,
                  {{"LOOP_NONE", Animation::LOOP_NONE}, {"LOOP_LINEAR", Animation::LOOP_LINEAR},
                   {"LOOP_PINGPONG", Animation::LOOP_PINGPONG}});
  c.property("tracks", &Animation::set_tracks, &Animation::get_tracks_data);
}

QV_REGISTER_CLASS(AnimationLibrary) {
  c.property("animations", &AnimationLibrary::set_animations_data, &AnimationLibrary::get_animations_data);
}

// --- Tracks ------------------------------------------------------------------------------------

int Animation::add_track(TrackType type, const std::string& path, int at) {
  Track t;
  t.type = type;
  t.path = path;
  // An index outside the list, such as -1, appends. Inserting in the middle moves later tracks up
  // by one: with three tracks, adding at 1 turns the old 1 and 2 into 2 and 3, so indices held
  // elsewhere go stale.
  if (at < 0 || at > int(_tracks.size())) at = int(_tracks.size());
  _tracks.insert(_tracks.begin() + at, std::move(t));
  return at;
}

void Animation::remove_track(int track) {
  // Later tracks move down by one, so remove from the highest index first when removing several.
  if (_valid(track)) _tracks.erase(_tracks.begin() + track);
}

int Animation::find_track(const std::string& path, TrackType type) const {
  for (size_t i = 0; i < _tracks.size(); ++i)
    if (_tracks[i].type == type && _tracks[i].path == path) return int(i);
  return -1;
}

Animation::TrackType Animation::track_get_type(int track) const {
  return _valid(track) ? _tracks[size_t(track)].type : TYPE_VALUE;
}

const std::string& Animation::track_get_path(int track) const {
  // The result is a reference, so an invalid index needs a string that outlives the call.
  static const std::string empty;
  return _valid(track) ? _tracks[size_t(track)].path : empty;
}

void Animation::track_set_path(int track, const std::string& path) {
  if (_valid(track)) _tracks[size_t(track)].path = path;
}

NodePath Animation::track_get_node_path(int track) const {
  const std::string& p = track_get_path(track);
  // The node part ends at the first colon: "Arm/Hand:visible" gives "Arm/Hand". Without a colon
  // find returns npos, and substr then takes the whole path.
  return NodePath(p.substr(0, p.find(':')));
}

std::string Animation::track_get_subname(int track) const {
  const std::string& p = track_get_path(track);
  size_t colon = p.find(':');
  // Everything after the first colon is kept, further colons included: "Mesh:material:color" gives
  // "material:color".
  return colon == std::string::npos ? std::string() : p.substr(colon + 1);
}

void Animation::track_set_enabled(int track, bool enabled) {
  if (_valid(track)) _tracks[size_t(track)].enabled = enabled;
}

bool Animation::track_is_enabled(int track) const { return _valid(track) && _tracks[size_t(track)].enabled; }

void Animation::track_set_interpolation_type(int track, InterpolationType type) {
  if (_valid(track)) _tracks[size_t(track)].interpolation = type;
}

Animation::InterpolationType Animation::track_get_interpolation_type(int track) const {
  return _valid(track) ? _tracks[size_t(track)].interpolation : INTERPOLATION_LINEAR;
}

// --- Keys --------------------------------------------------------------------------------------

int Animation::_insert_time(Track& t, double time, bool& replaced) {
  // Finds the first key at or after `time`. With keys at 0, 1 and 2, inserting 1.5 gives index 2
  // and a new entry, while inserting 1 gives index 1 with `replaced` set and the times untouched.
  // The caller must then insert or overwrite at that index in the value list, or the two lists
  // fall out of step.
  auto it = std::lower_bound(t.times.begin(), t.times.end(), time);
  int index = int(it - t.times.begin());
  replaced = it != t.times.end() && std::abs(*it - time) < 1e-9;
  if (!replaced) t.times.insert(it, time);
  return index;
}

int Animation::track_insert_key(int track, double time, const Variant& value) {
  if (!_valid(track)) return -1;
  Track& t = _tracks[size_t(track)];
  if (t.type != TYPE_VALUE) {
    // The value is converted before _insert_time runs, because a rejected value after it would
    // leave a time with no vector beside it.
    bool ok = false;
    Vector4 v = vector_from_variant(value, t.type, ok);
    if (!ok) {
      log_error("Animation track %s: a %s key needs a %s.", t.path.c_str(), type_key(t.type),
                t.type == TYPE_ROTATION_3D ? "quaternion [x, y, z, w]" : "3D vector");
      return -1;
    }
    bool replaced = false;
    int i = _insert_time(t, time, replaced);
    if (replaced) t.vectors[size_t(i)] = v;
    else t.vectors.insert(t.vectors.begin() + i, v);
    return i;
  }
  // Value tracks take a variant of any type, so nothing can be refused here. As above, a new key
  // moves the indices of later keys up by one.
  bool replaced = false;
  int i = _insert_time(t, time, replaced);
  if (replaced) t.values[size_t(i)] = value;
  else t.values.insert(t.values.begin() + i, value);
  return i;
}

int Animation::position_track_insert_key(int track, double time, const Vector3& p) {
  return track_insert_key(track, time, Variant(p));
}

// The list is in x, y, z, w order, as vector_from_variant expects, although the Quaternion
// constructor used in this code takes w first.
int Animation::rotation_track_insert_key(int track, double time, const Quaternion& q) {
  return track_insert_key(track, time, Variant(Array{double(q.x), double(q.y), double(q.z), double(q.w)}));
}

int Animation::scale_track_insert_key(int track, double time, const Vector3& s) {
  return track_insert_key(track, time, Variant(s));
}

void Animation::track_remove_key(int track, int key) {
  if (!_valid(track)) return;
  Track& t = _tracks[size_t(track)];
  if (key < 0 || key >= int(t.times.size())) return;
  t.times.erase(t.times.begin() + key);
  // The time is already gone, so the entry at the same index must leave whichever list this track
  // type uses.
  if (t.type == TYPE_VALUE) t.values.erase(t.values.begin() + key);
  else t.vectors.erase(t.vectors.begin() + key);
}

int Animation::track_get_key_count(int track) const { return _valid(track) ? int(_tracks[size_t(track)].times.size()) : 0; }

double Animation::track_get_key_time(int track, int key) const {
  // An invalid track has a key count of 0, so this one test also guards the track index.
  if (key < 0 || key >= track_get_key_count(track)) return 0.0;
  return _tracks[size_t(track)].times[size_t(key)];
}

Variant Animation::track_get_key_value(int track, int key) const {
  if (key < 0 || key >= track_get_key_count(track)) return {};
  const Track& t = _tracks[size_t(track)];
  if (t.type == TYPE_VALUE) return t.values[size_t(key)];
  Vector4 v = t.vectors[size_t(key)];
  // Rotations come back as a four-number list and the other vector tracks as Vector3, both forms
  // track_insert_key accepts, so a value read here can be inserted again.
  if (t.type == TYPE_ROTATION_3D) return Array{double(v.x), double(v.y), double(v.z), double(v.w)};
  return Vector3(v.x, v.y, v.z);
}

// --- Sampling ----------------------------------------------------------------------------------

bool Animation::_find_keys(const Track& t, double time, int& a, int& b, float& f) const {
  int n = int(t.times.size());
  if (n == 0) return false;
  // Finds the first key after `time`. With keys at 0, 1 and 3, time 2 gives a = 1, b = 2 and f =
  // (2 - 1) / (3 - 1) = 0.5. A time exactly on a key picks that key as a with f = 0.
  auto it = std::upper_bound(t.times.begin(), t.times.end(), time);
  int next = int(it - t.times.begin());
  // Before the first key and after the last one, both indices name that end key, so the value
  // holds there rather than being extrapolated.
  if (next == 0) {
    a = b = 0;
    f = 0.0f;
  } else if (next == n) {
    a = b = n - 1;
    f = 0.0f;
  } else {
    a = next - 1;
    b = next;
    double span = t.times[size_t(b)] - t.times[size_t(a)];
    f = span > 0.0 ? float((time - t.times[size_t(a)]) / span) : 0.0f;
    // A weight of 0 holds the earlier key until the next one is reached: with keys at 1 and 3,
    // time 2.9 still gives the key at 1.
    if (t.interpolation == INTERPOLATION_NEAREST) f = 0.0f;
  }
  return true;
}

Variant Animation::value_track_interpolate(int track, double time) const {
  if (!_valid(track)) return {};
  const Track& t = _tracks[size_t(track)];
  if (t.type != TYPE_VALUE) return {};
  int a = 0, b = 0;
  float f = 0.0f;
  if (!_find_keys(t, time, a, b, f)) return {};
  // Returns the stored key unchanged for exact hits, times beyond either end and nearest tracks,
  // whatever type it has.
  if (f <= 0.0f) return t.values[size_t(a)];
  return interpolate_variant(t.values[size_t(a)], t.values[size_t(b)], f);
}

Vector4 Animation::_sample_vector(int track, double time, TrackType type, bool slerp) const {
  // A missing track, a wrong type or an empty track gives the neutral value: no rotation, scale 1,
  // or position 0.
  Vector4 fallback = type == TYPE_ROTATION_3D ? Vector4(0, 0, 0, 1) : (type == TYPE_SCALE_3D ? Vector4(1, 1, 1, 0) : Vector4(0.0f));
  if (!_valid(track)) return fallback;
  const Track& t = _tracks[size_t(track)];
  // This check also protects the reads below, since a value track keeps its keys in `values` and
  // has nothing in `vectors`.
  if (t.type != type) return fallback;
  int a = 0, b = 0;
  float f = 0.0f;
  if (!_find_keys(t, time, a, b, f)) return fallback;
  Vector4 va = t.vectors[size_t(a)], vb = t.vectors[size_t(b)];
  if (f <= 0.0f) return va;
  if (!slerp) return glm::mix(va, vb, f);
  // The stored order is x, y, z, w but the constructor takes w first. Keys are stored as given, so
  // they are normalised before slerp, which expects unit quaternions.
  Quaternion qa(va.w, va.x, va.y, va.z), qb(vb.w, vb.x, vb.y, vb.z);
  Quaternion q = glm::slerp(glm::normalize(qa), glm::normalize(qb), f);
  return {q.x, q.y, q.z, q.w};
}

Vector3 Animation::position_track_interpolate(int track, double time) const {
  return Vector3(_sample_vector(track, time, TYPE_POSITION_3D, false));
}

Quaternion Animation::rotation_track_interpolate(int track, double time) const {
  Vector4 v = _sample_vector(track, time, TYPE_ROTATION_3D, true);
  // Normalised again because a sample that lands on a key returns the stored numbers as they are,
  // of whatever length.
  return glm::normalize(Quaternion(v.w, v.x, v.y, v.z));
}

Vector3 Animation::scale_track_interpolate(int track, double time) const {
  return Vector3(_sample_vector(track, time, TYPE_SCALE_3D, false));
}

Variant Animation::interpolate_variant(const Variant& a, const Variant& b, float t) {
  // Tested before the types are compared, so the end value is reached even when the two cannot be
  // blended.
  if (t >= 1.0f) return b;
  if (a.is_number() && b.is_number()) {
    double v = a.as_float() + (b.as_float() - a.as_float()) * t;
    // Two integers stay an integer, rounded to the nearest: from 1 to 2, t = 0.4 gives 1 and t =
    // 0.5 gives 2. If either is a float the result is a float.
    if (a.type() == Variant::Type::INT && b.type() == Variant::Type::INT) return int64_t(std::llround(v));
    return v;
  }
  // Values of different types have no blend, so the first holds until t reaches 1; the default
  // case below does the same for types such as strings.
  if (a.type() != b.type()) return a;
  switch (a.type()) {
    case Variant::Type::VECTOR2: return glm::mix(a.as_vector2(), b.as_vector2(), t);
    case Variant::Type::VECTOR3: return glm::mix(a.as_vector3(), b.as_vector3(), t);
    case Variant::Type::COLOR: return a.as_color().lerp(b.as_color(), t);
    case Variant::Type::RECT2: {
      Rect2 ra = a.as_rect2(), rb = b.as_rect2();
      return Rect2(glm::mix(ra.position, rb.position, t), glm::mix(ra.size, rb.size, t));
    }
    case Variant::Type::TRANSFORM3D: return a.as_transform().interpolate_with(b.as_transform(), t);
    case Variant::Type::ARRAY: {
      std::vector<float> na, nb;
      // Lists blend number by number, which needs equal lengths and numbers throughout; otherwise
      // the first list holds.
      if (!numbers_of(a, na) || !numbers_of(b, nb) || na.size() != nb.size()) return a;
      Array out;
      for (size_t i = 0; i < na.size(); ++i) out.push_back(double(na[i] + (nb[i] - na[i]) * t));
      return out;
    }
    default: return a;
  }
}

// Turns loosely typed data into the wanted type, such as a list of three numbers into a Vector3.
// When no conversion fits, the value comes back unchanged, so a caller that depends on the type
// must check it.
Variant Animation::coerce_value(const Variant& value, Variant::Type type) {
  if (value.type() == type) return value;
  if (type == Variant::Type::FLOAT && value.is_number()) return value.as_float();
  // Rounds to the nearest integer with halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  if (type == Variant::Type::INT && value.type() == Variant::Type::FLOAT) return int64_t(std::llround(value.as_float()));
  std::vector<float> n;
  if (!numbers_of(value, n)) return value;
  if (type == Variant::Type::VECTOR2 && n.size() == 2) return Vector2(n[0], n[1]);
  if (type == Variant::Type::VECTOR3 && n.size() == 3) return Vector3(n[0], n[1], n[2]);
  // Three numbers make an opaque colour: [1, 0.5, 0] gets alpha 1.
  if (type == Variant::Type::COLOR && (n.size() == 3 || n.size() == 4))
    return Color(n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f);
  if (type == Variant::Type::RECT2 && n.size() == 4) return Rect2(n[0], n[1], n[2], n[3]);
  return value;
}

// --- Data form ---------------------------------------------------------------------------------

Array Animation::get_tracks_data() const {
  // Builds the form set_tracks_data reads, with keys in time order, so a new track setting has to
  // be added to both methods to survive a save and load.
  Array out;
  for (int i = 0; i < get_track_count(); ++i) {
    const Track& t = _tracks[size_t(i)];
    Array keys;
    for (int k = 0; k < track_get_key_count(i); ++k)
      keys.push_back(Dictionary{{"time", t.times[size_t(k)]}, {"value", track_get_key_value(i, k)}});
    out.push_back(Dictionary{{"type", type_key(t.type)},
                             {"path", t.path},
                             {"interpolation", t.interpolation == INTERPOLATION_LINEAR ? "linear" : "nearest"},
                             {"enabled", t.enabled},
                             {"keys", keys}});
  }
  return out;
}

bool Animation::set_tracks_data(const Array& data) {
  // The load is all or nothing: the old tracks are set aside and any malformed entry brings them
  // back. The clear afterwards matters because a moved-from vector has no guaranteed content.
  std::vector<Track> saved = std::move(_tracks);
  _tracks.clear();
  // Moves the saved tracks back, so it can work just once per call; each use returns from the
  // method straight away.
  auto fail = [&](const std::string& why) {
    log_error("Animation %s: malformed tracks: %s.", resource_name.c_str(), why.c_str());
    _tracks = std::move(saved);
    return false;
  };
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i].type() != Variant::Type::DICTIONARY) return fail("track " + std::to_string(i) + " is not an object");
    const Dictionary& d = data[i].as_dictionary();
    // A missing entry reads as nil, which lets the optional ones below fall back: no type means a
    // value track, and no interpolation keeps the new track's setting.
    auto get = [&](const char* key) { auto it = d.find(key); return it == d.end() ? Variant() : it->second; };
    std::string type_name = get("type").is_nil() ? "value" : get("type").as_string();
    TrackType type = TYPE_VALUE;
    bool known = false;
    for (TrackType t : {TYPE_VALUE, TYPE_POSITION_3D, TYPE_ROTATION_3D, TYPE_SCALE_3D})
      if (type_name == type_key(t)) type = t, known = true;
    if (!known) return fail("track " + std::to_string(i) + " has unknown type '" + type_name + "'");
    if (get("path").type() != Variant::Type::STRING) return fail("track " + std::to_string(i) + " has no path");
    // The track is added before its keys are checked because keys are inserted by track index. If
    // a later check fails, it is dropped with the rest.
    int track = add_track(type, get("path").as_string());
    Variant interp = get("interpolation");
    if (!interp.is_nil()) {
      if (interp.as_string() == "nearest") track_set_interpolation_type(track, INTERPOLATION_NEAREST);
      else if (interp.as_string() != "linear") return fail("track " + std::to_string(i) + " has unknown interpolation");
    }
    if (get("enabled").type() == Variant::Type::BOOL) track_set_enabled(track, get("enabled").as_bool());
    Variant keys = get("keys");
    if (keys.type() != Variant::Type::ARRAY) return fail("track " + std::to_string(i) + " has no keys list");
    for (const Variant& key : keys.as_array()) {
      if (key.type() != Variant::Type::DICTIONARY) return fail("a key of track " + std::to_string(i) + " is not an object");
      const Dictionary& kd = key.as_dictionary();
      auto time = kd.find("time");
      auto value = kd.find("value");
      if (time == kd.end() || !time->second.is_number() || value == kd.end())
        return fail("a key of track " + std::to_string(i) + " needs a time and a value");
      bool ok = true;
      // Checked here because track_insert_key would merely log a bad value and return -1, leaving
      // the load to go on without that key.
      if (type != TYPE_VALUE) vector_from_variant(value->second, type, ok);
      if (!ok) return fail("a key of track " + std::to_string(i) + " has the wrong kind of value");
      // Keys may come in any order, since insertion sorts them. Two keys with the same time leave
      // one, holding the later value.
      track_insert_key(track, time->second.as_float(), value->second);
    }
  }
  return true;
}

std::shared_ptr<Resource> Animation::duplicate() const {
  auto copy = std::make_shared<Animation>();
  copy->resource_name = resource_name;
  copy->length = length;
  copy->loop_mode = loop_mode;
  // Copies the track list itself, so adding or removing keys in the duplicate leaves this
  // animation alone. Fields are copied one by one; a new one must be added here or duplicates lose
  // it.
  copy->_tracks = _tracks;
  return copy;
}

// --- AnimationLibrary --------------------------------------------------------------------------

bool AnimationLibrary::add_animation(const std::string& name, std::shared_ptr<Animation> animation) {
  if (name.empty() || name.find_first_of("/:") != std::string::npos || !animation) {
    // If both the name and the pointer are unusable, the message names the null pointer.
    log_error("AnimationLibrary cannot add animation '%s': %s.", name.c_str(),
              animation ? "the name must be non-empty and hold no '/' or ':'" : "the animation is null");
    return false;
  }
  // An existing animation of the same name is replaced. The pointer is shared, so later edits to
  // the animation show through the library too.
  _animations[name] = std::move(animation);
  return true;
}

std::shared_ptr<Animation> AnimationLibrary::get_animation(const std::string& name) const {
  auto it = _animations.find(name);
  return it == _animations.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationLibrary::get_animation_list() const {
  std::vector<std::string> names;
  for (const auto& [name, anim] : _animations) names.push_back(name);
  return names;
}

Dictionary AnimationLibrary::get_animations_data() const {
  Dictionary out;
  // Stored as the Resource base, which set_animations_data casts back to Animation.
  for (const auto& [name, anim] : _animations) out[name] = std::static_pointer_cast<Resource>(anim);
  return out;
}

void AnimationLibrary::set_animations_data(const Dictionary& data) {
  // The old entries go first and are not restored. Unlike set_tracks_data, a bad entry is logged
  // and skipped while the others still load.
  _animations.clear();
  for (const auto& [name, value] : data) {
    auto anim = std::dynamic_pointer_cast<Animation>(value.as_resource());
    if (!anim) {
      log_error("AnimationLibrary: '%s' is not an animation.", name.c_str());
      continue;
    }
    // Goes through add_animation so that names from data meet the same rules; a refused name is
    // logged there and left out.
    add_animation(name, anim);
  }
}

}  // namespace qv
