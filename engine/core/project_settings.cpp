/*
 * Turns project JSON into a ProjectSettings: load_file reads the text, parse checks it section by
 * section, and apply_input_map copies the resulting actions into an InputMap. The checks share one
 * Reader, which keeps the first fault together with its line, so parse can ignore most return
 * values and test the stored error at the end. The caller gets either a fully read object or null
 * with an error. Absent sections and keys leave the defaults in place.
 */
#include "engine/core/project_settings.h"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/files.h"
#include "engine/core/json.h"

namespace qv {

namespace {

using Json = nlohmann::json;

/// Reads sections with one error naming the file and line of the first fault.
class Reader {
 public:
  Reader(const std::string& text, const std::string& path) : _text(text), _path(path) {}

  // Only the first fault is kept; later ones are often its consequences. The result is false in
  // every case, so a check can report and return in one statement.
  bool fail(const std::vector<std::string>& chain, const std::string& message) {
    if (error.empty()) error = _path + ":" + std::to_string(line_of(chain)) + ": " + message;
    return false;
  }

  // An absent key counts as success and leaves out untouched, which is how defaults survive;
  // number, integer and boolean follow the same rule.
  bool text(const Json& j, const char* key, std::string& out, const std::vector<std::string>& chain) {
    if (!j.contains(key)) return true;
    if (!j[key].is_string()) return fail(chain, std::string("\"") + key + "\" must be text");
    out = j[key].get<std::string>();
    return true;
  }
  bool number(const Json& j, const char* key, float& out, const std::vector<std::string>& chain) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number()) return fail(chain, std::string("\"") + key + "\" must be a number");
    // A value past float range would become infinity, which cannot be written back as JSON.
    double d = j[key].get<double>();
    // The negated comparison would refuse NaN as well. 1e39 fails here, as the largest float is
    // about 3.4e38.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max())))
      return fail(chain, std::string("\"") + key + "\" is out of range");
    out = float(d);
    return true;
  }
  bool integer(const Json& j, const char* key, int& out, const std::vector<std::string>& chain, int minimum,
               int maximum) {
    if (!j.contains(key)) return true;
    const Json& v = j[key];
    // Compared as doubles before any cast, so values past the int range are refused, never wrapped.
    double d = v.is_number() ? v.get<double>() : 0.0;
    // A float without a fraction counts as whole: 60.0 is read as 60, while 60.5 is refused. For a
    // value that is no number, d is 0 but whole stays false, so it is refused even where 0 lies in
    // range.
    bool whole = v.is_number_integer() || (v.is_number_float() && std::isfinite(d) && d == std::floor(d));
    if (!whole || d < minimum || d > maximum)
      return fail(chain, std::string("\"") + key + "\" must be a whole number from " + std::to_string(minimum) +
                             " to " + std::to_string(maximum));
    // The cast cannot overflow, because d already lies between two int limits.
    out = int(d);
    return true;
  }
  bool boolean(const Json& j, const char* key, bool& out, const std::vector<std::string>& chain) {
    if (!j.contains(key)) return true;
    if (!j[key].is_boolean()) return fail(chain, std::string("\"") + key + "\" must be true or false");
    out = j[key].get<bool>();
    return true;
  }

  /// Refuses keys outside `known` so that a misspelt key is an error, not a silent default.
  bool only(const Json& j, std::initializer_list<const char*> known, std::vector<std::string> chain) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (ok) continue;
      // The chain was passed by value, so the stray key can be appended here and the error points
      // at that key instead of its section.
      chain.push_back(it.key());
      if (error.empty()) error = _path + ":" + std::to_string(line_of(chain)) + ": unknown key '" + it.key() + "'";
      return false;
    }
    return true;
  }

  // Empty means no fault so far; parse relies on this to decide between success and null.
  std::string error;

 private:
  /// The line of a key, found by following the chain of keys that leads to it (the parsed value
  /// keeps no positions); line 1 when the chain is not found.
  int line_of(const std::vector<std::string>& chain) const {
    // Each key is searched for after the match of the one before. When a key is missing, the
    // search stops and the line of the last key found is used, so a chain that matches only
    // "physics" reports the line of "physics".
    size_t pos = 0;
    for (const std::string& key : chain) {
      size_t found = _text.find("\"" + key + "\"", pos);
      if (found == std::string::npos) break;
      // Stepping past the opening quote keeps the next search from matching the same spot, for
      // example when an action inside "input" is itself called "input".
      pos = found + 1;
    }
    return 1 + int(std::count(_text.begin(), _text.begin() + std::ptrdiff_t(std::min(pos, _text.size())), '\n'));
  }

  // References, not copies: the text and path given to the constructor must outlive the reader.
  const std::string& _text;
  const std::string& _path;
};

