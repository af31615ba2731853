#include "engine/physics/area3d.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"

namespace qv {

QV_REGISTER_CLASS(Area3D) {
  c.property("monitoring", &Area3D::set_monitoring, &Area3D::is_monitoring);
  c.property("monitorable", &Area3D::set_monitorable, &Area3D::is_monitorable);
}

Area3D::Area3D() { _as_area = this; }
Area3D::~Area3D() { _as_area = nullptr; }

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

void Area3D::_set_detected(const std::vector<CollisionObject3D*>& found) {
  // Most steps find what the last one found: keep the list (and its references) then.
  auto same = [](const Detected& d, const CollisionObject3D* o) {
    return d.object.get() == o && d.id == o->get_instance_id() && d.registration == o->_registration;
  };
  if (_detected_valid && std::equal(_detected.begin(), _detected.end(), found.begin(), found.end(), same)) return;
  _detected.clear();
  for (CollisionObject3D* o : found) _detected.push_back({WeakRef<CollisionObject3D>(o), o->get_instance_id(), o->_registration});
  _detected_valid = true;
}

void Area3D::_apply_monitoring(bool monitoring) {
  if (_monitoring == monitoring) return;
  _monitoring = monitoring;
  if (!_world) return;
  if (monitoring) {
    // Filled at once so that a re-arm right after sees the bodies already inside; those still
    // inside at the next step are reported as entered then.
    _world->sync();
    std::vector<CollisionObject3D*> found = _world->query_area(this);
    _bodies.clear();
    _areas.clear();
    for (CollisionObject3D* o : found) {
      Entry e{WeakRef<CollisionObject3D>(o), o->get_instance_id(), true};
      (o->get_physics_mode() == Mode::AREA ? _areas : _bodies).push_back(e);
    }
    _set_detected(found);
    return;
  }
  std::vector<Entry> entries = std::move(_bodies);
  entries.insert(entries.end(), _areas.begin(), _areas.end());
  _bodies.clear();
  _areas.clear();
  _detected.clear();
  _detected_valid = false;
  int64_t frame = _world->current_event_frame();
  // Every reported one exits, even if a handler switches monitoring on again meanwhile (those
  // inside are then listed anew and entered at the next step).
  for (const Entry& e : entries) {
    if (is_being_freed()) return;
    CollisionObject3D* o = e.object.get();
    if (o && !e.pending_enter) _emit_exited(o, frame);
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

bool Area3D::_is_detected(const Entry& entry, const std::vector<Detected>& detected) const {
  CollisionObject3D* o = entry.object.get();
  if (!o || o->_world != _world) return false;
  // Found in the visit it is in now: one that left and came back since is not seen yet.
  return std::any_of(detected.begin(), detected.end(), [&](const Detected& d) {
    return d.id == entry.id && d.registration == o->_registration;
  });
}

void Area3D::_deliver(const std::vector<Detected>& detected, int64_t frame) {
  // Handlers may free, move or switch anything; stop once this volume is no longer the one
  // that was stepped (left the world, came back, or stopped monitoring).
  const uint64_t registration = _registration;
  auto stepped = [&] { return _world && _registration == registration && _monitoring && !is_being_freed(); };
  auto find = [](std::vector<Entry>& list, uint64_t id) {
    return std::find_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
  };
  for (std::vector<Entry>* list : {&_bodies, &_areas}) {
    // Listed when monitoring went on: entered if still inside, dropped unreported otherwise.
    std::vector<uint64_t> pending;
    for (const Entry& e : *list)
      if (e.pending_enter) pending.push_back(e.id);
    for (uint64_t id : pending) {
      auto it = find(*list, id);
      if (it == list->end() || !it->pending_enter) continue;
      if (!_is_detected(*it, detected)) {
        list->erase(it);
        continue;
      }
      it->pending_enter = false;
      _emit_entered(it->object.get(), frame);
      if (!stepped()) return;
    }
    // Then those that left, in list order.
    std::vector<uint64_t> listed;
    for (const Entry& e : *list) listed.push_back(e.id);
    for (uint64_t id : listed) {
      auto it = find(*list, id);
      if (it == list->end() || it->pending_enter || _is_detected(*it, detected)) continue;
      CollisionObject3D* o = it->object.get();
      list->erase(it);
      if (o) _emit_exited(o, frame);
      if (!stepped()) return;
    }
  }
  // Then the newcomers, in instance id order (detected is sorted).
  for (const Detected& d : detected) {
    CollisionObject3D* o = d.object.get();
    if (!o || o->_world != _world || o->_registration != d.registration) continue;
    std::vector<Entry>& list = o->get_physics_mode() == Mode::AREA ? _areas : _bodies;
    if (find(list, d.id) != list.end()) continue;
    list.push_back({WeakRef<CollisionObject3D>(o), d.id, false});
    _emit_entered(o, frame);
    if (!stepped()) return;
  }
}

void Area3D::_remove_object(CollisionObject3D* o) {
  uint64_t id = o->get_instance_id();
  std::erase_if(_detected, [id](const Detected& d) { return d.id == id; });
  for (std::vector<Entry>* list : {&_bodies, &_areas}) {
    auto it = std::find_if(list->begin(), list->end(), [id](const Entry& e) { return e.id == id; });
    if (it == list->end()) continue;
    bool reported = !it->pending_enter;
    list->erase(it);
    if (reported && !is_being_freed() && _world) _world->_queue_exit(this, o);
  }
}

void Area3D::_exit_tree() {
  // Leaving the tree ends every overlap; reported ones exit once the removal has finished,
  // unless this volume is being freed.
  if (_world && !is_being_freed()) {
    for (std::vector<Entry>* list : {&_bodies, &_areas})
      for (const Entry& e : *list)
        if (CollisionObject3D* o = e.object.get(); o && !e.pending_enter) _world->_queue_exit(this, o);
  }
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
