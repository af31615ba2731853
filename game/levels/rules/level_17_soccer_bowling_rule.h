/*
 * Declares the rule node that scores a bowling lane played with a football. Kick and push handlers
 * decide whether the kick token is armed, the pin handlers consult the hit map, and the goal
 * handler covers the ball reaching the front goal. The token, the map of knocked pins and one
 * state value are shared by these handlers, and the public getters read them without changing
 * anything. Scene nodes are held through weak references, so the rule owns its records but not the
 * nodes they point to.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/area3d.h"
#include "game/levels/rules/level_rule_frame.h"
#include "game/levels/rules/valid_kick_token.h"

namespace qv {

// A forward declaration is enough because this header names Node3D just in pointers and WeakRefs;
// code that calls into a node needs the full type.
class Node3D;

/// Level 17: the goal is a trap and the level is a bowling lane. Each of the ten true pins must
/// be reached by a ball kicked (or assist-pushed) from the lane's penalty kick zone; the tenth
/// completes the level. A ball in the goal fails it; decoy pins and pins reached without a valid
/// kick only give feedback.
class Level17SoccerBowlingRule : public LevelRuleFrame {
  QV_CLASS(Level17SoccerBowlingRule, LevelRuleFrame)

 public:
  // Winning and losing share one final value. To learn which of them happened, read
  // has_front_goal_failed() and has_bowling_completed() as well.
  enum Level17State { PLAYING = 0, COMPLETED_OR_FAILED = 1 };
  static constexpr const char* KICK_ZONE_ORIGIN = "Lane17PenaltyKickZone";
  // Kept as int to match get_hit_pin_count(), so comparing the two, say 9 against 10, involves no
  // signed and unsigned mix.
  static constexpr int TRUE_PIN_COUNT = 10;

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath front_goal_fail_area_path{"../GoalTarget/FrontGoalFailArea"};
  // Like the other default paths, this one starts with "..", so it begins at the rule node's
  // parent. Moving the rule node to another depth in the scene breaks these defaults.
  NodePath lane17_penalty_kick_zone_path{"../SoccerBowlingPuzzle/BowlingLanes/Lane17/Lane17PenaltySpot/Lane17PenaltyKickZone"};
  NodePath lane17_penalty_spot_player_area_path{
      "../SoccerBowlingPuzzle/BowlingLanes/Lane17/Lane17PenaltySpot/Lane17PenaltySpotPlayerArea"};
  NodePath true_pins_root_path{"../SoccerBowlingPuzzle/BowlingLanes/Lane17/TruePins"};
  NodePath lane_a_decoy_pins_root_path{"../SoccerBowlingPuzzle/BowlingLanes/LaneA/LaneADecoyPins"};
  NodePath lane_c_decoy_pins_root_path{"../SoccerBowlingPuzzle/BowlingLanes/LaneC/LaneCDecoyPins"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath lane17_target_path{"../SoccerBowlingPuzzle/BowlingLanes/Lane17"};

  // --- Visuals and sound ------------------------------------------------------------------------
  NodePath front_goal_invalid_flash_path{"../GoalTarget/FrontGoalInvalidFlash"};
  NodePath lane17_penalty_kick_armed_flash_path{
      "../SoccerBowlingPuzzle/BowlingLanes/Lane17/Lane17PenaltySpot/Lane17PenaltyKickArmedFlash"};
  NodePath invalid_kick_origin_flash_path{"../SoccerBowlingPuzzle/BowlingLanes/Lane17/Lane17PenaltySpot/InvalidKickOriginFlash"};
  NodePath lane17_complete_pulse_path{"../SoccerBowlingPuzzle/BowlingLanes/Lane17/Lane17CompletePulse"};
  NodePath bowling_counter_pips_path{"../SoccerBowlingPuzzle/BowlingLanes/Lane17/BowlingCounterPips"};
  NodePath parking_route_clue_pulse_path{"../SoccerBowlingPuzzle/ParkingRouteClue/ParkingRouteCluePulse"};
  NodePath return_to_ball_guide_path{"../RouteGuides/ReturnToBallGuide"};
  NodePath pin_hit_bonus_audio_path{"../SoccerBowlingPuzzle/BowlingLanes/Lane17/FeedbackAudio/PinHitBonusPlayer"};

  // --- Tuning -----------------------------------------------------------------------------------
  double front_goal_invalid_flash_duration = 0.8;
  double parking_route_clue_pulse_duration = 0.85;
  double valid_kick_flash_duration = 0.55;
  double invalid_kick_flash_duration = 0.55;
  double decoy_invalid_flash_duration = 0.55;
  double complete_pulse_duration = 1.2;
  // Belongs to this level alone: level 19 has a constant of its own with the same 0.35, which a
  // change here leaves untouched.
  float kick_zone_point_margin = 0.35f;
  double active_kick_min_duration_before_stop_clear = 0.7;
  float active_kick_stop_speed = 0.2f;

  Level17SoccerBowlingRule() : LevelRuleFrame("Level17SoccerBowlingRule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level17_state() const;
  bool is_valid_bowling_kick_armed() const { return _token.armed; }
  int get_active_bowling_kick_id() const { return _token.active_id; }
  std::string get_last_valid_kick_origin() const { return _token.origin; }
  // Counts distinct pins, because the map holds one entry per id: hits on pins A, B and A again
  // give 2. The cast turns the unsigned map size into the int that callers receive.
  int get_hit_pin_count() const { return int(_knocked.size()); }
  // Uses count() rather than operator[], which would insert an entry for an unknown id and so
  // raise the hit count.
  bool has_pin_hit(const std::string& pin_id) const { return _knocked.count(pin_id) > 0; }
  int get_decoy_hit_count() const { return _decoy_hit_count; }
  int get_invalid_kick_origin_count() const { return _invalid_kick_origin_count; }
  int get_ignored_player_pin_contact_count() const { return _ignored_player_pin_contacts; }
  int get_ignored_player_penalty_spot_contacts() const { return _ignored_player_spot_contacts; }
  bool has_front_goal_failed() const { return _front_goal_failed; }
  bool has_bowling_completed() const { return _bowling_completed; }

 protected:
  /// The token's time-and-speed end, in every physics step whether live or not.
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  // True after a win and after a loss alike, since both end in the same state.
  bool _is_final_state() const override { return level_17_state == COMPLETED_OR_FAILED; }
  // Moves the state alone. The two outcome flags keep their values, so entering the final state
  // this way records neither a win nor a loss.
  void _enter_final_state() override { level_17_state = COMPLETED_OR_FAILED; }
  // The list has one entry, the front goal area. That entry is null when the weak reference no
  // longer resolves, so whoever walks the list has to allow for null.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override { return {_front_area.get()}; }
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  // Groups what belongs to one true pin, so a handler that has found the pin has its visuals at
  // hand. The id is the text used as key in _knocked and must therefore differ between pins.
  struct Pin {
    std::string id;
    WeakRef<Area3D> area;
    WeakRef<Node3D> standing;
    WeakRef<Node3D> knocked;
    WeakRef<Node3D> pip;
  };
  // Has no id, unlike Pin: decoy contacts are kept as a plain total in _decoy_hit_count and not
  // per pin.
  struct DecoyPin {
    WeakRef<Area3D> area;
    WeakRef<Node3D> flash;
  };

  void _collect_pins();
  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  // Takes the same four arguments as _on_ball_kicked, so a push can be judged by the same facts as
  // a kick.
  void _on_ball_assist_pushed(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  bool _ball_in_kick_zone() const;
  void _arm_valid_bowling_kick();
  void _clear_valid_bowling_kick() { _token.clear(); }
  // Receives the area along with the body, which lets one handler serve the whole set of pins and
  // look up the one that was touched.
  void _on_pin_area_entered(Node* body, Area3D* area);
  void _knock_pin(const Pin& pin);
  void _complete_lane();
  void _on_decoy_area_entered(Node* body, Area3D* area);
  void _on_stand_entered(Node* body);
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  // Being const, it may change what the pin's nodes display but cannot touch the rule's counters
  // or the hit map.
  void _show_pin_looks(const Pin& pin, bool knocked) const;
  uint64_t _now_msec() const;

  Level17State level_17_state = PLAYING;
  // The WeakRef members do not keep their nodes alive. A get() can return null, so test the
  // pointer before using it.
  WeakRef<Area3D> _front_area;
  WeakRef<Area3D> _kick_zone;
  WeakRef<Area3D> _stand_area;
  WeakRef<Node3D> _true_pins_root;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _lane17_target;
  WeakRef<Node3D> _front_flash;
  WeakRef<Node3D> _armed_flash;
  WeakRef<Node3D> _invalid_origin_flash;
  WeakRef<Node3D> _complete_pulse;
  WeakRef<Node3D> _parking_clue_pulse;
  WeakRef<Node3D> _return_to_ball_guide;
  WeakRef<Node> _pin_hit_audio;
  std::vector<Pin> _pins;
  std::vector<DecoyPin> _decoys;
  int _registered_pips = 0;

  ValidKickToken _token;
  // The stored kick id keeps the link between a pin and its kick; the number of entries is what
  // get_hit_pin_count() reports.
  std::map<std::string, int> _knocked;  ///< Pin id to the id of the kick that knocked it.
  int _decoy_hit_count = 0;
  int _invalid_kick_origin_count = 0;
  int _ignored_player_pin_contacts = 0;
  int _ignored_player_spot_contacts = 0;
  bool _front_goal_failed = false;
  bool _bowling_completed = false;
};

}  // namespace qv
