#pragma once
/// Where the mixed signal goes. The backend decides how many frames to mix each frame: the null
/// backend follows the tree's clock, the device backend keeps a short queue ahead of the device.

#include <memory>
#include <string>
#include <vector>

namespace qv {

class AudioServer;

/// Takes the mixed signal: the OpenAL device, or nothing (null backend).
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  /// Once per frame, from the tree's audio step: mix through server.mix() what is owed.
  virtual void update(AudioServer& server, double delta) = 0;
};

/// Mixes exactly the frame's time worth of audio and drops it (headless runs and tests).
class NullAudioBackend : public AudioBackend {
 public:
  const char* name() const override { return "null"; }
  void update(AudioServer& server, double delta) override;

 private:
  double _owed_frames = 0.0;
};

/// The default OpenAL device with one streaming source fed from the mixer; null with `error`
/// filled when no device or context can be had.
std::unique_ptr<AudioBackend> create_openal_backend(std::string& error);

}  // namespace qv
