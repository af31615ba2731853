/*
 * Converts between JSON and Variants, with the expected PropertyType deciding which JSON forms are
 * accepted on reading. variant_from_json picks a branch by that type and calls itself for list
 * items, while resource_from_json creates an object through ClassRegistry and sends each setting
 * back through variant_from_json, so resources can nest. Values with no declared type go through
 * untyped_from_json. Failures return false or null with a message, and callers put the item, entry
 * or setting name in front of it. variant_to_json goes the other way, driven only by the type the
 * value holds.
 */
#include "engine/core/variant_json.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/resource.h"

namespace qv {

namespace {

using Json = nlohmann::json;

// Supplies the "got ..." half of the messages from fail(). A list gives its length, so a vector of
// the wrong size reads "got a list of 2".
std::string json_kind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a real number";
    case Json::value_t::string: return "text";
    case Json::value_t::array: return "a list of " + std::to_string(j.size());
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// The result is false in every case, so a caller can set the message and return in one statement.
bool fail(std::string& error, const std::string& expected, const Json& j) {
  error = "expected " + expected + ", got " + json_kind(j);
  return false;
}

// Reads a list whose length is count_a or count_b; out needs room for the larger. On failure out
// may already hold the leading items, so callers must not use it.
bool numbers(const Json& j, size_t count_a, size_t count_b, float* out) {
  if (!j.is_array() || (j.size() != count_a && j.size() != count_b)) return false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    double d = j[i].get<double>();
    // Written as a negated <= so that NaN is refused as well. 1e39 is a valid double but exceeds
    // the float maximum of about 3.4e38.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max()))) return false;  // would be infinite
    out[i] = float(d);
  }
  return true;
}

bool hex_color(const std::string& s, Color& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // Alpha starts at 1 and stays so for the seven-character form: "#ff8000" gives 1, 128/255 (about
  // 0.5), 0 and alpha 1.
  float c[4] = {1, 1, 1, 1};
  // i counts digit pairs, with pair i at characters 1+2i and 2+2i: three rounds for length 7, four
  // for length 9.
  for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    char buf[3] = {s[1 + i * 2], s[2 + i * 2], 0};
    char* end = nullptr;
    long v = std::strtol(buf, &end, 16);
    if (end != buf + 2) return false;
    c[i] = float(v) / 255.0f;
  }
  out = Color(c[0], c[1], c[2], c[3]);
  return true;
}

// Fills out only on success. Keys may be left out and then keep their defaults.
bool transform_from_json(const Json& j, Transform3D& out, std::string& error) {
  const char* expected = "a transform {\"origin\", \"basis\"} or {\"position\", \"rotation_degrees\", \"scale\"}";
  if (!j.is_object()) return fail(error, expected, j);
  // One matrix key selects the matrix form for the whole object. Forms cannot be mixed: with
  // "origin" present, "scale" is reported as an unknown key.
  bool matrix = j.contains("origin") || j.contains("basis");
  Transform3D t;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    float v[3];
    if (matrix && key == "origin") {
      if (!numbers(*it, 3, 3, v)) return fail(error, "\"origin\" as [x, y, z]", *it);
      t.origin = {v[0], v[1], v[2]};
    } else if (matrix && key == "basis") {
      if (!it->is_array() || it->size() != 3) return fail(error, "\"basis\" as three axes [[..], [..], [..]]", *it);
      for (int c = 0; c < 3; ++c) {
        if (!numbers((*it)[size_t(c)], 3, 3, v)) return fail(error, "each basis axis as [x, y, z]", (*it)[size_t(c)]);
        t.basis[c] = {v[0], v[1], v[2]};
      }
    } else if (!matrix && (key == "position" || key == "rotation_degrees" || key == "scale")) {
      // Only checks the value here. The three parts have to be combined in a fixed way whatever
      // the key order, so they are read again after the loop.
      if (!numbers(*it, 3, 3, v)) return fail(error, "\"" + key + "\" as [x, y, z]", *it);
    } else {
      error = "unknown transform key '" + key + "'";
      return false;
    }
  }
  if (!matrix) {
    // Absent parts mean no offset, no rotation and a scale of one. The results of numbers() can be
    // ignored below because the loop has already accepted these values.
    float p[3] = {0, 0, 0}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    if (j.contains("position")) numbers(j["position"], 3, 3, p);
    if (j.contains("rotation_degrees")) numbers(j["rotation_degrees"], 3, 3, r);
    if (j.contains("scale")) numbers(j["scale"], 3, 3, s);
    Basis b = basis_from_euler({deg_to_rad(r[0]), deg_to_rad(r[1]), deg_to_rad(r[2])});
    t = Transform3D(basis_scaled(b, {s[0], s[1], s[2]}), {p[0], p[1], p[2]});
  }
  out = t;
  return true;
}

