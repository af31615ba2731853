#pragma once
/// The two group contracts of the lifecycle service, and the audio suspension it asks for.

#include <string>

namespace qv {

/// A member of the group `quorvel_persistent_store`: saves its state at once on a host hide.
class PersistentStore {
 public:
  virtual ~PersistentStore() = default;
  /// Saves now; true when the state is saved.
  virtual bool flush_persistent_state() = 0;
};

/// A persistent store that can say why its last flush failed.
class PersistenceErrorSource {
 public:
  virtual ~PersistenceErrorSource() = default;
  virtual std::string get_last_persistence_error() const = 0;
};

/// A member of the group `quorvel_lifecycle_input_receiver`: drops every input it holds so that
/// nothing stays charged, held or queued across a hide.
class LifecycleInputReceiver {
 public:
  virtual ~LifecycleInputReceiver() = default;
  virtual void cancel_inputs_for_lifecycle() = 0;
};

/// A service whose players pause while the host hides the game.
class LifecycleAudioSuspension {
 public:
  virtual ~LifecycleAudioSuspension() = default;
  virtual void set_lifecycle_suspended(bool value) = 0;
};

}  // namespace qv
