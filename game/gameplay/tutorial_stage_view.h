#pragma once
/// What the tutorial level asks of its on-screen tour: which tutorial stage is current.

namespace qv {

/// The tutorial overlay; the tutorial level root tells it each stage it enters.
class TutorialStageView {
 public:
  virtual ~TutorialStageView() = default;
  /// 0 move, 1 approach the ball, 2 kick, 3 completed.
  virtual void set_tutorial_stage(int stage) = 0;
};

}  // namespace qv
