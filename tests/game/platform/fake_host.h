/*
 * Stands in for the mini-game host by answering method calls from a table and recording them, so a
 * test can set what the host says and then check what it was asked. The host hands out one global
 * object, which holds the bridge object as a child; callbacks passed to the bridge are found again
 * in its recorded arguments and fired from there. Tests change the answers, the object tree or the
 * callback limit before the code under test runs to make a chosen step fail.
 */
#pragma once
// A scriptable mini-game host: GameGlobal with QuorvelPlatformBridge, whose answers tests set,
// and the registered show/hide callbacks tests can call as the host would.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/host_bridge.h"

namespace qv::test {

class FakeHostObject : public HostObject {
 public:
  std::map<std::string, std::shared_ptr<HostObject>> children;
  std::map<std::string, Variant> answers;  ///< Method name -> answer (missing: nil).
  std::vector<std::string> calls;
  std::vector<Array> call_args;

  std::shared_ptr<HostObject> get_object(const std::string& name) override {
    auto it = children.find(name);
    return it == children.end() ? nullptr : it->second;
  }
  Variant call(const std::string& method, const Array& args) override {
    // Recorded before the lookup, so a method with no answer is logged too. calls and call_args
    // grow together, and registered() relies on their sharing an index.
    calls.push_back(method);
    call_args.push_back(args);
    auto it = answers.find(method);
    return it == answers.end() ? Variant() : it->second;
  }
};

class FakeHost : public HostBridge {
 public:
  FakeHost() {
    global = std::make_shared<FakeHostObject>();
    bridge = std::make_shared<FakeHostObject>();
    global->children["QuorvelPlatformBridge"] = bridge;
    bridge->answers = {{"getRuntimeName", Variant("wechat_minigame")},
                       {"supportsPersistentStorage", Variant(true)},
                       {"supportsLifecycle", Variant(true)},
                       {"registerLifecycleCallbacks", Variant(true)}};
  }

  std::shared_ptr<HostObject> get_global_object(const std::string& name) override {
    return has_global && name == "GameGlobal" ? global : nullptr;
  }
  std::shared_ptr<HostCallback> create_callback(HostCallback::Handler handler) override {
    // Checked before counting: with a limit of 1 the first callback is made and the second request
    // gets null.
    if (callbacks_made >= callback_limit) return nullptr;
    ++callbacks_made;
    return std::make_shared<HostCallback>(std::move(handler));
  }

  /// The callback registered at `index` (0 show, 1 hide), or null.
  std::shared_ptr<HostCallback> registered(size_t index) const {
    // Takes the first registration that has enough arguments. One the host answered with a refusal
    // still counts, since it was recorded all the same.
    for (size_t i = 0; i < bridge->calls.size(); ++i) {
      if (bridge->calls[i] != "registerLifecycleCallbacks" || bridge->call_args[i].size() <= index) continue;
      return std::dynamic_pointer_cast<HostCallback>(bridge->call_args[i][index].as_resource());
    }
    return nullptr;
  }
  void show() const {
    if (auto cb = registered(0)) cb->call();
  }
  void hide() const {
    if (auto cb = registered(1)) cb->call();
  }

  std::shared_ptr<FakeHostObject> global;
  std::shared_ptr<FakeHostObject> bridge;
  bool has_global = true;
  int callback_limit = 1 << 30;
  int callbacks_made = 0;
};

}  // namespace qv::test
