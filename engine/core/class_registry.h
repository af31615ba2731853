#pragma once
/// The class registry: every node and resource kind that scene files may name, with its settings.
///
/// Classes register themselves from their own .cpp with QV_REGISTER_CLASS; libraries holding such
/// classes are linked whole (quorvel_link_registered) so the registrations are kept.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/variant.h"

namespace qv {

/// What a setting holds, so scene files can be checked and converted before anything is built.
struct PropertyType {
  Variant::Type type = Variant::Type::NIL;
  Variant::Type element = Variant::Type::NIL;  ///< For lists: the type of each element.
  std::string resource_class;                  ///< For resources (or lists of them): the base class.
  std::vector<std::pair<std::string, int64_t>> enum_values;  ///< For enumerations: names and values.
  int64_t min_int = std::numeric_limits<int64_t>::min();      ///< For whole numbers: the allowed range.
  int64_t max_int = std::numeric_limits<int64_t>::max();
  double max_real = std::numeric_limits<double>::max();      ///< For reals: the largest magnitude.

  bool is_enum() const { return !enum_values.empty(); }
  std::string describe() const;
};

/// One registered setting: its name, type, setter and getter.
struct PropertyInfo {
  std::string name;
  PropertyType type;
  std::function<bool(Object*, const Variant&, std::string& error)> setter;
  std::function<Variant(const Object*)> getter;

  bool set(Object* object, const Variant& value, std::string& error) const { return setter(object, value, error); }
  Variant get(const Object* object) const { return getter ? getter(object) : Variant(); }
};

/// One registered class: name, parent, factory and settings.
struct ClassInfo {
  std::string name;
  std::string parent;
  bool is_resource = false;
  std::function<Object*()> factory;  ///< Null for abstract classes.
  std::vector<PropertyInfo> properties;
};

/// Converts between a C++ setting type and a Variant.
template <typename T, typename Enable = void>
struct VariantCodec;

template <>
struct VariantCodec<bool> {
  static PropertyType type() { return {Variant::Type::BOOL}; }
  static bool decode(const Variant& v, bool& out, std::string& err);
  static Variant encode(bool v) { return v; }
};

template <typename T>
struct VariantCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static PropertyType type() {
    PropertyType t{Variant::Type::INT};
    t.min_int = int64_t(std::numeric_limits<T>::min());
    t.max_int = int64_t(std::min<uintmax_t>(uintmax_t(std::numeric_limits<T>::max()), uintmax_t(INT64_MAX)));
    return t;
  }
  static bool decode(const Variant& v, T& out, std::string& err) {
    // Whole values outside T's range are refused rather than wrapped.
    constexpr double lo = double(std::numeric_limits<T>::min()), hi = double(std::numeric_limits<T>::max());
    bool whole = v.type() == Variant::Type::INT ||
                 (v.type() == Variant::Type::FLOAT && std::floor(v.as_float()) == v.as_float());
    if (!whole) {
      err = std::string("expected an integer, got ") + Variant::type_name(v.type());
      return false;
    }
    bool in_range = v.type() == Variant::Type::INT
                        ? std::in_range<T>(v.as_int())
                        : v.as_float() >= lo && v.as_float() < hi + 1.0;
    if (!in_range) {
      err = "integer out of range (" + std::to_string(std::numeric_limits<T>::min()) + " to " +
            std::to_string(std::numeric_limits<T>::max()) + ")";
      return false;
    }
    out = v.type() == Variant::Type::INT ? T(v.as_int()) : T(v.as_float());
    return true;
  }
  static Variant encode(T v) { return int64_t(v); }
};

template <typename T>
struct VariantCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static PropertyType type() {
    PropertyType t{Variant::Type::FLOAT};
    t.max_real = double(std::numeric_limits<T>::max());
    return t;
  }
  static bool decode(const Variant& v, T& out, std::string& err) {
    if (!v.is_number()) {
      err = std::string("expected a real number, got ") + Variant::type_name(v.type());
      return false;
    }
    // Past T's range the value would become infinity, which no file can hold.
    if (!(std::fabs(v.as_float()) <= double(std::numeric_limits<T>::max()))) {
      err = "real number out of range";
      return false;
    }
    out = T(v.as_float());
    return true;
  }
  static Variant encode(T v) { return double(v); }
};

