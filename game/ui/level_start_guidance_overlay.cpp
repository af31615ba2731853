/*
 * Walks the player through a short series of callouts with arrows, one step at a time, when a
 * level starts with its touch controls visible. _ready checks the authored nodes and stops there
 * if one is missing. After that a start request runs, is refused or stays pending for _process to
 * retry. The show_guidance animation is the clock: each time it finishes the next step starts, and
 * after the last one the overlay hides. Meanwhile _process redoes the layout and adds the motion
 * on top. A failed level arms a replay for the next reset.
 */
#include "game/ui/level_start_guidance_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/animation_player.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/levels/level_manager.h"
#include "game/ui/layout_safe_rect.h"
#include "game/ui/overlay_layout.h"
#include "game/ui/translation_lookup.h"

namespace qv {

QV_REGISTER_CLASS(LevelStartGuidanceOverlay) {
  using O = LevelStartGuidanceOverlay;
  c.property("objective_target_path", &O::objective_target_path)
      .property("objective_callout_path", &O::objective_callout_path)
      .property("objective_label_path", &O::objective_label_path)
      .property("objective_arrow_path", &O::objective_arrow_path)
      .property("hint_target_path", &O::hint_target_path)
      .property("hint_callout_path", &O::hint_callout_path)
      .property("hint_label_path", &O::hint_label_path)
      .property("hint_arrow_path", &O::hint_arrow_path)
      .property("assist_push_target_path", &O::assist_push_target_path)
      .property("assist_push_callout_path", &O::assist_push_callout_path)
      .property("assist_push_label_path", &O::assist_push_label_path)
      .property("assist_push_arrow_path", &O::assist_push_arrow_path)
      .property("reset_target_path", &O::reset_target_path)
      .property("reset_callout_path", &O::reset_callout_path)
      .property("reset_label_path", &O::reset_label_path)
      .property("reset_arrow_path", &O::reset_arrow_path)
      .property("kick_target_path", &O::kick_target_path)
      .property("kick_callout_path", &O::kick_callout_path)
      .property("kick_label_path", &O::kick_label_path)
      .property("kick_arrow_path", &O::kick_arrow_path)
      .property("level_manager_path", &O::level_manager_path)
      .property("mobile_controls_path", &O::mobile_controls_path)
      .property("animation_player_path", &O::animation_player_path)
      .property("show_assist_push_guidance", &O::show_assist_push_guidance);
}

namespace {

/// The sizes of one layout class; callouts and fonts are drawn at twice the base values.
struct GuidanceSizes {
  // The constants below fill these fields by position, so the order here and there must match.
  // Margins, gaps and the arrow are used undoubled: with kRegular the objective callout is drawn
  // 720 by 188 with font size 44, while the margin stays 18 and the arrow 66.
  float margin, row_gap, callout_height;
  float hint_width, objective_width, reset_width, kick_width, assist_push_width;
  float font_size, kick_gap, arrow_size;
};

constexpr GuidanceSizes kRegular{18, 16, 94, 276, 360, 260, 330, 280, 22, 24, 66};
constexpr GuidanceSizes kCompact{14, 12, 78, 220, 300, 220, 280, 200, 18, 18, 54};
constexpr GuidanceSizes kCompactWithAssistPush{14, 12, 78, 220, 270, 170, 280, 200, 16, 18, 54};

constexpr double kEntranceSeconds = 0.35;
constexpr float kArrowAlong = 0.56f;

// Moves a rect into bounds without resizing it. For a rect larger than the bounds the upper limit
// falls below the lower one, a pair for which std::clamp has no defined result: a width of 720 in
// bounds from 0 to 600 gives limits 0 and -120.
Rect2 clamp_into(Rect2 rect, const Rect2& bounds) {
  rect.position.x = clamp_lower_first(rect.position.x, bounds.position.x, bounds.end().x - rect.size.x);
  rect.position.y = clamp_lower_first(rect.position.y, bounds.position.y, bounds.end().y - rect.size.y);
  return rect;
}

Rect2 shrink(const Rect2& rect, float by) { return {rect.position + Vector2(by), rect.size - Vector2(2.0f * by)}; }

// The pivot goes to the centre so that later scaling, and the arrow's rotation, keep the middle of
// the control in place.
void place(Control* control, const Rect2& rect) {
  place_top_left(control, rect.position, rect.size);
  control->set_pivot_offset(rect.size * 0.5f);
}

// Two mirrored power curves that meet at 0.5. With exponent 1.8, p = 0.25 gives about 0.144 and p
// = 0.75 about 0.856. p must stay within 0 to 1, since std::pow returns NaN for a negative base
// with a fractional exponent; _apply_motion clamps it.
float in_out_ease(float p, float exponent) {
  return p < 0.5f ? 0.5f * std::pow(2.0f * p, exponent) : 1.0f - 0.5f * std::pow(2.0f * (1.0f - p), exponent);
}

}  // namespace

LevelStartGuidanceOverlay::LevelStartGuidanceOverlay() {
  _objective.key = "objective";
  _objective.text_key = "LEVEL_START_GUIDANCE_OBJECTIVE";
  _objective.callout_name = "ObjectiveCallout";
  _hint.key = "hint";
  _hint.text_key = "LEVEL_START_GUIDANCE_HINT";
  _hint.callout_name = "HintCallout";
  _assist_push.key = "assist_push";
  _assist_push.text_key = "LEVEL_START_GUIDANCE_ASSIST_PUSH";
  _assist_push.callout_name = "AssistPushCallout";
  _reset.key = "reset";
  _reset.text_key = "LEVEL_START_GUIDANCE_RESET";
  _reset.callout_name = "ResetCallout";
  _kick.key = "kick";
  _kick.text_key = "LEVEL_START_GUIDANCE_KICK";
  _kick.callout_name = "KickCallout";
}

LevelStartGuidanceOverlay::~LevelStartGuidanceOverlay() = default;

// --- Set-up -----------------------------------------------------------------------------------

void LevelStartGuidanceOverlay::_ready() {
  // Ignoring the mouse, hiding and switching processing off come before the check, so an overlay
  // that fails it stays hidden and idle.
  set_mouse_filter(MouseFilter::IGNORE);
  hide();
  set_process(false);
  _lookup_nodes();
  _contract_valid = _check_contract();
  if (!_contract_valid) return;
  _hide_all();
  _fill_labels();
  LevelManager* level = _level_manager.get();
  level->level_state_changed.connect_once(this, &LevelStartGuidanceOverlay::_on_level_state_changed);
  level->level_reset.connect_once(this, &LevelStartGuidanceOverlay::_on_level_reset);
  _animation_player->animation_finished.connect_once(this, &LevelStartGuidanceOverlay::_on_animation_finished);
  call_deferred([this] { _request_start(); });
}

void LevelStartGuidanceOverlay::_lookup_nodes() {
  auto resolve = [this](StepNodes& step, const NodePath& target, const NodePath& callout, const NodePath& label,
                        const NodePath& arrow) {
    step.target = get_node_as<Control>(target);
    step.callout = get_node_as<Panel>(callout);
    step.label = get_node_as<Label>(label);
    step.arrow = get_node_as<TextureRect>(arrow);
  };
  resolve(_objective, objective_target_path, objective_callout_path, objective_label_path, objective_arrow_path);
  resolve(_hint, hint_target_path, hint_callout_path, hint_label_path, hint_arrow_path);
  resolve(_assist_push, assist_push_target_path, assist_push_callout_path, assist_push_label_path,
          assist_push_arrow_path);
  resolve(_reset, reset_target_path, reset_callout_path, reset_label_path, reset_arrow_path);
  resolve(_kick, kick_target_path, kick_callout_path, kick_label_path, kick_arrow_path);
  _level_manager = get_node_as<LevelManager>(level_manager_path);
  _mobile_controls = get_node_as<Control>(mobile_controls_path);
  _animation_player = get_node_as<AnimationPlayer>(animation_player_path);
}

// Reports each missing node before returning, so one run shows the whole list. The assist-push
// callout, label and arrow are required even when that step is off; its target is required when
// the step is on.
bool LevelStartGuidanceOverlay::_check_contract() {
  bool complete = true;
  auto require = [&complete](bool present, const char* what) {
    if (present) return;
    log_error("LevelStartGuidanceOverlay is missing authored %s.", what);
    complete = false;
  };
  require(bool(_level_manager), "level manager");
  require(bool(_mobile_controls), "MobileControls");
  require(bool(_hint.target), "RewardHintPanel/HintButton");
  require(bool(_objective.target), "TopObjectiveBanner");
  require(bool(_reset.target), "MobileControls/ResetButton");
  require(bool(_kick.target), "MobileControls/KickButton");
  require(bool(_hint.callout), "HintCallout");
  require(bool(_assist_push.callout), "AssistPushCallout");
  require(bool(_objective.callout), "ObjectiveCallout");
  require(bool(_reset.callout), "ResetCallout");
  require(bool(_kick.callout), "KickCallout");
  require(bool(_hint.label), "HintCallout/Label");
  require(bool(_assist_push.label), "AssistPushCallout/Label");
  require(bool(_objective.label), "ObjectiveCallout/Label");
  require(bool(_reset.label), "ResetCallout/Label");
  require(bool(_kick.label), "KickCallout/Label");
  require(bool(_hint.arrow), "ArrowLayer/HintArrow");
  require(bool(_assist_push.arrow), "ArrowLayer/AssistPushArrow");
  require(bool(_objective.arrow), "ArrowLayer/ObjectiveArrow");
  require(bool(_reset.arrow), "ArrowLayer/ResetArrow");
  require(bool(_kick.arrow), "ArrowLayer/KickArrow");
  require(bool(_animation_player), "AnimationPlayer");
  if (show_assist_push_guidance && !_assist_push.target) {
    log_error("LevelStartGuidanceOverlay requires AssistPushRewardPanel/AssistButton when assist-push guidance is "
              "enabled.");
    complete = false;
  }
  if (!complete) return false;
  // The level root is a LevelManager, which carries both events.
  const auto animation = _animation_player->get_animation(GUIDANCE_ANIMATION);
  if (!animation) {
    log_error("LevelStartGuidanceOverlay is missing the authored show_guidance animation.");
    return false;
  }
  // The tolerance is a millisecond: a length 0.0004 off passes, one 0.002 off is refused.
  if (std::abs(double(animation->length) - EXPECTED_DURATION_SECONDS) > 1e-3) {
    log_error("LevelStartGuidanceOverlay animation must be exactly %.1f seconds, got %.3f.", EXPECTED_DURATION_SECONDS,
              double(animation->length));
    return false;
  }
  return true;
}

// Gives the playing order: four steps, or five with assist-push. The pointers refer to members of
// this object, so they are valid as long as it lives.
std::vector<LevelStartGuidanceOverlay::StepNodes*> LevelStartGuidanceOverlay::_enabled_steps() {
  std::vector<StepNodes*> steps{&_objective, &_hint};
  if (show_assist_push_guidance) steps.push_back(&_assist_push);
  steps.push_back(&_reset);
  steps.push_back(&_kick);
  return steps;
}

void LevelStartGuidanceOverlay::_hide_all() {
  // Covers the assist-push step even when it is off, so nodes authored visible do not stay on
  // screen. Scale returns to 1 because _apply_motion leaves it wherever the wave stood.
  for (StepNodes* step : {&_objective, &_hint, &_assist_push, &_reset, &_kick}) {
    for (Control* node : {step->callout.get(), step->arrow.get()}) {
      if (!node) continue;
      node->hide();
      node->set_scale(Vector2(1.0f));
    }
  }
}

void LevelStartGuidanceOverlay::_fill_labels() {
  for (StepNodes* step : _enabled_steps()) {
    Label* label = step->label.get();
    if (!label) continue;
    const TranslationLookup lookup = look_up_translation(this, step->text_key);
    if (lookup.status != TranslationLookup::FOUND)
      log_error("LevelStartGuidanceOverlay is missing translation key %s for locale %s.", step->text_key,
                lookup.locale);
    // The text is already translated, so automatic translation is turned off for the label. A
    // MISSING key is shown as itself; another unsuccessful status is logged but still uses the
    // text the lookup returned.
    label->set_auto_translate(false);
    label->set_text(lookup.status == TranslationLookup::MISSING ? std::string(step->text_key) : lookup.text);
  }
}

// --- Starting ---------------------------------------------------------------------------------

bool LevelStartGuidanceOverlay::start_guidance(bool force_mobile_preview) {
  // True when this very call started the sequence. RETRY_LATER comes back as false and is not
  // queued, unlike in _request_start.
  return _attempt_start(force_mobile_preview) == StartOutcome::STARTED;
}

// _played refuses a second run until _on_level_reset clears it. Hidden touch controls mean a
// retry, not a refusal, unless force makes them visible. _steps has to be filled before
// _start_step, which indexes into it.
LevelStartGuidanceOverlay::StartOutcome LevelStartGuidanceOverlay::_attempt_start(bool force) {
  if (!_contract_valid || _played) return StartOutcome::REFUSED;
  if (force) {
    force_touch_controls_visible(_mobile_controls.get());
  } else if (!_touch_controls_visible()) {
    return StartOutcome::RETRY_LATER;
  }
  _fill_labels();
  _steps = _enabled_steps();
  if (_steps.empty()) {
    log_error("LevelStartGuidanceOverlay requires at least one authored guidance step.");
    return StartOutcome::REFUSED;
  }
  _played = true;
  _running = true;
  _start_pending = false;
  show();
  set_process(true);
  _start_step(0);
  return StartOutcome::STARTED;
}

// A start that finds the touch controls hidden is kept and tried again at the end of every frame:
// at level open and after a reset the controls show only once the reset has committed and their
// own update has run, which can take more than one frame.
void LevelStartGuidanceOverlay::_request_start() {
  // STARTED and REFUSED settle the request. RETRY_LATER needs processing switched on, since
  // further attempts are queued from _process.
  if (_attempt_start(false) != StartOutcome::RETRY_LATER) return;
  _start_pending = true;
  set_process(true);
}

// Runs deferred, so the level state may have changed since it was queued and is tested again. The
// queued flag is cleared first; otherwise an early return would block later attempts. Processing
// is switched off once a request has been refused and nothing is running.
void LevelStartGuidanceOverlay::_run_pending_start() {
  _start_attempt_queued = false;
  if (!_start_pending || _running) return;
  if (_level_state != PLAYING_STATE) return;
  const StartOutcome outcome = _attempt_start(false);
  if (outcome == StartOutcome::REFUSED) _start_pending = false;
  if (!_start_pending && !_running) set_process(false);
}

bool LevelStartGuidanceOverlay::_touch_controls_visible() const {
  const Control* controls = _mobile_controls.get();
  return controls && controls->is_visible_in_tree();
}

// Ends the sequence. A _current_step of -1 makes _apply_motion and get_active_guidance_key find no
// step. _played stays true, so the sequence does not return by itself, and processing goes on if a
// start is still pending.
void LevelStartGuidanceOverlay::hide_guidance() {
  if (AnimationPlayer* player = _animation_player.get()) player->stop(true);
  _running = false;
  _current_step = -1;
  _hide_all();
  hide();
  if (!_start_pending) set_process(false);
}

// Shows one step from its beginning. _layout has to run before _apply_motion, which offsets the
// callout from the laid_out_position set there.
void LevelStartGuidanceOverlay::_start_step(int index) {
  _current_step = index;
  _step_seconds = 0.0;
  _hide_all();
  StepNodes* step = _steps[size_t(index)];
  if (Control* callout = step->callout.get()) callout->show();
  if (Control* arrow = step->arrow.get()) arrow->show();
  set_modulate(Color(1, 1, 1, 0));
  _layout();
  _apply_motion();
  AnimationPlayer* player = _animation_player.get();
  player->stop();
  player->play(GUIDANCE_ANIMATION);
}

// Needs a running sequence and a valid index. It jumps to one second, setting the animation and
// _step_seconds alike. By then the 0.35 s entrance is over and m is 0.65, so the callout scale is
// about 1.017, the drift about 1.1 and the arrow scale 1.
bool LevelStartGuidanceOverlay::show_step_for_qa(int step_index) {
  if (!_running || step_index < 0 || step_index >= int(_steps.size())) return false;
  _start_step(step_index);
  _animation_player->seek(1.0, true);
  _step_seconds = 1.0;
  _layout();
  _apply_motion();
  return true;
}

void LevelStartGuidanceOverlay::_on_animation_finished(const std::string& name) {
  if (name != GUIDANCE_ANIMATION || !_running) return;
  // With four steps, indexes 0 to 3 play in turn; after 3 the test 4 < 4 fails and the overlay
  // hides.
  if (_current_step + 1 < int(_steps.size()))
    _start_step(_current_step + 1);
  else
    hide_guidance();
}

void LevelStartGuidanceOverlay::_process(double delta) {
  // The flag keeps one attempt queued at a time. This stands before the _running test because a
  // pending start has no running sequence yet.
  if (_start_pending && !_start_attempt_queued) {
    _start_attempt_queued = true;
    call_deferred([this] { _run_pending_start(); });
  }
  if (!_running) return;
  // Redone each frame so that callouts and arrows follow targets that move. It also puts the
  // callout back at its rest position before the motion is added.
  _layout();
  _step_seconds += delta;
  _apply_motion();
}

void LevelStartGuidanceOverlay::_size_changed() {
  if (_running) _layout();
}

// --- Level events -----------------------------------------------------------------------------

void LevelStartGuidanceOverlay::_on_level_state_changed(int state) {
  // Failure arms the replay and completion cancels it, while a return to playing leaves it as it
  // was, so it survives until the reset. An unknown state is logged and, like failure and
  // completion, ends a running sequence or a pending start.
  _level_state = state;
  if (state == FAILED_STATE) {
    _replay_pending = true;
  } else if (state == COMPLETED_STATE) {
    _replay_pending = false;
  } else if (state != PLAYING_STATE) {
    log_error("LevelStartGuidanceOverlay received unknown level state %d.", state);
  }
  if (state != PLAYING_STATE) {
    _start_pending = false;
    if (_running) hide_guidance();
  }
}

void LevelStartGuidanceOverlay::_on_level_reset(bool /*show_feedback*/) {
  // A reset without an earlier failure finds _replay_pending false and replays nothing. The state
  // is read a frame later; if the level is not playing by then, _replay_pending stays set for a
  // later reset. _retry_start_scheduled merges several resets before that frame into one replay.
  if (!_replay_pending || _retry_start_scheduled || !get_tree()) return;
  _retry_start_scheduled = true;
  get_tree()->on_next_process_frame(this, [this] {
    _retry_start_scheduled = false;
    if (!_replay_pending || _level_state != PLAYING_STATE) return;
    _replay_pending = false;
    _played = false;
    _request_start();
  });
}

// --- Layout and motion ------------------------------------------------------------------------

void LevelStartGuidanceOverlay::_layout() {
  // Places callouts and arrows for the enabled steps, including those not on screen, so
  // get_callout_rects has positions for them too. Coordinates are relative to this overlay, hence
  // the subtraction of origin. With an unusable viewport or safe rect it logs and keeps the
  // previous layout.
  const Viewport* viewport = get_viewport();
  const Vector2 size = viewport ? viewport->get_size() : Vector2(0.0f);
  if (size.x <= 0.0f || size.y <= 0.0f) {
    log_error("LevelStartGuidanceOverlay requires a positive viewport size.");
    return;
  }
  Rect2 safe;
  if (!query_layout_safe_rect(_mobile_controls.get(), safe))
    log_error("MobileControls must expose get_layout_safe_rect() for LevelStartGuidanceOverlay.");
  Rect2 usable = safe.intersection(Rect2(Vector2(0.0f), size));
  if (usable.size.x <= 0.0f || usable.size.y <= 0.0f) {
    log_error("LevelStartGuidanceOverlay requires a valid authored mobile safe rect.");
    return;
  }
  const Vector2 origin = get_global_position();
  usable.position -= origin;

  // Either dimension can make the layout compact: 1280 by 600 is, through its height, and 1080 by
  // 620 is not.
  const bool compact = size.x < 1080.0f || size.y < 620.0f;
  const GuidanceSizes& sz = !compact ? kRegular : (show_assist_push_guidance ? kCompactWithAssistPush : kCompact);
  const float drawn_height = sz.callout_height * 2.0f;
  for (StepNodes* step : _enabled_steps())
    if (Label* label = step->label.get()) label->add_theme_font_size_override("font_size", int(sz.font_size * 2.0f));

  auto target_rect = [&origin](const StepNodes& step) {
    const Control* target = step.target.get();
    if (!target) return Rect2();
    Rect2 rect = target->get_global_rect();
    rect.position -= origin;
    return rect;
  };
  const Rect2 objective_target = target_rect(_objective);
  // With kRegular, a target ending at y = 100 puts the row at 116. The limit here uses the base
  // height and the final clamp_into the drawn one: in a usable area from 0 to 720, a row at 608 is
  // moved up to 514.
  const float row_top = clamp_lower_first(objective_target.end().y + sz.row_gap, usable.position.y + sz.margin,
                                          usable.end().y - sz.callout_height - sz.margin);
  // Half the drawn width equals the base width, so a centre of 640 with base width 360 spans 280
  // to 1000.
  auto centred_on = [&](float centre_x, float base_width) {
    return Rect2(centre_x - base_width, row_top, base_width * 2.0f, drawn_height);
  };
  const Rect2 inner = shrink(usable, sz.margin);
  struct Placement {
    StepNodes* step;
    Rect2 rect;
  };
  std::vector<Placement> placements;
  placements.push_back({&_objective, centred_on(usable.center().x, sz.objective_width)});
  placements.push_back({&_hint, centred_on(target_rect(_hint).center().x, sz.hint_width)});
  if (show_assist_push_guidance)
    placements.push_back({&_assist_push, centred_on(target_rect(_assist_push).center().x, sz.assist_push_width)});
  placements.push_back({&_reset, Rect2(usable.end().x - sz.margin - sz.reset_width * 2.0f, row_top,
                                       sz.reset_width * 2.0f, drawn_height)});
  const Rect2 kick_target = target_rect(_kick);
  // Placed left of the button at base size, then doubled with its right edge and vertical centre
  // kept, so the callout grows away from the button. With kRegular and a target at x = 1100, the
  // base spans 746 to 1076 and the drawn callout 416 to 1076.
  Rect2 kick_base(kick_target.position.x - sz.kick_gap - sz.kick_width,
                  kick_target.center().y - sz.callout_height * 0.5f, sz.kick_width, sz.callout_height);
  kick_base = clamp_into(kick_base, inner);
  placements.push_back({&_kick, Rect2(kick_base.end().x - sz.kick_width * 2.0f,
                                      kick_base.center().y - drawn_height * 0.5f, sz.kick_width * 2.0f, drawn_height)});

  for (Placement& placement : placements) {
    placement.rect = clamp_into(placement.rect, inner);
    if (Control* callout = placement.step->callout.get()) place(callout, placement.rect);
    // The rest position: _apply_motion adds its drift to this value, so the drift does not build
    // up from frame to frame.
    placement.step->laid_out_position = placement.rect.position;
    Control* arrow = placement.step->arrow.get();
    if (!arrow) continue;
    const Rect2 target = target_rect(*placement.step);
    const Vector2 direction = target.center() - placement.rect.center();
    // The squared distance is compared, so centres up to 0.1 apart give no usable direction. The
    // callout is placed, but the arrow keeps its last pose.
    if (glm::dot(direction, direction) <= 0.01f) {
      log_error("LevelStartGuidanceOverlay cannot point an arrow at an overlapping target.");
      continue;
    }
    // For a callout centred at (640, 210) and a target at (640, 60), the direction is (0, -150)
    // and the point lies at y = 210 - 84 = 126. The arrow is clamped to usable, not inner, so it
    // may enter the margin.
    const Vector2 point = placement.rect.center() + direction * kArrowAlong;
    const Rect2 arrow_rect = clamp_into(Rect2(point - Vector2(sz.arrow_size * 0.5f), Vector2(sz.arrow_size)), usable);
    place(arrow, arrow_rect);
    // An angle of 0 means the target lies to the right, so the arrow picture has to point right
    // when unrotated.
    arrow->set_rotation(std::atan2(direction.y, direction.x));
  }
}

void LevelStartGuidanceOverlay::_apply_motion() {
  if (_current_step < 0 || _current_step >= int(_steps.size())) return;
  StepNodes* step = _steps[size_t(_current_step)];
  const float t = float(_step_seconds);
  const float p = std::clamp(float(_step_seconds / kEntranceSeconds), 0.0f, 1.0f);
  const float entrance = 0.9f + 0.1f * in_out_ease(p, 1.8f);
  // m starts counting when the entrance ends, so both callout waves begin at zero and it does not
  // jump. Its scale then varies by 0.022 around 1 at 0.55 cycles a second and its height by 4 at
  // 0.7. The arrow pulses from the first moment, as it uses t.
  const float m = std::max(0.0f, t - float(kEntranceSeconds));
  const float breathing = std::sin(2.0f * float(M_PI) * 0.55f * m) * 0.022f;
  const float drift = std::sin(2.0f * float(M_PI) * 0.7f * m) * 4.0f;
  if (Control* callout = step->callout.get()) {
    callout->set_scale(Vector2(entrance + breathing));
    callout->set_position(step->laid_out_position + Vector2(0.0f, drift));
  }
  if (Control* arrow = step->arrow.get())
    arrow->set_scale(Vector2(1.0f + std::sin(2.0f * float(M_PI) * 1.5f * t) * 0.075f));
}

// --- Queries ----------------------------------------------------------------------------------

double LevelStartGuidanceOverlay::get_animation_duration() const {
  const AnimationPlayer* player = _animation_player.get();
  const auto animation = player ? player->get_animation(GUIDANCE_ANIMATION) : nullptr;
  return animation ? double(animation->length) : 0.0;
}

std::vector<std::string> LevelStartGuidanceOverlay::get_guidance_sequence_keys() const {
  // Holds the steps of the latest start: empty before the first one, and kept after hiding because
  // _steps is not cleared.
  std::vector<std::string> keys;
  for (const StepNodes* step : _steps) keys.push_back(step->key);
  return keys;
}

std::string LevelStartGuidanceOverlay::get_active_guidance_key() const {
  if (_current_step < 0 || _current_step >= int(_steps.size())) return {};
  return _steps[size_t(_current_step)]->key;
}

std::vector<std::string> LevelStartGuidanceOverlay::get_visible_guidance_keys() const {
  std::vector<std::string> keys;
  for (const StepNodes* step : {&_objective, &_hint, &_assist_push, &_reset, &_kick}) {
    const Control* callout = step->callout.get();
    const Control* arrow = step->arrow.get();
    if ((callout && callout->is_visible()) || (arrow && arrow->is_visible())) keys.push_back(step->key);
  }
  return keys;
}

std::vector<std::pair<std::string, Rect2>> LevelStartGuidanceOverlay::get_callout_rects() const {
  std::vector<std::pair<std::string, Rect2>> rects;
  // Here and in the next two queries the order is fixed and differs from the playing order;
  // assist-push comes last and is left out when it is off.
  for (const StepNodes* step : {&_hint, &_objective, &_reset, &_kick, &_assist_push}) {
    if (step == &_assist_push && !show_assist_push_guidance) continue;
    const Control* callout = step->callout.get();
    // The laid-out rectangle, without the motion's scale and float.
    rects.emplace_back(step->key, callout ? Rect2(step->laid_out_position + get_global_position(), callout->get_size())
                                          : Rect2());
  }
  return rects;
}

std::vector<std::pair<std::string, Rect2>> LevelStartGuidanceOverlay::get_target_rects() const {
  std::vector<std::pair<std::string, Rect2>> rects;
  for (const StepNodes* step : {&_hint, &_objective, &_reset, &_kick, &_assist_push}) {
    if (step == &_assist_push && !show_assist_push_guidance) continue;
    const Control* target = step->target.get();
    // A missing target still gives an entry, with an empty rect, so this list matches
    // get_callout_rects entry by entry.
    rects.emplace_back(step->key, target ? target->get_global_rect() : Rect2());
  }
  return rects;
}

std::vector<std::pair<std::string, std::string>> LevelStartGuidanceOverlay::get_callout_texts() const {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const StepNodes* step : {&_hint, &_objective, &_reset, &_kick, &_assist_push}) {
    if (step == &_assist_push && !show_assist_push_guidance) continue;
    const Label* label = step->label.get();
    texts.emplace_back(step->key, label ? label->get_text() : std::string());
  }
  return texts;
}

}  // namespace qv