// The JSON form alone picks the type: 2 becomes INT and 2.0 FLOAT. Objects become dictionaries
// even when they look like an inline resource, and null becomes nil.
Variant untyped_from_json(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean: return j.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return j.get<int64_t>();
    case Json::value_t::number_float: return j.get<double>();
    case Json::value_t::string: return j.get<std::string>();
    case Json::value_t::array: {
      Array a;
      for (const Json& item : j) a.push_back(untyped_from_json(item));
      return a;
    }
    case Json::value_t::object: {
      Dictionary d;
      for (auto it = j.begin(); it != j.end(); ++it) d[it.key()] = untyped_from_json(*it);
      return d;
    }
    default: return {};
  }
}

/// A float as the shortest decimal that reads back as the same float (0.1f is 0.1, not 0.10000000149).
Json real(float f) {
  // JSON has no notation for NaN or infinity, so null stands in for them.
  if (!std::isfinite(f)) return nullptr;
  return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}

Json vec(std::initializer_list<float> values) {
  Json a = Json::array();
  for (float f : values) a.push_back(real(f));
  return a;
}

}  // namespace

// All checks on the type come before the object is created. Any later failure returns null and
// drops the half-configured resource, so a caller gets a complete one or none.
std::shared_ptr<Resource> resource_from_json(const Json& json, const std::string& base_class, std::string& error,
                                             const ResourceResolver& resolver) {
  if (!json.is_object() || !json.contains("type") || !json["type"].is_string()) {
    error = "expected a resource path or {\"type\": ..., \"settings\": {...}}, got " + json_kind(json);
    return nullptr;
  }
  // Stray keys are errors, so a setting written beside "type" instead of inside "settings" is
  // reported rather than ignored.
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() != "type" && it.key() != "settings") {
      error = "unknown key '" + it.key() + "' in an inline resource";
      return nullptr;
    }
  }
  std::string type = json["type"].get<std::string>();
  const ClassInfo* info = ClassRegistry::find(type);
  if (!info) {
    error = "unknown resource type '" + type + "'";
    return nullptr;
  }
  // The is_resource test is also what makes the static_cast to Resource below valid.
  if (!info->is_resource || !ClassRegistry::is_parent_class(type, base_class)) {
    error = "type '" + type + "' is not a " + base_class;
    return nullptr;
  }
  if (!info->factory) {
    error = "type '" + type + "' cannot be created";
    return nullptr;
  }
  // Ownership passes to the shared_ptr at once, so the early returns below release the object.
  std::shared_ptr<Resource> res(static_cast<Resource*>(ClassRegistry::instantiate(type)));
  if (json.contains("settings")) {
    const Json& settings = json["settings"];
    if (!settings.is_object()) {
      fail(error, "\"settings\" as an object", settings);
      return nullptr;
    }
    // nlohmann::json keeps object keys sorted, so setters run in alphabetical order, not in the
    // order of the file.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
      const PropertyInfo* p = ClassRegistry::find_property(type, it.key());
      if (!p) {
        error = "unknown setting '" + it.key() + "' of " + type;
        return nullptr;
      }
      Variant v;
      std::string inner;
      // The setter runs only after a successful conversion, and may still refuse the value. Both
      // write their reason to inner, which is then prefixed with the setting and class.
      if (!variant_from_json(*it, p->type, v, inner, resolver) || !p->set(res.get(), v, inner)) {
        error = "setting '" + it.key() + "' of " + type + ": " + inner;
        return nullptr;
      }
    }
  }
  return res;
}

