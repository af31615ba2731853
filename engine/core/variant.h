/*
 * Holds one value in a std::variant whose active alternative is also its type tag, so type and
 * value cannot disagree. A constructor picks the alternative from the C++ type it is given, and
 * narrower numbers are widened to int64_t or double. Array and Dictionary hold Variants
 * themselves, which lets values nest.
 */
#pragma once
/// A dynamically typed value: settings set by name, metadata, scene-file values.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node_path.h"

namespace qv {

class Resource;
/// A value of one of the setting types, or nil.
class Variant;

using Array = std::vector<Variant>;
using Dictionary = std::map<std::string, Variant>;

class Variant {
 public:
  // The order must match the alternatives of _value one for one, because type() casts the index:
  // index 2 is int64_t and so INT. Insert a new type at the same place in both.
  enum class Type { NIL, BOOL, INT, FLOAT, STRING, NODE_PATH, VECTOR2, VECTOR3, COLOR, RECT2, TRANSFORM3D, ARRAY, DICTIONARY, RESOURCE };

  Variant() = default;
  Variant(bool v) : _value(v) {}
  Variant(int v) : _value(int64_t(v)) {}
  Variant(int64_t v) : _value(v) {}
  Variant(uint32_t v) : _value(int64_t(v)) {}
  Variant(float v) : _value(double(v)) {}
  Variant(double v) : _value(v) {}
  // Without this overload a string literal would convert to bool, since a pointer conversion beats
  // one through std::string.
  Variant(const char* v) : _value(std::string(v)) {}
  Variant(std::string v) : _value(std::move(v)) {}
  Variant(NodePath v) : _value(std::move(v)) {}
  Variant(Vector2 v) : _value(v) {}
  Variant(Vector3 v) : _value(v) {}
  Variant(Color v) : _value(v) {}
  Variant(Rect2 v) : _value(v) {}
  Variant(Transform3D v) : _value(v) {}
  Variant(Array v) : _value(std::move(v)) {}
  Variant(Dictionary v) : _value(std::move(v)) {}
  Variant(std::shared_ptr<Resource> v) : _value(std::move(v)) {}

  Type type() const { return Type(_value.index()); }
  bool is_nil() const { return type() == Type::NIL; }
  bool is_number() const { return type() == Type::INT || type() == Type::FLOAT; }

  bool as_bool() const;
  int64_t as_int() const;
  double as_float() const;
  std::string as_string() const;  ///< Text of any value (for messages); the text itself for strings.
  NodePath as_node_path() const;
  Vector2 as_vector2() const;
  Vector3 as_vector3() const;
  Color as_color() const;
  Rect2 as_rect2() const;
  Transform3D as_transform() const;
  const Array& as_array() const;
  const Dictionary& as_dictionary() const;
  std::shared_ptr<Resource> as_resource() const;

  template <typename T>
  const T* get_if() const {
    // T must be exactly one of the stored alternatives, int64_t rather than int. Gives null when
    // another type is held.
    return std::get_if<T>(&_value);
  }

  // Types must match too: INT 1 and FLOAT 1.0 differ. Resources compare by pointer, not by their
  // settings.
  bool operator==(const Variant& o) const { return _value == o._value; }

  static const char* type_name(Type type);

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, NodePath, Vector2, Vector3, Color, Rect2,
               Transform3D, Array, Dictionary, std::shared_ptr<Resource>>
      _value;
};

}  // namespace qv