// Returns 0 for an unknown name, and read_binding treats 0 as failure, so no button in the table
// may have the value 0.
int mouse_button_from_name(const std::string& name) {
  static const std::pair<const char*, MouseButton> kButtons[] = {{"left", MouseButton::LEFT},
                                                                 {"right", MouseButton::RIGHT},
                                                                 {"middle", MouseButton::MIDDLE},
                                                                 {"wheel_up", MouseButton::WHEEL_UP},
                                                                 {"wheel_down", MouseButton::WHEEL_DOWN}};
  for (const auto& [n, b] : kButtons)
    if (name == n) return int(b);
  return 0;
}

/// Highest SDL game-controller button or axis number a binding may name.
constexpr int64_t kMaxJoyIndex = 255;

// Reads one event into out. The first key present, in the order key, mouse_button, joy_button,
// joy_axis, decides the kind; everything else in the object is checked afterwards. On false, out
// may already be filled and must not be used.
bool read_binding(Reader& r, const Json& e, const std::string& action, InputBinding& out) {
  const std::vector<std::string> chain = {"input", action, "events"};
  if (!e.is_object() || e.empty()) return r.fail(chain, "each event of '" + action + "' must be an object");
  auto whole = [](const Json& v) {
    // Unsigned values are compared as unsigned first, before a huge one could wrap in the
    // conversion to int64_t. 0 and 255 pass; 256, -1 and 3.0 do not.
    return v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(kMaxJoyIndex)) &&
           v.get<int64_t>() >= 0 && v.get<int64_t>() <= kMaxJoyIndex;
  };
  // Falls through to "joy_axis" even when no kind is present; that case returns in the last branch
  // below, before kind_key is used.
  const char* kind_key = e.contains("key")            ? "key"
                         : e.contains("mouse_button") ? "mouse_button"
                         : e.contains("joy_button")   ? "joy_button"
                                                      : "joy_axis";
  if (e.contains("key")) {
    if (!e["key"].is_string()) return r.fail(chain, "\"key\" must be a key name");
    std::string name = e["key"].get<std::string>();
    int code = ProjectSettings::keycode_from_name(name);
    // The chain ends in the key name, which is a value in the file. That works because line_of
    // searches for quoted text, and it leads to the line of the bad name.
    if (!code) return r.fail({"input", action, name}, "unknown key name '" + name + "' in '" + action + "'");
    out = {InputBinding::Kind::KEY, code, 1};
  } else if (e.contains("mouse_button")) {
    int code = e["mouse_button"].is_string() ? mouse_button_from_name(e["mouse_button"].get<std::string>()) : 0;
    if (!code) return r.fail({"input", action, "mouse_button"}, "\"mouse_button\" must be left, right, middle, wheel_up or wheel_down");
    out = {InputBinding::Kind::MOUSE_BUTTON, code, 1};
  } else if (e.contains("joy_button")) {
    if (!whole(e["joy_button"])) return r.fail({"input", action, "joy_button"}, "\"joy_button\" must be a button number");
    out = {InputBinding::Kind::JOY_BUTTON, int(e["joy_button"].get<int64_t>()), 1};
  } else if (e.contains("joy_axis")) {
    if (!whole(e["joy_axis"])) return r.fail({"input", action, "joy_axis"}, "\"joy_axis\" must be an axis number");
    // Without "sign" an axis binding uses the positive direction.
    int sign = 1;
    if (e.contains("sign")) {
      if (!e["sign"].is_number_integer() || (e["sign"] != 1 && e["sign"] != -1))
        return r.fail({"input", action, "sign"}, "\"sign\" must be 1 or -1");
      sign = e["sign"].get<int>();
    }
    out = {InputBinding::Kind::JOY_AXIS, int(e["joy_axis"].get<int64_t>()), sign};
  } else {
    return r.fail(chain, "an event of '" + action + "' needs \"key\", \"mouse_button\", \"joy_button\" or \"joy_axis\"");
  }
  for (auto it = e.begin(); it != e.end(); ++it) {
    // Refuses a second kind in the same event: with both "key" and "mouse_button" the key wins
    // above, and "mouse_button" is reported here. "sign" is accepted only beside an axis.
    bool allowed = it.key() == kind_key || (it.key() == "sign" && out.kind == InputBinding::Kind::JOY_AXIS);
    if (!allowed) return r.fail({"input", action, it.key()}, "unexpected \"" + it.key() + "\" in an event of '" + action + "'");
  }
  return true;
}

}  // namespace

