/*
 * Reads scene documents in JSON, builds node trees from them, and packs a live tree back into such
 * a document. Loading runs from the registered ".scene.json" loader through load_file to
 * from_json, where the Parser checks everything it can before a node is made and leaves entries
 * with converted settings, overrides and the shape of the expanded tree. instantiate then builds
 * the entries recursively and applies the overrides last. Packing goes the other way: it writes
 * only what differs from a freshly made node or instance, then sends the result through from_json
 * so that it meets the same checks as a file.
 */
#include "engine/core/scene_file.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "engine/core/class_registry.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_json.h"

namespace qv {

QV_REGISTER_CLASS(SceneFile) {}

using Json = nlohmann::json;

// Names and classes of the whole tree a scene expands to, including nodes that come from
// instances. It lets the parser check sibling names, override paths and the node count without
// building the scene.
struct SceneFile::Shape {
  std::string name;
  std::string cls;
  std::vector<Shape> children;
  size_t node_count = 1;  // this node and everything below it

  const Shape* child(const std::string& n) const {
    for (const Shape& c : children)
      if (c.name == n) return &c;
    return nullptr;
  }
};

using SettingList = std::vector<std::pair<const PropertyInfo*, Variant>>;

// One entry as written in the document. Either type or instance is set, and children holds only
// the entries listed here, not the nodes an instance brings, which appear in Shape alone.
struct SceneFile::NodeData {
  std::string name;
  std::string type;  // the class made, for entries that are not instances
  std::string instance_path;
  std::shared_ptr<SceneResource> instance;
  SettingList settings;
  std::vector<std::string> groups;
  std::vector<NodeData> children;
};

// Settings for a node below the root, often inside an instance. cls is the class found while
// parsing; instantiate checks it again on the built node.
struct SceneFile::Override {
  std::string path;
  std::string cls;
  SettingList settings;
};

namespace {

// Kept per thread so that two threads loading the same scene at once are not mistaken for a cycle.
thread_local std::vector<std::string> t_scenes_loading;  // instance chain of the load on this thread

}  // namespace

// Holds the state of one from_json call. The resolver captures this, so a Parser must stay where
// it was made and not be copied or moved.
struct SceneFile::Parser {
  Parser(const std::string& label, ResourceLoader* loader) : _label(label), _loader(loader) {
    _resolver = [this](const std::string& path, std::string& error) -> std::shared_ptr<Resource> {
      if (!_loader) {
        error = "no resource loader for '" + path + "'";
        return nullptr;
      }
      return _loader->load(path, error);
    };
  }

  std::string error;

  // Returns false in every case so that a check can record its message and leave in one statement.
  // A message reads like "a.scene.json: node 'Level/Ball': unknown key 'x'".
  bool fail(const std::string& node_path, const std::string& message) {
    error = _label + ": " + (node_path.empty() ? "" : "node '" + node_path + "': ") + message;
    return false;
  }

  /// Converts one "settings" object for a node of class `cls`, in registration order.
  bool settings(const Json& j, const std::string& cls, const std::string& node_path, SettingList& out) {
    if (!j.is_object()) return fail(node_path, "\"settings\" must be an object");
    std::vector<const PropertyInfo*> order = ClassRegistry::all_properties(cls);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const PropertyInfo* p = ClassRegistry::find_property(cls, it.key());
      if (!p) return fail(node_path, "unknown setting '" + it.key() + "' for " + cls);
      Variant v;
      std::string why;
      if (!variant_from_json(*it, p->type, v, why, _resolver))
        return fail(node_path, "setting '" + it.key() + "': " + why);
      out.emplace_back(p, std::move(v));
    }
    // The JSON object yields its keys alphabetically, but one setting may change another, so they
    // are put back in registration order. If a class registers transform before position, the keys
    // arrive as position, transform with ranks 1 and 0, and are swapped.
    auto rank = [&](const PropertyInfo* p) { return std::find(order.begin(), order.end(), p) - order.begin(); };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    return true;
  }

  // Parses one entry and, recursively, its children. The type or instance is settled first because
  // it gives the class that settings are checked against and the child names already taken. After
  // a false return, out and shape are only partly filled and must be dropped.
  bool node(const Json& j, const std::string& parent_path, SceneFile::NodeData& out, SceneFile::Shape& shape);