#define QV_SIMPLE_CODEC(CppType, VType, getter)                                           \
  template <>                                                                             \
  struct VariantCodec<CppType> {                                                          \
    static PropertyType type() { return {Variant::Type::VType}; }                         \
    static bool decode(const Variant& v, CppType& out, std::string& err) {                \
      if (v.type() != Variant::Type::VType) {                                             \
        err = std::string("expected a ") + Variant::type_name(Variant::Type::VType) +     \
              ", got " + Variant::type_name(v.type());                                    \
        return false;                                                                     \
      }                                                                                   \
      out = v.getter();                                                                   \
      return true;                                                                        \
    }                                                                                     \
    static Variant encode(const CppType& v) { return v; }                                 \
  };

QV_SIMPLE_CODEC(std::string, STRING, as_string)
QV_SIMPLE_CODEC(Vector2, VECTOR2, as_vector2)
QV_SIMPLE_CODEC(Vector3, VECTOR3, as_vector3)
QV_SIMPLE_CODEC(Color, COLOR, as_color)
QV_SIMPLE_CODEC(Rect2, RECT2, as_rect2)
QV_SIMPLE_CODEC(Transform3D, TRANSFORM3D, as_transform)
QV_SIMPLE_CODEC(Dictionary, DICTIONARY, as_dictionary)
#undef QV_SIMPLE_CODEC

template <>
struct VariantCodec<NodePath> {
  static PropertyType type() { return {Variant::Type::NODE_PATH}; }
  static bool decode(const Variant& v, NodePath& out, std::string& err);
  static Variant encode(const NodePath& v) { return v; }
};

template <typename R>
struct VariantCodec<std::shared_ptr<R>, std::enable_if_t<std::is_base_of_v<Resource, R>>> {
  static PropertyType type() { return {Variant::Type::RESOURCE, Variant::Type::NIL, R::static_class_name()}; }
  static bool decode(const Variant& v, std::shared_ptr<R>& out, std::string& err) {
    if (v.is_nil()) {
      out.reset();
      return true;
    }
    if (v.type() != Variant::Type::RESOURCE) {
      err = std::string("expected a resource, got ") + Variant::type_name(v.type());
      return false;
    }
    auto res = v.as_resource();
    out = std::dynamic_pointer_cast<R>(res);
    if (res && !out) {
      err = std::string("expected a resource of class ") + R::static_class_name();
      return false;
    }
    return true;
  }
  static Variant encode(const std::shared_ptr<R>& v) { return std::static_pointer_cast<Resource>(v); }
};

template <typename E>
struct VariantCodec<std::vector<E>> {
  static PropertyType type() {
    PropertyType t = VariantCodec<E>::type();
    return {Variant::Type::ARRAY, t.type, t.resource_class};
  }
  static bool decode(const Variant& v, std::vector<E>& out, std::string& err) {
    if (v.type() != Variant::Type::ARRAY) {
      err = std::string("expected a list, got ") + Variant::type_name(v.type());
      return false;
    }
    std::vector<E> result;
    for (const Variant& item : v.as_array()) {
      E e{};
      if (!VariantCodec<E>::decode(item, e, err)) return false;
      result.push_back(std::move(e));
    }
    out = std::move(result);
    return true;
  }
  static Variant encode(const std::vector<E>& v) {
    Array a;
    for (const E& e : v) a.push_back(VariantCodec<E>::encode(e));
    return a;
  }
};

/// An enumeration setting's value given by name or by number, checked against `values`; false
/// with `err` naming the problem.
bool decode_enum(const std::vector<std::pair<std::string, int64_t>>& values, const Variant& v, int64_t& out,
                 std::string& err);

