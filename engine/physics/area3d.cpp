#include "engine/physics/area3d.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"

namespace qv {

QV_REGISTER_CLASS(Area3D) {
  c.property("monitoring", &Area3D::set_monitoring, &Area3D::is_monitoring);
  c.property("monitorable", &Area3D::set_monitorable, &Area3D::is_monitorable);
}

Area3D::Area3D() = default;
Area3D::~Area3D() = default;

void Area3D::set_monitoring(bool monitoring) {
  SceneTree* tree = get_tree();
  if (tree && tree->is_in_physics_frame()) {
    // This step's overlaps are already computed and being reported; switch after it.
    tree->call_deferred(this, [this, monitoring] { _apply_monitoring(monitoring); });
    return;
  }
  _apply_monitoring(monitoring);
}

void Area3D::set_monitorable(bool monitorable) {
  SceneTree* tree = get_tree();
  if (tree && tree->is_in_physics_frame()) {
    tree->call_deferred(this, [this, monitorable] { _monitorable = monitorable; });
    return;
  }
  _monitorable = monitorable;
}

void Area3D::_apply_monitoring(bool monitoring) {
  if (_monitoring == monitoring) return;
  _monitoring = monitoring;
  if (!_world) return;
  if (monitoring) {
    // Filled at once so that a re-arm right after sees the bodies already inside; they are
    // reported as entered with the next step's events.
    _world->sync();
    std::vector<CollisionObject3D*> found = _world->query_area(this);
    _bodies.clear();
    _areas.clear();
    for (CollisionObject3D* o : found) {
      Entry e{WeakRef<CollisionObject3D>(o), o->get_instance_id(), true};
      (o->get_physics_mode() == Mode::AREA ? _areas : _bodies).push_back(e);
    }
    _detected = found;
    _detected_valid = true;
    return;
  }
  _pending_exits.clear();
  std::vector<Entry> bodies = std::move(_bodies);
  std::vector<Entry> areas = std::move(_areas);
  _bodies.clear();
  _areas.clear();
  _detected.clear();
  _detected_valid = false;
  int64_t frame = _world->current_event_frame();
  for (const Entry& e : bodies) {
    CollisionObject3D* o = e.object.get();
    if (o && !e.pending_enter) _emit_exited(o, frame);
    if (!is_inside_tree()) return;
  }
  for (const Entry& e : areas) {
    CollisionObject3D* o = e.object.get();
    if (o && !e.pending_enter) _emit_exited(o, frame);
    if (!is_inside_tree()) return;
  }
}

void Area3D::_emit_entered(CollisionObject3D* o, int64_t frame) {
  _last_event_frame = frame;
  if (o->get_physics_mode() == Mode::AREA) area_entered.emit(static_cast<Area3D*>(o));
  else body_entered.emit(o);
}

void Area3D::_emit_exited(CollisionObject3D* o, int64_t frame) {
  _last_event_frame = frame;
  if (o->get_physics_mode() == Mode::AREA) area_exited.emit(static_cast<Area3D*>(o));
  else body_exited.emit(o);
}

void Area3D::_deliver(const std::vector<CollisionObject3D*>& detected, int64_t frame) {
  auto seen = [&detected](uint64_t id) {
    return std::any_of(detected.begin(), detected.end(), [id](CollisionObject3D* o) { return o->get_instance_id() == id; });
  };
  // Objects that left the tree since the last step, if they still exist.
  std::vector<Entry> gone = std::move(_pending_exits);
  _pending_exits.clear();
  for (const Entry& e : gone) {
    if (CollisionObject3D* o = e.object.get()) _emit_exited(o, frame);
    if (!is_inside_tree() || !_monitoring) return;
  }
  for (std::vector<Entry>* list : {&_bodies, &_areas}) {
    // Bodies listed when monitoring went on are reported first.
    for (size_t i = 0; i < list->size(); ++i) {
      Entry& e = (*list)[i];
      if (!e.pending_enter) continue;
      e.pending_enter = false;
      if (CollisionObject3D* o = e.object.get()) _emit_entered(o, frame);
      if (!is_inside_tree() || !_monitoring) return;
    }
    // Then those that left, in list order.
    std::vector<Entry> snapshot = *list;
    for (const Entry& e : snapshot) {
      CollisionObject3D* o = e.object.get();
      if (o && seen(e.id)) continue;
      std::erase_if(*list, [&e](const Entry& x) { return x.id == e.id; });
      if (o) _emit_exited(o, frame);
      if (!is_inside_tree() || !_monitoring) return;
    }
  }
  // Then the newcomers, in instance id order (detected is sorted).
  for (CollisionObject3D* o : detected) {
    std::vector<Entry>& list = o->get_physics_mode() == Mode::AREA ? _areas : _bodies;
    uint64_t id = o->get_instance_id();
    if (std::any_of(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; })) continue;
    if (o->_world == nullptr) continue;  // left the tree during an earlier handler
    list.push_back({WeakRef<CollisionObject3D>(o), id, false});
    _emit_entered(o, frame);
    if (!is_inside_tree() || !_monitoring) return;
  }
}

void Area3D::_remove_object(CollisionObject3D* o) {
  uint64_t id = o->get_instance_id();
  for (std::vector<Entry>* list : {&_bodies, &_areas}) {
    auto it = std::find_if(list->begin(), list->end(), [id](const Entry& e) { return e.id == id; });
    if (it == list->end()) continue;
    if (!it->pending_enter) _pending_exits.push_back(*it);
    list->erase(it);
  }
}

void Area3D::_exit_tree() {
  _pending_exits.clear();
  _bodies.clear();
  _areas.clear();
  _detected.clear();
  _detected_valid = false;
  CollisionObject3D::_exit_tree();
}

std::vector<Node*> Area3D::get_overlapping_bodies() const {
  std::vector<Node*> out;
  for (const Entry& e : _bodies)
    if (CollisionObject3D* o = e.object.get()) out.push_back(o);
  return out;
}

std::vector<Area3D*> Area3D::get_overlapping_areas() const {
  std::vector<Area3D*> out;
  for (const Entry& e : _areas)
    if (CollisionObject3D* o = e.object.get()) out.push_back(static_cast<Area3D*>(o));
  return out;
}

bool Area3D::overlaps_body(const Node* body) const {
  return body && std::any_of(_bodies.begin(), _bodies.end(), [body](const Entry& e) { return e.object.get() == body; });
}

bool Area3D::overlaps_area(const Area3D* area) const {
  return area && std::any_of(_areas.begin(), _areas.end(), [area](const Entry& e) { return e.object.get() == area; });
}

bool Area3D::has_overlapping_bodies() const { return !get_overlapping_bodies().empty(); }
bool Area3D::has_overlapping_areas() const { return !get_overlapping_areas().empty(); }

}  // namespace qv