// out is meaningful only when the result is true: the INT branch, for one, assigns it before the
// range check.
bool variant_from_json(const Json& j, const PropertyType& type, Variant& out, std::string& error,
                       const ResourceResolver& resolver) {
  // Tested ahead of the type switch, so an enumeration skips the INT rules: a real such as 1.0 is
  // refused here. The result is stored as an INT.
  if (type.is_enum()) {
    if (!j.is_string() && !j.is_number_integer()) return fail(error, "an enumeration name or number", j);
    int64_t value = 0;
    if (!decode_enum(type.enum_values, j.is_string() ? Variant(j.get<std::string>()) : Variant(j.get<int64_t>()),
                     value, error))
      return false;
    out = value;
    return true;
  }
  float v[4];
  switch (type.type) {
    case Variant::Type::NIL: out = untyped_from_json(j); return true;
    case Variant::Type::BOOL:
      if (!j.is_boolean()) return fail(error, "a bool", j);
      out = j.get<bool>();
      return true;
    case Variant::Type::INT:
      if (j.is_number_integer()) {
        // A larger unsigned number would wrap in the int64_t conversion: 9223372036854775808 would
        // turn into the lowest negative value.
        if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(INT64_MAX)) {
          error = "integer out of range";
          return false;
        }
        out = j.get<int64_t>();
      } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() && std::abs(j.get<double>()) < 9e18) {
        // Whole reals such as 3.0 pass as integers. The 9e18 bound keeps the cast within int64_t,
        // which ends near 9.22e18.
        out = int64_t(j.get<double>());
      } else {
        return fail(error, "an integer", j);
      }
      // Applies to both the integer and the whole-real form; the limits themselves are allowed.
      if (out.as_int() < type.min_int || out.as_int() > type.max_int) {
        error = "value " + std::to_string(out.as_int()) + " out of range (" + std::to_string(type.min_int) + " to " +
                std::to_string(type.max_int) + ")";
        return false;
      }
      return true;
    case Variant::Type::FLOAT:
      if (!j.is_number()) return fail(error, "a real number", j);
      // The limit holds for both signs, and the negated comparison also refuses NaN.
      if (!(std::fabs(j.get<double>()) <= type.max_real)) {
        error = "real number out of range";
        return false;
      }
      out = j.get<double>();
      return true;
    case Variant::Type::STRING:
      if (!j.is_string()) return fail(error, "text", j);
      out = j.get<std::string>();
      return true;
    case Variant::Type::NODE_PATH:
      if (!j.is_string()) return fail(error, "a node path", j);
      out = NodePath(j.get<std::string>());
      return true;
    case Variant::Type::VECTOR2:
      if (!numbers(j, 2, 2, v)) return fail(error, "a 2D vector [x, y]", j);
      out = Vector2(v[0], v[1]);
      return true;
    case Variant::Type::VECTOR3:
      if (!numbers(j, 3, 3, v)) return fail(error, "a 3D vector [x, y, z]", j);
      out = Vector3(v[0], v[1], v[2]);
      return true;
    case Variant::Type::COLOR: {
      Color c;
      if (j.is_string() && hex_color(j.get<std::string>(), c)) {
        out = c;
        return true;
      }
      // numbers() writes only as many items as the list has, so this alpha survives when three are
      // given. Text that is not a colour also ends up here and gets the message naming both forms.
      v[3] = 1.0f;
      if (!numbers(j, 3, 4, v)) return fail(error, "a colour [r, g, b(, a)] or \"#rrggbb(aa)\"", j);
      out = Color(v[0], v[1], v[2], v[3]);
      return true;
    }
    case Variant::Type::RECT2:
      if (!numbers(j, 4, 4, v)) return fail(error, "a rectangle [x, y, w, h]", j);
      out = Rect2(v[0], v[1], v[2], v[3]);
      return true;
    case Variant::Type::TRANSFORM3D: {
      Transform3D t;
      if (!transform_from_json(j, t, error)) return false;
      out = t;
      return true;
    }
    case Variant::Type::ARRAY: {
      if (!j.is_array()) return fail(error, std::string("a list"), j);
      // The resource class is passed on, so each item of a resource list is held to the same base
      // class.
      PropertyType element{type.element, Variant::Type::NIL, type.resource_class};
      Array a;
      for (size_t i = 0; i < j.size(); ++i) {
        Variant item;
        std::string inner;
        if (!variant_from_json(j[i], element, item, inner, resolver)) {
          // Indices count from zero and prefixes add up in nested values, as in "item 2: expected
          // a bool, got text".
          error = "item " + std::to_string(i) + ": " + inner;
          return false;
        }
        a.push_back(std::move(item));
      }
      out = std::move(a);
      return true;
    }
    case Variant::Type::DICTIONARY: {
      if (!j.is_object()) return fail(error, "an object", j);
      // Values written as inline resources ({"type": "StyleBoxFlat", ...}) become resources, so
      // scenes can author per-node styles in override tables.
      Dictionary d;
      for (auto it = j.begin(); it != j.end(); ++it) {
        // Only a "type" naming a registered resource class makes an entry a resource; other
        // objects with a "type" key stay plain data. This looks at direct entries only, as deeper
        // objects go through untyped_from_json.
        const ClassInfo* info = it->is_object() && it->contains("type") && (*it)["type"].is_string()
                                    ? ClassRegistry::find((*it)["type"].get<std::string>())
                                    : nullptr;
        if (info && info->is_resource) {
          std::string inner;
          auto res = resource_from_json(*it, "Resource", inner, resolver);
          if (!res) {
            error = "entry '" + it.key() + "': " + inner;
            return false;
          }
          d[it.key()] = res;
        } else {
          d[it.key()] = untyped_from_json(*it);
        }
      }
      out = std::move(d);
      return true;
    }
    // Null clears the setting, text is a path for the resolver, and other forms must be an inline
    // object. A loaded resource has its class checked here, an inline one inside
    // resource_from_json.
    case Variant::Type::RESOURCE: {
      std::string base = type.resource_class.empty() ? std::string("Resource") : type.resource_class;
      if (j.is_null()) {
        out = Variant();
        return true;
      }
      std::shared_ptr<Resource> res;
      if (j.is_string()) {
        // Calling an empty std::function would throw, so a missing resolver is reported as an
        // ordinary error.
        if (!resolver) {
          error = "no loader for resource '" + j.get<std::string>() + "'";
          return false;
        }
        res = resolver(j.get<std::string>(), error);
        if (!res) return false;
        if (!res->is_class(base)) {
          error = "resource '" + j.get<std::string>() + "' is a " + res->get_class() + ", not a " + base;
          return false;
        }
      } else {
        res = resource_from_json(j, base, error, resolver);
        if (!res) return false;
      }
      out = std::move(res);
      return true;
    }
  }
  error = "unsupported setting type";
  return false;
}

