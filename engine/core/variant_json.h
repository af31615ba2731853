#pragma once
/// Conversion between JSON values in scene and resource files and typed Variants.
///
/// Forms accepted by expected type: bool; integer (whole reals too); real; text; node path
/// (text); Vector2/3 [x, y(, z)]; Color [r, g, b(, a)] or "#rrggbb(aa)"; Rect2 [x, y, w, h];
/// Transform3D {"origin": [..], "basis": [[x axis], [y axis], [z axis]]} or
/// {"position", "rotation_degrees", "scale"}; lists of these; enumerations by name or number;
/// resources by path or inline {"type": "<Resource class>", "settings": {...}}.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/class_registry.h"
#include "engine/core/variant.h"

namespace qv {

/// Loads the resource a file names by path; null with `error` set when it cannot.
using ResourceResolver = std::function<std::shared_ptr<Resource>(const std::string& path, std::string& error)>;

/// Converts `json` to a value of the expected type; false with `error` (no location prefix) when
/// the value has the wrong form. Values of an unknown type (NIL) convert by their JSON form.
bool variant_from_json(const nlohmann::json& json, const PropertyType& type, Variant& out, std::string& error,
                       const ResourceResolver& resolver);

/// Builds a resource described inline: {"type": "<class>", "settings": {...}}; `base_class` is the
/// class it must be or derive from ("Resource" for any).
std::shared_ptr<Resource> resource_from_json(const nlohmann::json& json, const std::string& base_class,
                                             std::string& error, const ResourceResolver& resolver);

/// The JSON form of a value. Reals are written at the precision they are stored with; resources
/// loaded from a path become the path, others an inline object of their non-default settings.
nlohmann::json variant_to_json(const Variant& value);

}  // namespace qv
