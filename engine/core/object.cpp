/*
 * Gives each object an id and a shared liveness token, and reaches properties by name through
 * ClassRegistry, looked up under the virtual get_class.
 */
#include "engine/core/object.h"

#include "engine/core/class_registry.h"
#include "engine/core/log.h"

namespace qv {

std::atomic<uint64_t> Object::_next_instance_id{1};

// The atomic increment keeps ids distinct when threads create objects at once.
Object::Object() : _instance_id(_next_instance_id++), _handle(std::make_shared<ObjectHandle>()) {
  _handle->object = this;
}

Object::~Object() { invalidate_handle(); }

void Object::invalidate_handle() {
  // Weak references share the token and may outlive the object, so the pointer inside is nulled
  // rather than the token freed.
  if (_handle) _handle->object = nullptr;
}

bool Object::is_class(std::string_view name) const { return ClassRegistry::is_parent_class(get_class(), name); }

bool Object::set(std::string_view property, const Variant& value) {
  const PropertyInfo* info = ClassRegistry::find_property(get_class(), property);
  if (!info) {
    log_error("%s has no setting '%s'.", get_class(), std::string(property));
    return false;
  }
  std::string error;
  if (!info->set(this, value, error)) {
    log_error("%s setting '%s': %s", get_class(), std::string(property), error);
    return false;
  }
  return true;
}

Variant Object::get(std::string_view property) const {
  const PropertyInfo* info = ClassRegistry::find_property(get_class(), property);
  // Unlike set, reading an unknown name logs nothing.
  if (!info) return {};
  return info->get(this);
}

bool Object::has_property(std::string_view property) const {
  return ClassRegistry::find_property(get_class(), property) != nullptr;
}

Variant Object::get_meta(const std::string& name, const Variant& fallback) const {
  auto it = _meta.find(name);
  // The fallback serves only absent names; a stored nil comes back as nil.
  return it == _meta.end() ? fallback : it->second;
}

}  // namespace qv