// Enumerations come out as numbers, since the value itself carries no names.
Json variant_to_json(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::NIL: return nullptr;
    case Variant::Type::BOOL: return value.as_bool();
    case Variant::Type::INT: return value.as_int();
    case Variant::Type::FLOAT: {
      // Settings stored as float come back widened; write them at float precision.
      double d = value.as_float();
      // A value that survives the trip through float is written in its short form: 0.1f, widened
      // to 0.10000000149, becomes 0.1. Others keep full double precision.
      return double(float(d)) == d ? real(float(d)) : Json(d);
    }
    case Variant::Type::STRING: return value.as_string();
    case Variant::Type::NODE_PATH: return value.as_node_path().to_string();
    case Variant::Type::VECTOR2: {
      Vector2 v = value.as_vector2();
      return vec({v.x, v.y});
    }
    case Variant::Type::VECTOR3: {
      Vector3 v = value.as_vector3();
      return vec({v.x, v.y, v.z});
    }
    case Variant::Type::COLOR: {
      Color c = value.as_color();
      return vec({c.r, c.g, c.b, c.a});
    }
    case Variant::Type::RECT2: {
      Rect2 r = value.as_rect2();
      return vec({r.position.x, r.position.y, r.size.x, r.size.y});
    }
    case Variant::Type::TRANSFORM3D: {
      Transform3D t = value.as_transform();
      Json basis = Json::array();
      for (int c = 0; c < 3; ++c) basis.push_back(vec({t.basis[c].x, t.basis[c].y, t.basis[c].z}));
      // Written in the matrix form even if it was read from position, rotation and scale, because
      // the value keeps only the combined basis.
      return Json{{"origin", vec({t.origin.x, t.origin.y, t.origin.z})}, {"basis", basis}};
    }
    case Variant::Type::ARRAY: {
      Json a = Json::array();
      for (const Variant& item : value.as_array()) a.push_back(variant_to_json(item));
      return a;
    }
    case Variant::Type::DICTIONARY: {
      Json o = Json::object();
      for (const auto& [k, v] : value.as_dictionary()) o[k] = variant_to_json(v);
      return o;
    }
    case Variant::Type::RESOURCE: {
      std::shared_ptr<Resource> res = value.as_resource();
      if (!res) return nullptr;
      // Only the path is written, so settings changed on a loaded resource are not part of the
      // output.
      if (!res->get_path().empty()) return res->get_path();
      Json settings = Json::object();
      // A newly made object of the same class supplies the defaults to compare with. If none can
      // be made, every setting is written.
      std::unique_ptr<Object> fresh(ClassRegistry::instantiate(res->get_class()));
      for (const PropertyInfo* p : ClassRegistry::all_properties(res->get_class())) {
        Variant v = p->get(res.get());
        if (fresh && p->get(fresh.get()) == v) continue;
        settings[p->name] = variant_to_json(v);
      }
      Json o{{"type", res->get_class()}};
      // Left out when nothing differs from the defaults; the reader treats "settings" as optional.
      if (!settings.empty()) o["settings"] = settings;
      return o;
    }
  }
  return nullptr;
}

}  // namespace qv
