/*
 * Converts a dynamically typed value to the type a caller asks for, without reporting a mismatch:
 * each accessor falls back to a default such as zero, an empty container or null. Accessors that
 * accept several types switch on the type tag and then read the matching alternative, so tag and
 * stored alternative must agree or std::get throws. The others probe the storage directly with
 * std::get_if. Text conversion calls itself for the elements of lists and dictionaries.
 */
#include "engine/core/variant.h"

#include <fmt/format.h>

namespace qv {

namespace {
// Shared fallbacks that outlive the calls, because the list and dictionary accessors return
// references and a local would dangle.
const Array kEmptyArray;
const Dictionary kEmptyDictionary;
}  // namespace

bool Variant::as_bool() const {
  switch (type()) {
    case Type::BOOL: return std::get<bool>(_value);
    case Type::INT: return std::get<int64_t>(_value) != 0;
    case Type::FLOAT: return std::get<double>(_value) != 0.0;
    case Type::STRING: return !std::get<std::string>(_value).empty();
    case Type::RESOURCE: return std::get<std::shared_ptr<Resource>>(_value) != nullptr;
    case Type::NIL: return false;
    // The remaining types count as true whatever they hold, so an empty list or a zero vector is
    // true.
    default: return true;
  }
}

int64_t Variant::as_int() const {
  switch (type()) {
    case Type::BOOL: return std::get<bool>(_value) ? 1 : 0;
    case Type::INT: return std::get<int64_t>(_value);
    // The cast drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2.
    case Type::FLOAT: return int64_t(std::get<double>(_value));
    // Text is not parsed, so the string "12" gives 0 here.
    default: return 0;
  }
}

double Variant::as_float() const {
  switch (type()) {
    case Type::BOOL: return std::get<bool>(_value) ? 1.0 : 0.0;
    case Type::INT: return double(std::get<int64_t>(_value));
    case Type::FLOAT: return std::get<double>(_value);
    default: return 0.0;
  }
}

std::string Variant::as_string() const {
  switch (type()) {
    case Type::NIL: return "<null>";
    case Type::BOOL: return std::get<bool>(_value) ? "true" : "false";
    case Type::INT: return std::to_string(std::get<int64_t>(_value));
    case Type::FLOAT: return fmt::format("{}", std::get<double>(_value));
    case Type::STRING: return std::get<std::string>(_value);
    case Type::NODE_PATH: return std::get<NodePath>(_value).to_string();
    case Type::VECTOR2: return to_string(std::get<Vector2>(_value));
    case Type::VECTOR3: return to_string(std::get<Vector3>(_value));
    case Type::COLOR: return to_string(std::get<Color>(_value));
    case Type::RECT2: {
      const Rect2& r = std::get<Rect2>(_value);
      return "[P: " + to_string(r.position) + ", S: " + to_string(r.size) + "]";
    }
    case Type::TRANSFORM3D: return "Transform3D(" + to_string(std::get<Transform3D>(_value).origin) + ")";
    case Type::ARRAY: {
      std::string out = "[";
      const Array& a = std::get<Array>(_value);
      // The separator goes before every element but the first, so the integers 1 and 2 give "[1,
      // 2]". Text elements appear without quotes.
      for (size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + a[i].as_string();
      return out + "]";
    }
    case Type::DICTIONARY: {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, v] : std::get<Dictionary>(_value)) {
        // Keys are quoted and values are not: key a with integer 1 gives {"a": 1}.
        out += (first ? "\"" : ", \"") + k + "\": " + v.as_string();
        first = false;
      }
      return out + "}";
    }
    case Type::RESOURCE: return std::get<std::shared_ptr<Resource>>(_value) ? "<Resource>" : "<null>";
  }
  // Reached only when the tag matches no case above. With no default label, compilers can warn
  // about an enumerator that lacks a case.
  return {};
}

NodePath Variant::as_node_path() const {
  if (auto* p = std::get_if<NodePath>(&_value)) return *p;
  // Text is accepted too and builds a new path on each call.
  if (auto* s = std::get_if<std::string>(&_value)) return NodePath(*s);
  return {};
}

Vector2 Variant::as_vector2() const {
  if (auto* v = std::get_if<Vector2>(&_value)) return *v;
  // Drops z, so (1, 2, 3) becomes (1, 2); the reverse conversion below fills z with 0.
  if (auto* v = std::get_if<Vector3>(&_value)) return {v->x, v->y};
  return Vector2(0.0f);
}

Vector3 Variant::as_vector3() const {
  if (auto* v = std::get_if<Vector3>(&_value)) return *v;
  if (auto* v = std::get_if<Vector2>(&_value)) return {v->x, v->y, 0.0f};
  return Vector3(0.0f);
}

Color Variant::as_color() const {
  if (auto* v = std::get_if<Color>(&_value)) return *v;
  return {};
}

Rect2 Variant::as_rect2() const {
  if (auto* v = std::get_if<Rect2>(&_value)) return *v;
  return {};
}

Transform3D Variant::as_transform() const {
  if (auto* v = std::get_if<Transform3D>(&_value)) return *v;
  return {};
}

const Array& Variant::as_array() const {
  // The reference points into this variant, so it is good only while the variant lives and keeps
  // this list.
  if (auto* v = std::get_if<Array>(&_value)) return *v;
  return kEmptyArray;
}

const Dictionary& Variant::as_dictionary() const {
  if (auto* v = std::get_if<Dictionary>(&_value)) return *v;
  return kEmptyDictionary;
}

std::shared_ptr<Resource> Variant::as_resource() const {
  // Returns a copy of the shared pointer, so the caller shares ownership and the resource can
  // outlive this variant.
  if (auto* v = std::get_if<std::shared_ptr<Resource>>(&_value)) return *v;
  return nullptr;
}

const char* Variant::type_name(Type type) {
  switch (type) {
    case Type::NIL: return "null";
    case Type::BOOL: return "bool";
    case Type::INT: return "integer";
    case Type::FLOAT: return "real";
    case Type::STRING: return "text";
    case Type::NODE_PATH: return "node path";
    case Type::VECTOR2: return "2D vector";
    case Type::VECTOR3: return "3D vector";
    case Type::COLOR: return "colour";
    case Type::RECT2: return "rectangle";
    case Type::TRANSFORM3D: return "transform";
    case Type::ARRAY: return "list";
    case Type::DICTIONARY: return "dictionary";
    case Type::RESOURCE: return "resource";
  }
  return "?";
}

}  // namespace qv