/// Fluent registration of one class's settings.
template <typename T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : _info(info) {}

  /// A setting stored in a public member.
  template <typename M>
  ClassBuilder& property(const std::string& name, M T::*member) {
    PropertyInfo p{name, VariantCodec<M>::type(), nullptr, nullptr};
    p.setter = [member](Object* o, const Variant& v, std::string& err) {
      M value{};
      if (!VariantCodec<M>::decode(v, value, err)) return false;
      static_cast<T*>(o)->*member = std::move(value);
      return true;
    };
    p.getter = [member](const Object* o) { return VariantCodec<M>::encode(static_cast<const T*>(o)->*member); };
    _info.properties.push_back(std::move(p));
    return *this;
  }

  /// A setting with a setter that has side effects (a transform, a layer mask).
  template <typename M, typename G>
  ClassBuilder& property(const std::string& name, void (T::*setter)(M), G (T::*getter)() const) {
    using V = std::remove_cvref_t<M>;
    PropertyInfo p{name, VariantCodec<V>::type(), nullptr, nullptr};
    p.setter = [setter](Object* o, const Variant& v, std::string& err) {
      V value{};
      if (!VariantCodec<V>::decode(v, value, err)) return false;
      (static_cast<T*>(o)->*setter)(value);
      return true;
    };
    p.getter = [getter](const Object* o) { return VariantCodec<V>::encode((static_cast<const T*>(o)->*getter)()); };
    _info.properties.push_back(std::move(p));
    return *this;
  }

  /// An enumeration stored in a public member; scene files give the value's name or number.
  template <typename E>
  ClassBuilder& enum_property(const std::string& name, E T::*member,
                              std::vector<std::pair<std::string, int64_t>> values) {
    PropertyInfo p{name, {Variant::Type::INT, Variant::Type::NIL, "", values}, nullptr, nullptr};
    p.setter = [member, values](Object* o, const Variant& v, std::string& err) {
      int64_t raw = 0;
      if (!decode_enum(values, v, raw, err)) return false;
      static_cast<T*>(o)->*member = E(raw);
      return true;
    };
    p.getter = [member](const Object* o) { return Variant(int64_t(static_cast<const T*>(o)->*member)); };
    _info.properties.push_back(std::move(p));
    return *this;
  }

  /// Limits the setting registered last to whole numbers from `lo` to `hi`; others are refused
  /// when a scene is read and when the setting is set.
  ClassBuilder& range(int64_t lo, int64_t hi) {
    PropertyInfo& p = _info.properties.back();
    p.type.min_int = lo;
    p.type.max_int = hi;
    p.setter = [lo, hi, inner = std::move(p.setter)](Object* o, const Variant& v, std::string& err) {
      if (v.type() == Variant::Type::INT && (v.as_int() < lo || v.as_int() > hi)) {
        err = "value " + std::to_string(v.as_int()) + " out of range (" + std::to_string(lo) + " to " +
              std::to_string(hi) + ")";
        return false;
      }
      return inner(o, v, err);
    };
    return *this;
  }

  /// An enumeration with a setter.
  template <typename E, typename G>
  ClassBuilder& enum_property(const std::string& name, void (T::*setter)(E), G (T::*getter)() const,
                              std::vector<std::pair<std::string, int64_t>> values) {
    PropertyInfo p{name, {Variant::Type::INT, Variant::Type::NIL, "", values}, nullptr, nullptr};
    p.setter = [setter, values](Object* o, const Variant& v, std::string& err) {
      int64_t raw = 0;
      if (!decode_enum(values, v, raw, err)) return false;
      (static_cast<T*>(o)->*setter)(E(raw));
      return true;
    };
    p.getter = [getter](const Object* o) { return Variant(int64_t((static_cast<const T*>(o)->*getter)())); };
    _info.properties.push_back(std::move(p));
    return *this;
  }

 private:
  ClassInfo& _info;
};

/// Every class scene files may name, with its settings, looked up by name.
class ClassRegistry {
 public:
  /// Registers T (and its parent by name); `define` adds the settings.
  template <typename T>
  static bool register_class(void (*define)(ClassBuilder<T>&)) {
    ClassInfo& info = add_class(T::static_class_name(), T::Super::static_class_name());
    info.is_resource = std::is_base_of_v<Resource, T>;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info.factory = []() -> Object* { return new T(); };
    }
    ClassBuilder<T> builder(info);
    if (define) define(builder);
    return true;
  }

  static const ClassInfo* find(std::string_view name);
  /// A new instance of a registered, concrete class, or null.
  static Object* instantiate(std::string_view name);
  /// Whether `name` is `parent` or derives from it.
  static bool is_parent_class(std::string_view name, std::string_view parent);
  /// The setting, looked up through the class's ancestors.
  static const PropertyInfo* find_property(std::string_view class_name, std::string_view property);
  /// Every setting of the class, ancestors' first.
  static std::vector<const PropertyInfo*> all_properties(std::string_view class_name);
  static std::vector<std::string> class_names();

 private:
  static ClassInfo& add_class(const std::string& name, const std::string& parent);
};

/// "Is exactly class X": the most derived type is X.
template <typename T, typename U>
bool is_exactly(const U* object) {
  return object && typeid(*object) == typeid(T);
}

}  // namespace qv

/// Registers a class from its .cpp:  QV_REGISTER_CLASS(Ball) { c.property("mass", &Ball::mass); }
#define QV_REGISTER_CLASS(Class)                                                                     \
  static void qv_define_##Class(::qv::ClassBuilder<Class>& c);                                       \
  [[maybe_unused]] static const bool qv_registered_##Class = ::qv::ClassRegistry::register_class<Class>(&qv_define_##Class); \
  static void qv_define_##Class([[maybe_unused]] ::qv::ClassBuilder<Class>& c)