  static bool shape_of(const SceneResource& scene, SceneFile::Shape& out, std::string& why);
  // Adds up node_count on the way back: a root with two leaves gives 1 + 1 + 1 = 3.
  static void shape_from_node(const Node* node, SceneFile::Shape& out) {
    out.name = node->get_name();
    out.cls = node->get_class();
    for (const Node* c : node->get_children()) {
      out.children.emplace_back();
      shape_from_node(c, out.children.back());
      out.node_count += out.children.back().node_count;
    }
  }

  // True means the limit is passed and the error is already set, so callers just return false.
  // Exactly MAX_NODES nodes are still accepted.
  bool too_many_nodes(const std::string& node_path, size_t count) {
    if (count <= SceneFile::MAX_NODES) return false;
    fail(node_path, "the scene expands to more than " + std::to_string(SceneFile::MAX_NODES) + " nodes");
    return true;
  }

  std::string _label;
  ResourceLoader* _loader;
  ResourceResolver _resolver;
};

// The shape of an instanced scene: from its document when it is a scene file, else by building
// it once (other scene resources, such as imported models, only know their tree once built).
bool SceneFile::Parser::shape_of(const SceneResource& scene, SceneFile::Shape& out, std::string& why) {
  if (auto* packed = dynamic_cast<const SceneFile*>(&scene)) {
    // A SceneFile has no shape when it was made empty or when pack could not validate its
    // document.
    if (!packed->_shape) {
      why = "the scene was not loaded from a file";
      return false;
    }
    // A full copy, because the caller renames the root and appends children to it while the
    // instanced scene stays shared through the cache.
    out = *packed->_shape;
    return true;
  }
  std::unique_ptr<Node> probe = scene.instantiate();
  if (!probe) {
    why = "the scene could not be built";
    return false;
  }
  shape_from_node(probe.get(), out);
  return true;
}