// Ignores case, so "Space" and "SPACE" give the same code. Returns 0 for an unknown name, which
// read_binding reports as an error.
int ProjectSettings::keycode_from_name(const std::string& name) {
  std::string n;
  // The cast matters for bytes above 127: tolower is undefined for negative values other than EOF,
  // and char may be signed.
  for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
  // SDL keycodes for letters and digits equal their lower-case ASCII characters, so "A" simply
  // becomes 'a' and needs no table entry.
  if (n.size() == 1 && ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= '0' && n[0] <= '9'))) return n[0];
  // "shift", "ctrl" and "alt" stand for the left-hand keys only.
  static const std::pair<const char*, int> kNames[] = {
      {"space", SDLK_SPACE}, {"escape", SDLK_ESCAPE}, {"enter", SDLK_RETURN}, {"tab", SDLK_TAB},
      {"shift", SDLK_LSHIFT}, {"ctrl", SDLK_LCTRL},   {"alt", SDLK_LALT},     {"left", SDLK_LEFT},
      {"right", SDLK_RIGHT},  {"up", SDLK_UP},         {"down", SDLK_DOWN},    {"f1", SDLK_F1},
      {"f2", SDLK_F2},        {"f3", SDLK_F3},         {"f4", SDLK_F4},        {"f5", SDLK_F5},
      {"f6", SDLK_F6},        {"f7", SDLK_F7},         {"f8", SDLK_F8},        {"f9", SDLK_F9},
      {"f10", SDLK_F10},      {"f11", SDLK_F11},       {"f12", SDLK_F12},
  };
  for (const auto& [key, code] : kNames)
    if (n == key) return code;
  return 0;
}

