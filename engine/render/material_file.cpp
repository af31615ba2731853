// Material files: "<name>.material.json" holding {"type": "<Material class>", "settings": {...}}.

#include <string>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/resource.h"
#include "engine/core/variant_json.h"
#include "engine/render/material.h"

namespace qv {

namespace {

// Reads, parses, then builds the material, returning null with `error` set at the first stage that
// fails. The messages name `file`, the one on disk, while the finished material carries
// `resource_path`.
std::shared_ptr<Resource> load_material_file(const std::string& file, const std::string& resource_path,
                                             std::string& error) {
  std::string read_error;
  constexpr size_t kMaxMaterialFileBytes = size_t(1) << 20;
  std::optional<std::string> text = read_text_file(file, &read_error, kMaxMaterialFileBytes);
  if (!text) {
    error = "cannot read material file '" + file + "': " + read_error;
    return nullptr;
  }
  JsonParseResult parsed = parse_json(*text);
  if (!parsed.ok) {
    error = file + ":" + std::to_string(parsed.error_line) + ": " + parsed.error_message;
    return nullptr;
  }
  // The current loader is taken once and captured, so each nested path goes through the same one.
  // A null loader is reported only when a path is resolved.
  ResourceLoader* loader = ResourceLoader::current();
  ResourceResolver resolve = [loader](const std::string& path, std::string& why) -> std::shared_ptr<Resource> {
    if (!loader) {
      why = "no resource loader for '" + path + "'";
      return nullptr;
    }
    return loader->load(path, why);
  };
  std::string why;
  auto material = resource_from_json(parsed.value, "Material", why, resolve);
  if (!material) {
    error = "material file '" + file + "': " + why;
    return nullptr;
  }
  material->set_path(resource_path);
  return material;
}

// Initialising this constant runs the registration during static initialisation; the value itself
// is never read.
[[maybe_unused]] const bool registered = [] {
  ResourceLoader::register_loader(".material.json", load_material_file);
  return true;
}();

}  // namespace

}  // namespace qv
