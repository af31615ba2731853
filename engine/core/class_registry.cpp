/*
 * Keeps one process-wide table of classes, each with its parent's name, factory and settings, and
 * decodes some Variant values for setters. add_class fills the table as registrations run, and the
 * lookups climb it by parent name, one entry at a time. Because parents are linked by name alone,
 * a child may be registered before its parent. The table has no lock, so registering must not
 * overlap with lookups on another thread.
 */
#include "engine/core/class_registry.h"

#include <deque>

namespace qv {
namespace {

struct Registry {
  std::deque<ClassInfo> classes;  // deque: registrations never move earlier entries
  // Points into classes; the transparent std::less<> lets find search by string_view without
  // building a string.
  std::map<std::string, ClassInfo*, std::less<>> by_name;
};

// Built on first call, so registrations made by static initialisers in other .cpp files find it
// ready whatever order they run in.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

bool decode_enum(const std::vector<std::pair<std::string, int64_t>>& values, const Variant& v, int64_t& out,
                 std::string& err) {
  if (v.type() == Variant::Type::STRING) {
    for (const auto& [name, value] : values) {
      if (name == v.as_string()) {
        out = value;
        return true;
      }
    }
    std::string names;
    for (const auto& [name, value] : values) names += (names.empty() ? "" : ", ") + name;
    err = "unknown value '" + v.as_string() + "' (one of " + names + ")";
    return false;
  }
  // Reals are refused even when whole: 2.0 falls through to the last error. On failure `out` is
  // left untouched.
  if (v.type() == Variant::Type::INT) {
    for (const auto& [name, value] : values) {
      if (value == v.as_int()) {
        out = value;
        return true;
      }
    }
    err = "value " + std::to_string(v.as_int()) + " is not in the enumeration";
    return false;
  }
  err = std::string("expected an enumeration name or number, got ") + Variant::type_name(v.type());
  return false;
}

std::string PropertyType::describe() const {
  // Tested first, because enumeration settings are registered with type INT and would otherwise be
  // described as plain integers.
  if (is_enum()) return "enumeration";
  if (type == Variant::Type::RESOURCE) return "resource " + resource_class;
  if (type == Variant::Type::ARRAY) return std::string("list of ") + Variant::type_name(element);
  return Variant::type_name(type);
}

bool VariantCodec<bool>::decode(const Variant& v, bool& out, std::string& err) {
  if (v.type() != Variant::Type::BOOL) {
    err = std::string("expected a bool, got ") + Variant::type_name(v.type());
    return false;
  }
  out = v.as_bool();
  return true;
}

bool VariantCodec<NodePath>::decode(const Variant& v, NodePath& out, std::string& err) {
  if (v.type() != Variant::Type::NODE_PATH && v.type() != Variant::Type::STRING) {
    err = std::string("expected a node path, got ") + Variant::type_name(v.type());
    return false;
  }
  out = v.as_node_path();
  return true;
}

ClassInfo& ClassRegistry::add_class(const std::string& name, const std::string& parent) {
  Registry& r = registry();
  auto it = r.by_name.find(name);
  if (it != r.by_name.end()) {
    // A name registered again reuses its entry, so ClassInfo pointers stay valid, but PropertyInfo
    // pointers handed out earlier do not survive the clear.
    it->second->parent = parent;
    it->second->properties.clear();
    return *it->second;
  }
  r.classes.push_back(ClassInfo{name, parent});
  r.by_name[name] = &r.classes.back();
  return r.classes.back();
}

const ClassInfo* ClassRegistry::find(std::string_view name) {
  Registry& r = registry();
  auto it = r.by_name.find(name);
  return it == r.by_name.end() ? nullptr : it->second;
}

Object* ClassRegistry::instantiate(std::string_view name) {
  const ClassInfo* info = find(name);
  if (!info || !info->factory) return nullptr;
  return info->factory();
}

bool ClassRegistry::is_parent_class(std::string_view name, std::string_view parent) {
  std::string current(name);
  // The walk ends at an empty, unregistered or self-naming parent; the guard stops longer cycles,
  // such as A to B to A, after 64 steps.
  for (int guard = 0; guard < 64 && !current.empty(); ++guard) {
    if (current == parent) return true;
    const ClassInfo* info = find(current);
    if (!info || info->parent == current) return false;
    current = info->parent;
  }
  return false;
}

const PropertyInfo* ClassRegistry::find_property(std::string_view class_name, std::string_view property) {
  std::string current(class_name);
  for (int guard = 0; guard < 64 && !current.empty(); ++guard) {
    const ClassInfo* info = find(current);
    if (!info) return nullptr;
    // The nearest class is searched first, so a setting hides an ancestor's setting of the same
    // name.
    for (const PropertyInfo& p : info->properties)
      if (p.name == property) return &p;
    if (info->parent == current) return nullptr;
    current = info->parent;
  }
  return nullptr;
}

std::vector<const PropertyInfo*> ClassRegistry::all_properties(std::string_view class_name) {
  std::vector<const ClassInfo*> chain;
  std::string current(class_name);
  for (int guard = 0; guard < 64 && !current.empty(); ++guard) {
    const ClassInfo* info = find(current);
    if (!info) break;
    chain.push_back(info);
    if (info->parent == current) break;
    current = info->parent;
  }
  std::vector<const PropertyInfo*> out;
  // The chain was gathered from the class upwards, so walking it backwards puts the root's
  // settings first. A name registered at two levels appears twice.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const PropertyInfo& p : (*it)->properties) out.push_back(&p);
  return out;
}

std::vector<std::string> ClassRegistry::class_names() {
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted.
  for (const auto& [name, info] : registry().by_name) out.push_back(name);
  return out;
}

}  // namespace qv