// Returns null and sets error on any fault. After many faults reading goes on, which is harmless
// because the Reader keeps the first and the object is dropped at the end.
std::shared_ptr<ProjectSettings> ProjectSettings::parse(const std::string& text, const std::string& path,
                                                        std::string& error) {
  JsonParseResult parsed = parse_json(text);
  if (!parsed.ok) {
    error = path + ":" + std::to_string(parsed.error_line) + ": " + parsed.error_message;
    return nullptr;
  }
  const Json& j = parsed.value;
  Reader r(text, path);
  if (!j.is_object()) {
    r.fail({}, "the project must be a JSON object");
    error = r.error;
    return nullptr;
  }
  auto out = std::make_shared<ProjectSettings>();
  // Keeps the whole document, including top-level sections that are not read below; unknown keys
  // are refused inside sections but not at the top level.
  out->raw = j;
  // Returns null both for an absent section and for one of the wrong type. Only the second records
  // a fault, so the final check can tell them apart.
  auto section = [&](const char* name, bool list) -> const Json* {
    if (!j.contains(name)) return nullptr;
    const Json& s = j[name];
    if (list ? !s.is_array() : !s.is_object()) {
      r.fail({name}, std::string("\"") + name + "\" must be " + (list ? "a list" : "an object"));
      return nullptr;
    }
    return &s;
  };

  if (const Json* app = section("application", false)) {
    r.only(*app, {"name", "main_scene"}, {"application"});
    r.text(*app, "name", out->application_name, {"application", "name"});
    r.text(*app, "main_scene", out->main_scene, {"application", "main_scene"});
  }
  if (const Json* services = section("services", true)) {
    for (const Json& s : *services) {
      GlobalServiceEntry e;
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty()) {
        r.fail({"services"}, "each service needs a \"name\"");
        break;
      }
      e.name = s["name"].get<std::string>();
      r.only(s, {"name", "type", "scene"}, {"services", e.name});
      r.text(s, "type", e.type, {"services", e.name, "type"});
      r.text(s, "scene", e.scene, {"services", e.name, "scene"});
      // Equal emptiness means both were given or neither was. An empty string counts as not given,
      // so "type": "" with a scene passes.
      if (e.type.empty() == e.scene.empty()) {
        r.fail({"services", e.name}, "service '" + e.name + "' needs exactly one of \"type\" and \"scene\"");
        break;
      }
      out->services.push_back(std::move(e));
    }
  }
  if (const Json* input = section("input", false)) {
    // nlohmann::json iterates an object in key order, so actions are stored alphabetically, not in
    // file order. The loop ends at the first recorded fault.
    for (auto it = input->begin(); it != input->end() && r.error.empty(); ++it) {
      InputActionEntry a;
      a.name = it.key();
      if (!it->is_object()) {
        r.fail({"input", a.name}, "action '" + a.name + "' must be an object");
        break;
      }
      r.only(*it, {"deadzone", "events"}, {"input", a.name});
      r.number(*it, "deadzone", a.deadzone, {"input", a.name, "deadzone"});
      if (it->contains("events")) {
        const Json& events = (*it)["events"];
        if (!events.is_array()) {
          r.fail({"input", a.name, "events"}, "\"events\" of '" + a.name + "' must be a list");
          break;
        }
        for (const Json& e : events) {
          InputBinding b;
          // Leaves only the inner loop. The incomplete action is still added below, but the
          // recorded fault stops the outer loop and discards the whole object.
          if (!read_binding(r, e, a.name, b)) break;
          a.bindings.push_back(b);
        }
      }
      out->input_actions.push_back(std::move(a));
    }
  }
  if (const Json* buses = section("audio_buses", true)) {
    for (const Json& b : *buses) {
      AudioBusEntry e;
      if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
        r.fail({"audio_buses"}, "each audio bus needs a \"name\"");
        break;
      }
      e.name = b["name"].get<std::string>();
      r.only(b, {"name", "volume_db", "mute", "send"}, {"audio_buses", e.name});
      if (e.name == "Master") e.send.clear();  // the master bus sends nowhere
      r.number(b, "volume_db", e.volume_db, {"audio_buses", e.name, "volume_db"});
      r.boolean(b, "mute", e.mute, {"audio_buses", e.name, "mute"});
      r.text(b, "send", e.send, {"audio_buses", e.name, "send"});
      out->audio_buses.push_back(std::move(e));
    }
  }
  if (const Json* physics = section("physics", false)) {
    r.only(*physics, {"ticks_per_second", "gravity", "default_linear_damp", "default_angular_damp"}, {"physics"});
    r.integer(*physics, "ticks_per_second", out->physics_ticks_per_second, {"physics", "ticks_per_second"}, 1,
              kMaxTicksPerSecond);
    r.number(*physics, "gravity", out->gravity, {"physics", "gravity"});
    // Pairs each key with a pointer to its field, so both damping values go through the same
    // checks and are written straight into out.
    for (auto [key, value] : {std::pair{"default_linear_damp", &out->default_linear_damp},
                              std::pair{"default_angular_damp", &out->default_angular_damp}}) {
      r.number(*physics, key, *value, {"physics", key});
      // Runs after the value is stored: -0.5 lands in the field first, and the fault then makes
      // parse drop the object. 0 is accepted.
      if (*value < 0.0f) r.fail({"physics", key}, std::string("\"") + key + "\" must be a number of at least 0");
    }
  }
  if (const Json* display = section("display", false)) {
    r.only(*display, {"width", "height"}, {"display"});
    r.integer(*display, "width", out->window_size.x, {"display", "width"}, 1, kMaxWindowSide);
    r.integer(*display, "height", out->window_size.y, {"display", "height"}, 1, kMaxWindowSide);
  }
  // The one place where collected faults turn into failure, so a partly filled object never leaves
  // this function.
  if (!r.error.empty()) {
    error = r.error;
    return nullptr;
  }
  return out;
}

// The error comes from the file read or from parse, whichever fails first; path also prefixes the
// messages made by parse.
std::shared_ptr<ProjectSettings> ProjectSettings::load_file(const std::string& path, std::string& error) {
  std::optional<std::string> text = read_text_file(path, &error, kMaxFileBytes);
  if (!text) return nullptr;
  return parse(*text, path, error);
}

// Adds to the given map without clearing it first. An action with no events is still added, with
// its deadzone.
void ProjectSettings::apply_input_map(InputMap& map) const {
  for (const InputActionEntry& a : input_actions) {
    map.add_action(a.name, a.deadzone);
    for (const InputBinding& b : a.bindings) map.action_add_binding(a.name, b);
  }
}

}  // namespace qv