bool SceneFile::Parser::node(const Json& j, const std::string& parent_path, SceneFile::NodeData& out,
                       SceneFile::Shape& shape) {
  std::string here = parent_path;
  if (!j.is_object()) return fail(parent_path, "a node entry must be an object");
  if (j.contains("name")) {
    // A slash separates names in override paths, so a name containing one could not be addressed.
    if (!j["name"].is_string() || j["name"].get<std::string>().empty() ||
        j["name"].get<std::string>().find('/') != std::string::npos)
      return fail(parent_path, "\"name\" must be non-empty text without '/'");
    out.name = j["name"].get<std::string>();
  }
  // An instance may leave out its name and keep the one of its scene's root. Until that is known,
  // messages show "?", as in "Level/?".
  here = parent_path.empty() ? out.name : parent_path + "/" + (out.name.empty() ? "?" : out.name);
  for (auto it = j.begin(); it != j.end(); ++it) {
    static const std::set<std::string> kKeys = {"name", "type", "instance", "settings", "children", "groups"};
    if (!kKeys.count(it.key())) return fail(here, "unknown key '" + it.key() + "'");
  }
  bool has_type = j.contains("type"), has_instance = j.contains("instance");
  // Equal flags cover both wrong cases: neither key present, and both present.
  if (has_type == has_instance) return fail(here, "a node entry needs exactly one of \"type\" and \"instance\"");

  if (has_type) {
    if (!j["type"].is_string()) return fail(here, "\"type\" must be text");
    if (out.name.empty()) return fail(here, "missing \"name\"");
    out.type = j["type"].get<std::string>();
    const ClassInfo* info = ClassRegistry::find(out.type);
    if (!info) return fail(here, "unknown type '" + out.type + "'");
    if (info->is_resource || !ClassRegistry::is_parent_class(out.type, "Node"))
      return fail(here, "type '" + out.type + "' is not a node class");
    if (!info->factory) return fail(here, "type '" + out.type + "' cannot be instanced");
    shape.name = out.name;
    shape.cls = out.type;
  } else {
    if (!j["instance"].is_string()) return fail(here, "\"instance\" must be a scene path");
    out.instance_path = j["instance"].get<std::string>();
    if (!_loader) return fail(here, "no resource loader for instance '" + out.instance_path + "'");
    std::string why;
    // For a scene file this runs the ".scene.json" loader again on the same thread, which is where
    // cycles and deep nesting are caught. Its message comes back in why and gains this entry's
    // path in front.
    std::shared_ptr<Resource> res = _loader->load(out.instance_path, why);
    if (!res) return fail(here, "instance '" + out.instance_path + "': " + why);
    out.instance = std::dynamic_pointer_cast<SceneResource>(res);
    if (!out.instance) return fail(here, "instance '" + out.instance_path + "' is a " + res->get_class() + ", not a scene");
    if (!shape_of(*out.instance, shape, why)) return fail(here, "instance '" + out.instance_path + "': " + why);
    if (too_many_nodes(here, shape.node_count)) return false;
    if (!out.name.empty()) shape.name = out.name;
  }

  // For an instance, shape.cls is the class of the instanced scene's root, so settings here can
  // change that root only. Nodes further down are reached through "overrides".
  if (j.contains("settings") && !settings(j["settings"], shape.cls, here, out.settings)) return false;
  if (j.contains("groups")) {
    const Json& g = j["groups"];
    if (!g.is_array()) return fail(here, "\"groups\" must be a list of names");
    for (const Json& name : g) {
      if (!name.is_string() || name.get<std::string>().empty()) return fail(here, "\"groups\" must be a list of names");
      out.groups.push_back(name.get<std::string>());
    }
  }
  if (j.contains("children")) {
    const Json& kids = j["children"];
    if (!kids.is_array()) return fail(here, "\"children\" must be a list");
    // Names the instanced scene brought along count too; a set keeps the check constant-time.
    std::unordered_set<std::string> names;
    for (const SceneFile::Shape& c : shape.children) names.insert(c.name);
    for (const Json& kid : kids) {
      SceneFile::NodeData child;
      SceneFile::Shape child_shape;
      if (!node(kid, here, child, child_shape)) return false;
      // Uses the shape's name, which is also known for an instance without a "name". Two unnamed
      // instances of a scene whose root is "Ball" therefore collide, and the second must be given
      // a name.
      if (!names.insert(child_shape.name).second)
        return fail(here + "/" + child_shape.name, "another child of '" + here + "' has the same name");
      // Counts expanded nodes, not entries. Scenes that each have a root and two instances of the
      // scene before grow as 1, 3, 7, 15, so a few small files can describe a huge tree; checking
      // after each child stops that early.
      shape.node_count += child_shape.node_count;
      if (too_many_nodes(here, shape.node_count)) return false;
      out.children.push_back(std::move(child));
      shape.children.push_back(std::move(child_shape));
    }
  }
  return true;
}

// The constructor and destructor are defined here because the members need NodeData and Override
// as complete types.
SceneFile::SceneFile() = default;
SceneFile::~SceneFile() = default;

std::shared_ptr<SceneFile> SceneFile::from_json(Json owned_document, const std::string& label,
                                                    ResourceLoader* loader, std::string& error) {
  const Json& document = owned_document;
  Parser parser(label, loader);
  if (!document.is_object() || !document.contains("root")) {
    error = label + ": a scene must be an object with \"root\"";
    return nullptr;
  }
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() != "root" && it.key() != "overrides") {
      error = label + ": unknown key '" + it.key() + "'";
      return nullptr;
    }
  }
  auto scene = std::make_shared<SceneFile>();
  scene->_root = std::make_unique<NodeData>();
  auto shape = std::make_shared<Shape>();
  if (!parser.node(document["root"], "", *scene->_root, *shape)) {
    error = parser.error;
    return nullptr;
  }
  if (document.contains("overrides")) {
    const Json& overrides = document["overrides"];
    if (!overrides.is_object()) {
      error = label + ": \"overrides\" must be an object of node paths";
      return nullptr;
    }
    // Each path is walked through the shape from the root's children down. With root "Level", the
    // key "Goal/Net" looks up "Goal", then "Net" below it, and messages call it "Level/Goal/Net".
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      std::string full = shape->name + "/" + it.key();
      NodePath path(it.key());
      const Shape* target = shape.get();
      for (const std::string& n : path.names()) {
        // Parent steps and absolute paths are refused, so an override stays below the root. An
        // empty path is refused as well: the root takes its settings from its own entry.
        target = (n == ".." || path.is_absolute()) ? nullptr : target->child(n);
        if (!target) break;
      }
      if (!target || path.names().empty()) {
        parser.fail(full, "overrides a node that the scene does not have");
        error = parser.error;
        return nullptr;
      }
      Override o{it.key(), target->cls, {}};
      if (!parser.settings(*it, target->cls, full, o.settings)) {
        error = parser.error;
        return nullptr;
      }
      scene->_overrides.push_back(std::move(o));
    }
  }
  scene->_shape = std::move(shape);
  // Moved last because document is a reference to owned_document and is read until this point. The
  // scene keeps the JSON so that save can write it.
  scene->_document = std::move(owned_document);
  return scene;
}

