#pragma once
/// Typed events. Handlers run synchronously, in connection order.
///
/// A connection made on behalf of an object is dropped when that object is freed. Connecting a
/// member function is detectable with is_connected, so "connect once" holds. Emitting from inside
/// a handler is allowed; handlers connected during an emission are first called by the next one,
/// and a handler disconnected during an emission is not called by it.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace qv {

enum ConnectFlags : uint32_t {
  CONNECT_DEFAULT = 0,
  CONNECT_ONE_SHOT = 1,  ///< Disconnected before its first call.
};

/// A typed event with handlers called in connection order.
template <typename... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;
  using ConnectionId = uint64_t;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  /// Connects a member function of `target`; dropped when `target` is freed.
  template <typename T, typename... MArgs>
  ConnectionId connect(T* target, void (T::*method)(MArgs...), uint32_t flags = CONNECT_DEFAULT) {
    auto slot = std::make_shared<Slot>();
    slot->owner = target->handle();
    slot->has_owner = true;
    slot->fn = [target, method](Args... args) { (target->*method)(args...); };
    slot->key_object = target;
    static_assert(sizeof(method) <= sizeof(Slot::key_method), "member pointer too large");
    std::memcpy(slot->key_method.data(), &method, sizeof(method));
    slot->has_key = true;
    return add(std::move(slot), flags);
  }

  /// Connects a function on behalf of `owner` (may be null: then it lives as long as the signal).
  ConnectionId connect(Object* owner, Handler fn, uint32_t flags = CONNECT_DEFAULT) {
    auto slot = std::make_shared<Slot>();
    if (owner) {
      slot->owner = owner->handle();
      slot->has_owner = true;
    }
    slot->fn = std::move(fn);
    return add(std::move(slot), flags);
  }

  template <typename T, typename... MArgs>
  bool is_connected(const T* target, void (T::*method)(MArgs...)) const {
    return find(target, method) != _slots.end();
  }
  /// Connects a member function of `target` unless that pair is connected already; true when it
  /// connected now.
  template <typename T, typename... MArgs>
  bool connect_once(T* target, void (T::*method)(MArgs...)) {
    if (is_connected(target, method)) return false;
    connect(target, method);
    return true;
  }
  bool is_connected(ConnectionId id) const {
    for (const auto& s : _slots)
      if (s->id == id && s->alive()) return true;
    return false;
  }

  template <typename T, typename... MArgs>
  void disconnect(const T* target, void (T::*method)(MArgs...)) {
    auto it = find(target, method);
    if (it != _slots.end()) {
      (*it)->connected = false;
      _slots.erase(it);
    }
  }
  void disconnect(ConnectionId id) {
    for (auto it = _slots.begin(); it != _slots.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->connected = false;
        _slots.erase(it);
        return;
      }
    }
  }
  void disconnect_all() {
    for (auto& s : _slots) s->connected = false;
    _slots.clear();
  }

  /// Calls every live handler in connection order.
  void emit(Args... args) {
    if (_slots.empty()) return;
    std::vector<std::shared_ptr<Slot>> snapshot = _slots;
    bool prune = false;
    for (auto& slot : snapshot) {
      if (!slot->alive()) {
        prune = true;
        continue;
      }
      if (slot->one_shot) {
        slot->connected = false;
        prune = true;
      }
      slot->fn(args...);
    }
    if (prune) prune_dead();
  }

  /// Live connections.
  int connection_count() const {
    int n = 0;
    for (const auto& s : _slots)
      if (s->alive()) ++n;
    return n;
  }

 private:
  struct Slot {
    ConnectionId id = 0;
    std::shared_ptr<ObjectHandle> owner;
    bool has_owner = false;
    Handler fn;
    const void* key_object = nullptr;
    std::array<unsigned char, 16> key_method{};
    bool has_key = false;
    bool one_shot = false;
    bool connected = true;
    bool alive() const { return connected && (!has_owner || (owner && owner->object)); }
  };

  ConnectionId add(std::shared_ptr<Slot> slot, uint32_t flags) {
    slot->id = ++_next_id;
    slot->one_shot = (flags & CONNECT_ONE_SHOT) != 0;
    ConnectionId id = slot->id;
    _slots.push_back(std::move(slot));
    return id;
  }

  template <typename T, typename M>
  typename std::vector<std::shared_ptr<Slot>>::const_iterator find(const T* target, M method) const {
    std::array<unsigned char, 16> key{};
    std::memcpy(key.data(), &method, sizeof(method));
    for (auto it = _slots.begin(); it != _slots.end(); ++it) {
      const Slot& s = **it;
      if (s.has_key && s.alive() && s.key_object == static_cast<const void*>(target) && s.key_method == key) return it;
    }
    return _slots.end();
  }

  void prune_dead() {
    std::erase_if(_slots, [](const std::shared_ptr<Slot>& s) { return !s->alive(); });
  }

  std::vector<std::shared_ptr<Slot>> _slots;
  ConnectionId _next_id = 0;
};

}  // namespace qv
