#pragma once
/// The base of everything the class registry knows: nodes and resources.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace qv {

/// The base of nodes and resources: registered class name, instance id, metadata.
class Object;
struct ClassInfo;

/// Declares a registered class: its name, its parent, and the runtime name query.
#define QV_CLASS(Name, Parent)                                                \
 public:                                                                      \
  using Super = Parent;                                                       \
  static constexpr const char* static_class_name() { return #Name; }         \
  const char* get_class() const override { return #Name; }                   \
                                                                              \
 private:

/// A liveness token shared by weak references: it points at the object until the object is freed.
struct ObjectHandle {
  Object* object = nullptr;
};

/// A weak reference to an object: null once the object is freed.
template <typename T = Object>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* object);
  T* get() const;
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  bool operator==(const WeakRef& o) const { return get() == o.get(); }
  void reset() { _handle.reset(); }

 private:
  std::shared_ptr<ObjectHandle> _handle;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  static constexpr const char* static_class_name() { return "Object"; }
  /// The registered class name of the most derived class.
  virtual const char* get_class() const { return "Object"; }
  /// Whether this object's class is `name` or derives from it (by registered names).
  bool is_class(std::string_view name) const;
  /// A process-wide unique id, never reused.
  uint64_t get_instance_id() const { return _instance_id; }

  /// Sets a registered setting by name; false (with an error) when unknown or of the wrong type.
  bool set(std::string_view property, const Variant& value);
  /// Reads a registered setting by name; nil when unknown.
  Variant get(std::string_view property) const;
  bool has_property(std::string_view property) const;

  void set_meta(const std::string& name, const Variant& value) { _meta[name] = value; }
  Variant get_meta(const std::string& name, const Variant& fallback = {}) const;
  bool has_meta(const std::string& name) const { return _meta.count(name) != 0; }
  void remove_meta(const std::string& name) { _meta.erase(name); }
  const std::map<std::string, Variant>& get_meta_map() const { return _meta; }

  /// The token weak references share; cleared when the object is freed.
  const std::shared_ptr<ObjectHandle>& handle() const { return _handle; }

 protected:
  /// Drops the liveness token early: weak references see null from now on.
  void invalidate_handle();

 private:
  static std::atomic<uint64_t> _next_instance_id;
  uint64_t _instance_id;
  std::shared_ptr<ObjectHandle> _handle;
  std::map<std::string, Variant> _meta;
};

/// Whether a weakly held object is still alive.
template <typename T>
bool is_instance_valid(const WeakRef<T>& ref) {
  return ref.get() != nullptr;
}

template <typename T>
WeakRef<T>::WeakRef(T* object) {
  if (object) _handle = object->handle();
}

template <typename T>
T* WeakRef<T>::get() const {
  if (!_handle || !_handle->object) return nullptr;
  return static_cast<T*>(_handle->object);
}

}  // namespace qv