std::shared_ptr<SceneFile> SceneFile::load_file(const std::string& file, ResourceLoader* loader, std::string& error) {
  // Files over MAX_FILE_BYTES are refused before any parsing. The file name also serves as the
  // label below, so syntax errors and node errors both start with it.
  std::optional<std::string> text = read_text_file(file, &error, MAX_FILE_BYTES);
  if (!text) return nullptr;
  JsonParseResult parsed = parse_json(*text);
  if (!parsed.ok) {
    error = file + ":" + std::to_string(parsed.error_line) + ": " + parsed.error_message;
    return nullptr;
  }
  return from_json(std::move(parsed.value), file, loader, error);
}

namespace {

// Registers the loader during static initialisation; the constant exists only to run the lambda.
[[maybe_unused]] const bool kSceneLoaderRegistered = [] {
  ResourceLoader::register_loader(".scene.json", [](const std::string& file, const std::string& resource_path,
                                                    std::string& error) -> std::shared_ptr<Resource> {
    auto& chain = t_scenes_loading;
    // If a instances b and b instances a, the chain is a, b when a comes up again, giving
    // "instance cycle: a -> b -> a". The cache cannot end this loop, since a scene enters it only
    // once its load has finished.
    if (std::find(chain.begin(), chain.end(), resource_path) != chain.end()) {
      std::string cycle;
      for (const std::string& p : chain) cycle += p + " -> ";
      error = "instance cycle: " + cycle + resource_path;
      return nullptr;
    }
    // Tested before the push, so at most MAX_INSTANCE_DEPTH scenes are being loaded inside one
    // another, which bounds the recursion.
    if (chain.size() >= SceneFile::MAX_INSTANCE_DEPTH) {
      error = file + ": instances nest more than " + std::to_string(SceneFile::MAX_INSTANCE_DEPTH) + " scenes deep";
      return nullptr;
    }
    chain.push_back(resource_path);
    auto scene = SceneFile::load_file(file, ResourceLoader::current(), error);
    // Removed after failure as well as success, so that a sibling entry may instance the same
    // scene again.
    chain.pop_back();
    return scene;
  });
  return true;
}();

// Stops at the first refused value and leaves the earlier ones applied, so callers drop the node
// when this returns false.
bool apply_settings(Node* node, const SettingList& settings, std::string& error) {
  for (const auto& [p, value] : settings) {
    std::string why;
    if (!p->set(node, value, why)) {
      error = "setting '" + p->name + "': " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

// Builds one entry and everything below it. owner is null only for the root of the document, which
// then becomes the owner of every entry underneath. On failure the partly built nodes are freed as
// the unique_ptrs go out of scope.
std::unique_ptr<Node> SceneFile::_build(const NodeData& data, Node* owner, std::string& error) const {
  std::unique_ptr<Node> node;
  if (data.instance) {
    node = data.instance->instantiate();
    if (!node) {
      error = "instance '" + data.instance_path + "' could not be built";
      return nullptr;
    }
    node->set_scene_file_path(data.instance_path);
    // Scene resources that leave owners unset still own what they built.
    std::vector<Node*> stack = node->get_children();
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // Only unset owners are filled in, so nodes that belong to an instance nested further down
      // keep their own root as owner.
      if (!n->get_owner()) n->set_owner(node.get());
      for (Node* c : n->get_children()) stack.push_back(c);
    }
  } else {
    node.reset(dynamic_cast<Node*>(ClassRegistry::instantiate(data.type)));
    if (!node) {
      error = "type '" + data.type + "' could not be made";
      return nullptr;
    }
  }
  if (!data.name.empty()) node->set_name(data.name);
  if (!apply_settings(node.get(), data.settings, error)) {
    error = "node '" + node->get_name() + "': " + error;
    return nullptr;
  }
  for (const std::string& g : data.groups) node->add_to_group(g);
  // An instance's root belongs to the outer scene while its contents belong to the instance root.
  // Packing relies on this difference to tell added children from those the instance brought.
  if (owner) node->set_owner(owner);
  Node* children_owner = owner ? owner : node.get();
  for (const NodeData& c : data.children) {
    std::unique_ptr<Node> child = _build(c, children_owner, error);
    if (!child) return nullptr;
    node->add_child(std::move(child));
  }
  return node;
}

std::unique_ptr<Node> SceneFile::instantiate() const {
  // Without entries the scene is either empty or a packed tree that failed validation;
  // _build_error then holds the reason.
  if (!_root) {
    log_error("Can't instantiate scene '%s': %s", get_path(), _build_error.empty() ? "it is empty" : _build_error);
    return nullptr;
  }
  std::string error;
  std::unique_ptr<Node> root = _build(*_root, nullptr, error);
  if (root) {
    // Applied once the tree is complete, so they win over both the entry's settings and those
    // stored in the instanced scene.
    for (const Override& o : _overrides) {
      Node* target = root->get_node_or_null(NodePath(o.path));
      // Parsing found this node in the shape, but an instanced resource may build a different tree
      // this time, so path and class are checked again. One failed override discards the whole
      // tree.
      if (!target || !target->is_class(o.cls)) {
        error = "override of '" + o.path + "': no " + o.cls + " at that path";
        root.reset();
        break;
      }
      if (!apply_settings(target, o.settings, error)) {
        error = "override of '" + o.path + "': " + error;
        root.reset();
        break;
      }
    }
  }
  if (!root) {
    log_error("Can't instantiate scene '%s': %s", get_path(), error);
    return nullptr;
  }
  root->set_scene_file_path(get_path());
  // Gives null when no shared_ptr owns this scene, where shared_from_this would throw.
  root->keep_scene_resource(weak_from_this().lock());
  return root;
}

// --- Packing ------------------------------------------------------------------------------------

namespace {

/// Settings of `node` that `probe` does not already have, in registration order. The probe takes
/// each chosen value so that settings implied by earlier ones (position after transform) are skipped.
Json diff_settings(const Node* node, Object* probe) {
  Json out = Json::object();
  for (const PropertyInfo* p : ClassRegistry::all_properties(node->get_class())) {
    // pack_node writes the name as a key of the entry itself.
    if (p->name == "name") continue;
    Variant want = p->get(node);
    // Without a probe there is nothing to compare with, so each setting is written.
    if (probe && p->get(probe) == want) continue;
    out[p->name] = variant_to_json(want);
    // An integer that matches a named enum value is written as that name instead of the number.
    for (const auto& [enum_name, enum_value] : p->type.enum_values)
      if (want.type() == Variant::Type::INT && want.as_int() == enum_value) out[p->name] = enum_name;
    std::string ignored;
    if (probe) p->set(probe, want, ignored);
  }
  return out;
}

Json diff_groups(const Node* node, const Node* probe) {
  Json out = Json::array();
  // Only groups added on top of the probe's are listed; a null probe lists them all.
  for (const std::string& g : node->get_groups())
    if (!probe || !probe->is_in_group(g)) out.push_back(g);
  return out;
}

void pack_node(const Node* node, const Node* scene_root, ResourceLoader* loader, Json& entry, Json& overrides);

// Records changed settings inside an instance by comparing it with fresh_root, a new copy of the
// same scene. Paths relative to the instance find the counterpart, while paths relative to the
// scene root become the keys. For an instance "Car" under the root, "Body/Wheel" is looked up and
// "Car/Body/Wheel" is written, which is the form from_json walks.
void pack_instance_contents(const Node* instance_root, const Node* node, const Node* fresh_root,
                            const Node* scene_root, Json& overrides) {
  for (const Node* c : node->get_children()) {
    // Direct children with another owner were added by the surrounding scene; pack_node writes
    // those as child entries.
    if (node == instance_root && c->get_owner() != instance_root) continue;  // appended children
    if (Node* counterpart = fresh_root->get_node_or_null(instance_root->get_path_to(c))) {
      Json settings = diff_settings(c, counterpart);
      if (!settings.empty()) overrides[scene_root->get_path_to(c).to_string()] = settings;
      pack_instance_contents(instance_root, c, fresh_root, scene_root, overrides);
    }
  }
}

void pack_node(const Node* node, const Node* scene_root, ResourceLoader* loader, Json& entry, Json& overrides) {
  entry["name"] = node->get_name();
  Json children = Json::array();
  // The root being packed is written by type even when it has a scene path, or the scene would
  // become an instance of itself.
  if (node != scene_root && !node->get_scene_file_path().empty()) {
    entry["instance"] = node->get_scene_file_path();
    std::unique_ptr<Node> fresh;
    if (loader) {
      std::string ignored;
      if (auto scene = std::dynamic_pointer_cast<SceneResource>(loader->load(node->get_scene_file_path(), ignored)))
        fresh = scene->instantiate();
    }
    // If the scene cannot be loaded or built, a plain object of the node's class is the baseline.
    // More settings may then count as changed, and contents are not compared.
    std::unique_ptr<Object> blank;
    Object* probe = fresh.get();
    if (!probe) {
      blank.reset(ClassRegistry::instantiate(node->get_class()));
      probe = blank.get();
    }
    Json settings = diff_settings(node, probe);
    if (!settings.empty()) entry["settings"] = settings;
    Json groups = diff_groups(node, fresh.get());
    if (!groups.empty()) entry["groups"] = groups;
    if (fresh) pack_instance_contents(node, node, fresh.get(), scene_root, overrides);
    for (const Node* c : node->get_children()) {
      // Nodes owned by the instance return with it when it is built, so writing them too would
      // create them twice.
      if (c->get_owner() == node) continue;
      Json child;
      pack_node(c, scene_root, loader, child, overrides);
      children.push_back(std::move(child));
    }
  } else {
    entry["type"] = node->get_class();
    std::unique_ptr<Object> blank(ClassRegistry::instantiate(node->get_class()));
    Json settings = diff_settings(node, blank.get());
    if (!settings.empty()) entry["settings"] = settings;
    Json groups = diff_groups(node, nullptr);
    if (!groups.empty()) entry["groups"] = groups;
    // A node made by type brings nothing along from a scene, so its children are written whatever
    // their owner.
    for (const Node* c : node->get_children()) {
      Json child;
      pack_node(c, scene_root, loader, child, overrides);
      children.push_back(std::move(child));
    }
  }
  if (!children.empty()) entry["children"] = children;
}

}  // namespace

std::shared_ptr<SceneFile> SceneFile::pack(const Node* root, ResourceLoader* loader) {
  if (!root) return nullptr;
  // Instances need a loader for comparing and for parsing again, so the tree's own is used when
  // none is passed.
  if (!loader && root->get_tree()) loader = &root->get_tree()->resources();
  Json entry = Json::object();
  Json overrides = Json::object();
  pack_node(root, root, loader, entry, overrides);
  Json document{{"root", entry}};
  if (!overrides.empty()) document["overrides"] = overrides;
  std::string error;
  // The document is passed as a copy because the failure branch below still needs it.
  std::shared_ptr<SceneFile> scene = from_json(document, "packed scene '" + root->get_name() + "'", loader, error);
  if (!scene) {
    // The failed scene is still returned: it can be saved, while instantiate logs the stored error
    // and returns null.
    scene = std::make_shared<SceneFile>();
    scene->_document = document;
    scene->_build_error = error;
  }
  return scene;
}

// Writes the stored document rather than rebuilding it from the parsed entries, so a loaded scene
// keeps the values it was read with.
bool SceneFile::save(const std::string& file, std::string* error) const {
  return write_text_file_atomic(file, print_json(_document) + "\n", error);
}

}  // namespace qv
