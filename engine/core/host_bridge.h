#pragma once
/// The bridge to the scripts of a host that embeds the game (a mini-game runtime): named global
/// objects of the host, calls of their methods, and game handlers the host may call back.
///
/// Desktop builds have no host, so the tree's HostBridgeAccess holds no bridge; a host build (or a
/// test double) installs one before the global services start.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/resource.h"
#include "engine/core/tree_extension.h"
#include "engine/core/variant.h"

namespace qv {

class SceneTree;

/// A game handler wrapped so the host can call it; passed to host methods as a Variant argument.
class HostCallback : public Resource {
  QV_CLASS(HostCallback, Resource)

 public:
  using Handler = std::function<Variant(const Array& args)>;

  HostCallback() = default;
  explicit HostCallback(Handler handler) : _handler(std::move(handler)) {}

  /// Runs the handler synchronously, inside the host's call.
  Variant call(const Array& args = {}) const { return _handler ? _handler(args) : Variant(); }

 private:
  Handler _handler;
};

/// An object living on the host's side.
class HostObject {
 public:
  virtual ~HostObject() = default;
  /// The object stored under `name` on this one, or null when it has none.
  virtual std::shared_ptr<HostObject> get_object(const std::string& name) = 0;
  /// Calls a method synchronously; nil when the method is missing or answers nothing.
  virtual Variant call(const std::string& method, const Array& args = {}) = 0;
};

/// What the host offers to the game.
class HostBridge {
 public:
  virtual ~HostBridge() = default;
  /// A named global object of the host ("GameGlobal"), or null when the host has none.
  virtual std::shared_ptr<HostObject> get_global_object(const std::string& name) = 0;
  /// Wraps a handler as a host-callable callback, or null when the host cannot make one.
  virtual std::shared_ptr<HostCallback> create_callback(HostCallback::Handler handler) = 0;
};

/// Per-tree access to the host bridge (none unless installed).
class HostBridgeAccess : public TreeExtension {
 public:
  explicit HostBridgeAccess(SceneTree& /*tree*/) {}

  HostBridge* get_bridge() const { return _bridge.get(); }
  void set_bridge(std::shared_ptr<HostBridge> bridge) { _bridge = std::move(bridge); }

 private:
  std::shared_ptr<HostBridge> _bridge;
};

/// Whether a host answer counts as true: false, 0, "", nil and empty containers do not.
bool host_value_is_truthy(const Variant& value);

}  // namespace qv
