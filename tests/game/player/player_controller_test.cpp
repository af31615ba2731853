/*
 * Drives the player through input actions, dispatched events and direct calls, then reads
 * velocity, pose, pointer mode and clip names. Most tests use the rig's small player, which has no
 * animation player; the clip and prewarm tests use ClipRig, which adds a second player with
 * animations to the same tree. Tests that need the floor let the player settle first, because a
 * fresh player has not yet touched it. Timings follow from 1/60 s frames, except where the stepper
 * is given seconds or a shorter frame. Callbacks and captured logs show both that something
 * happened and how often.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/skeleton3d.h"
#include "tests/game/player/player_test_support.h"

namespace qv::test {
namespace {

constexpr float kEps = 1e-4f;

// Drops the vertical part, so gravity and jumps do not disturb comparisons of walking speed.
Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

/// Lets the player settle on the floor so that "on floor" holds.
void settle(PlayerRig& rig) { rig.step(10); }

// --- Walking and jumping ---------------------------------------------------------------------------

struct WalkCase {
  const char* name;
  std::vector<const char*> held;
  int frames;
  Vector3 expected_velocity;
};

// Velocity moves towards the target by a fixed amount per frame: 6 in 20 frames, which is 0.3 per
// frame or 18 per second squared. Ten frames therefore give 3. On a diagonal each axis gets 6 /
// sqrt(2) = 4.243, so the total length is 6 again.
TEST(PlayerMovement, WalksRelativeToTheCameraAtOneSpeedWhateverTheInput) {
  const float d = 6.0f / std::sqrt(2.0f);
  const WalkCase cases[] = {
      {"forward reaches full speed after 1/3 s", {"move_forward"}, 20, {0, 0, -6}},
      {"halfway after 1/6 s", {"move_forward"}, 10, {0, 0, -3}},
      {"diagonal is as fast as a straight line", {"move_forward", "move_right"}, 40, {d, 0, -d}},
      {"back and left", {"move_back", "move_left"}, 40, {-d, 0, d}},
  };
  for (const WalkCase& c : cases) {
    PlayerRig rig;
    settle(rig);
    for (const char* action : c.held) rig.input().action_press(action);
    rig.step(c.frames);
    Vector3 v = flat(rig.player->velocity);
    EXPECT_NEAR(v.x, c.expected_velocity.x, 1e-3f) << c.name;
    EXPECT_NEAR(v.z, c.expected_velocity.z, 1e-3f) << c.name;
  }
}

// The strength of the input sets a direction and not a speed: 0.25 still leads to 6. Braking uses
// the same 0.3 per frame, so 20 frames take the player from 6 to rest.
TEST(PlayerMovement, AJoystickJustPastTheDeadZoneDrivesTowardFullSpeedAndReleaseStopsInTheSameTime) {
  PlayerRig rig;
  settle(rig);
  rig.input().action_press("move_forward", 0.25f);
  rig.step(40);
  EXPECT_NEAR(glm::length(flat(rig.player->velocity)), 6.0f, 1e-3f);
  rig.input().action_release("move_forward");
  rig.step(20);
  EXPECT_NEAR(glm::length(flat(rig.player->velocity)), 0.0f, 1e-3f);
}

TEST(PlayerMovement, JumpsOnlyFromTheFloorAndStaysOnItWhileStandingStill) {
  PlayerRig rig;
  settle(rig);
  // A whole second at rest would reveal a floor contact that flickers off between frames.
  rig.step(60);
  EXPECT_TRUE(rig.player->is_on_floor()) << "on floor persists while standing still";
  rig.input().action_press("jump");
  rig.step();
  // Exactly 5 after a full step, so gravity is not subtracted in the frame of the take-off.
  EXPECT_NEAR(rig.player->velocity.y, 5.0f, kEps);
  EXPECT_TRUE(was_played(rig.sound("JumpTakeoffPlayer")));
  // The action must go up before it can be pressed anew in the air; otherwise the second press
  // would not be a fresh one.
  rig.input().action_release("jump");
  rig.step(5);
  float vy = rig.player->velocity.y;
  rig.input().action_press("jump");
  rig.step();
  // Compared with the speed just before, the step has removed one frame of gravity, 9.8 / 60 =
  // 0.163, and nothing else. A second jump would have set 5 again.
  EXPECT_NEAR(rig.player->velocity.y, vy - 9.8f / 60.0f, 1e-3f) << "no jump in the air";
}

// Starting a charge stops a running player within a single step instead of braking at the usual
// rate. Vertical speed may be zero or falling, but a jump would make it positive.
TEST(PlayerMovement, AChargeLocksMovementAndTheJumpButNotGravity) {
  PlayerRig rig;
  settle(rig);
  rig.input().action_press("move_forward");
  rig.step(30);
  rig.player->begin_kick_charge();
  rig.input().action_press("jump");
  rig.step();
  EXPECT_EQ(flat(rig.player->velocity), Vector3(0.0f));
  EXPECT_LE(rig.player->velocity.y, 0.0f);
  rig.player->cancel_kick_charge();
  // The move action is still held, so after the cancel the speed builds up again at 0.3 per frame
  // and is well past 0.5 after five frames.
  rig.step(5);
  EXPECT_GT(glm::length(flat(rig.player->velocity)), 0.5f) << "walks again right after";
}

// --- Approach ball ----------------------------------------------------------------------------------

TEST(PlayerApproach, PicksTheBallAheadAndStandsBehindItOnTheCameraLine) {
  // The place is worked out from the ball and the camera line: 0.72 back from the ball and 0.25 to
  // the player's left. For the ball at z = -3 this gives x = -0.25 and z = -2.28. The ball behind
  // the player is nearer and still not chosen.
  PlayerRig rig;
  settle(rig);
  rig.add_ball({0.0f, 0.33f, -3.0f}, "Ahead");
  rig.add_ball({0.0f, 0.33f, 2.0f}, "Behind");
  rig.step();
  // Speed on all three axes shows which parts survive: the move clears the horizontal ones and
  // keeps the vertical one, just as it keeps the height.
  rig.player->velocity = Vector3(2.0f, -0.5f, 1.0f);
  const float height = rig.player->get_global_position().y;
  ASSERT_TRUE(rig.player->approach_current_ball());
  // The camera looks along -z; the player's right is +x, so it stands 0.25 toward -x.
  Vector3 p = rig.player->get_global_position();
  EXPECT_NEAR(p.x, -0.25f, kEps);
  EXPECT_NEAR(p.z, -3.0f + 0.72f, kEps);
  EXPECT_NEAR(p.y, height, kEps);
  EXPECT_EQ(rig.player->velocity, Vector3(0.0f, -0.5f, 0.0f));
}

// Each block is an ordinary game state and not a fault, so the call returns false, leaves the
// player in place and logs no error. A ball stands within reach in each case, which leaves the
// block as the reason for the refusal.
TEST(PlayerApproach, IsRefusedSilentlyWhenNotPlayingChargingOrKicking) {
  enum Block { NOT_PLAYING, CHARGING, ATTEMPT };
  for (Block block : {NOT_PLAYING, CHARGING, ATTEMPT}) {
    PlayerRig rig;
    rig.add_ball({0.0f, 0.33f, -3.0f});
    settle(rig);
    LogCapture log;
    if (block == NOT_PLAYING) rig.level->playing = false;
    if (block == CHARGING) rig.player->begin_kick_charge();
    if (block == ATTEMPT) rig.interactor->try_kick(0.5f);
    Vector3 before = rig.player->get_global_position();
    EXPECT_FALSE(rig.player->approach_current_ball()) << block;
    EXPECT_EQ(rig.player->get_global_position(), before);
    EXPECT_TRUE(log.errors().empty()) << block;
  }
}

// The ball in the scene is 81 units away and does not count as available. The action stays down
// for three steps, yet the message appears once, so the approach reacts to the press and not to
// the held state.
TEST(PlayerApproach, TheActionApproachesInThePhysicsStepAndReportsAMissingBallOnce) {
  PlayerRig rig;
  rig.add_ball({0.0f, 0.33f, -81.0f});
  settle(rig);
  LogCapture log;
  rig.input().action_press("approach_ball");
  rig.step(3);
  EXPECT_EQ(log.count("PlayerController cannot approach a ball because no authored ball is available."), 1);
}

// The player finds the interactor by its child name. Renaming the real one frees the name for a
// plain node that cannot say whether an attempt is running; the player reports this and treats it
// as no attempt, so the approach goes through.
TEST(PlayerApproach, AKickInteractorChildOfAnotherKindIsReportedAndIgnored) {
  PlayerRig rig;
  rig.add_ball({0.0f, 0.33f, -3.0f});
  settle(rig);
  rig.interactor->set_name("OldKickInteractor");
  rig.player->create_child<Node3D>("KickInteractor");
  LogCapture log;
  EXPECT_TRUE(rig.player->approach_current_ball());
  EXPECT_EQ(log.count("KickInteractor must expose is_kick_attempt_active() for approach_ball input gating."), 1);
}

// --- Look and pointer ---------------------------------------------------------------------------------

void mouse_motion(PlayerRig& rig, Vector2 relative) {
  InputEventMouseMotion motion;
  motion.relative = relative;
  rig.tree().dispatch_input(motion);
}

// One pixel of motion turns by 0.0025 rad, so 100 pixels give 0.25 rad. Moving the mouse up is
// negative y and raises the pitch. The large motions would turn it by 25 rad and must stop at the
// limits of 55 and -35 degrees.
TEST(PlayerLook, MouseMotionTurnsTheBodyAndPitchesTheCameraWithinLimitsOnlyWhileCaptured) {
  PlayerRig rig;
  ASSERT_EQ(rig.input().get_mouse_mode(), MouseMode::CAPTURED) << "captured when the player becomes ready";
  const float pitch0 = rig.player->get_camera_pitch();
  mouse_motion(rig, {100.0f, 0.0f});
  Vector3 aim = rig.player->get_aim_direction();
  // Forward is -z, so this angle is 0 straight ahead and grows as the aim turns towards +x, the
  // player's right.
  EXPECT_NEAR(std::atan2(aim.x, -aim.z), 0.25f, 1e-4f) << "turned 0.25 rad to the right";
  mouse_motion(rig, {0.0f, -100.0f});
  EXPECT_NEAR(rig.player->get_camera_pitch(), pitch0 + 0.25f, 1e-5f);
  mouse_motion(rig, {0.0f, -10000.0f});
  EXPECT_NEAR(rig.player->get_camera_pitch(), deg_to_rad(55.0f), 1e-5f);
  mouse_motion(rig, {0.0f, 10000.0f});
  EXPECT_NEAR(rig.player->get_camera_pitch(), deg_to_rad(-35.0f), 1e-5f);
  rig.input().set_mouse_mode(MouseMode::VISIBLE);
  Vector3 before = rig.player->get_aim_direction();
  mouse_motion(rig, {300.0f, 0.0f});
  EXPECT_EQ(rig.player->get_aim_direction(), before) << "a visible pointer does not look";
}

// Touch motion does not turn the view at once but collects in a queue that later frames empty. A
// drag of 300 pixels is cut to 108, and each frame takes 36 of them, so three frames use it up.
TEST(PlayerLook, TouchLookIsQueuedUpTo108PixelsAndAppliedAt36PerFrame) {
  PlayerRig rig;
  const float pitch0 = rig.player->get_camera_pitch();
  rig.player->queue_aim_touch_motion({0.0f, 0.0001f});
  EXPECT_EQ(rig.player->get_queued_touch_look(), Vector2(0.0f)) << "tiny motions are ignored";
  rig.player->queue_aim_touch_motion({0.0f, -300.0f});
  EXPECT_NEAR(rig.player->get_queued_touch_look().y, -108.0f, 1e-3f);
  for (float left : {72.0f, 36.0f, 0.0f}) {
    rig.step();
    EXPECT_NEAR(-rig.player->get_queued_touch_look().y, left, 1e-3f);
  }
  // The sum over the three frames is 108 * 0.0025 = 0.27 rad; the pixels cut off by the queue
  // limit are lost and not applied later.
  EXPECT_NEAR(rig.player->get_camera_pitch(), pitch0 + 108.0f * 0.0025f, 1e-5f);
  rig.player->queue_aim_touch_motion({50.0f, 0.0f});
  rig.player->cancel_inputs_for_lifecycle();
  EXPECT_EQ(rig.player->get_queued_touch_look(), Vector2(0.0f)) << "the lifecycle cancel drops the queue";
}

// The same click is sent twice with only the level's playing flag changed between, so the flag
// alone decides whether the pointer is captured again.
TEST(PlayerPointer, CancelFreesThePointerAndAClickCapturesItAgainOnlyWhilePlaying) {
  PlayerRig rig;
  InputEventKey escape;
  escape.keycode = ProjectSettings::keycode_from_name("escape");
  escape.pressed = true;
  rig.tree().dispatch_input(escape);
  EXPECT_EQ(rig.input().get_mouse_mode(), MouseMode::VISIBLE);
  InputEventMouseButton click;
  click.button_index = MouseButton::LEFT;
  click.pressed = true;
  rig.level->playing = false;
  rig.tree().dispatch_input(click);
  EXPECT_EQ(rig.input().get_mouse_mode(), MouseMode::VISIBLE) << "no capture while the level is not playing";
  rig.level->playing = true;
  rig.tree().dispatch_input(click);
  EXPECT_EQ(rig.input().get_mouse_mode(), MouseMode::CAPTURED);
}

// Lifecycle cancels reach their receivers through the group, so being a member is not enough: each
// one must also implement the receiver interface.
TEST(PlayerLifecycle, ThePlayerAndTheKickInteractorAnswerTheLifecycleGroup) {
  PlayerRig rig;
  std::vector<Node*> members = rig.tree().get_nodes_in_group("quorvel_lifecycle_input_receiver");
  ASSERT_EQ(members.size(), 2u);
  for (Node* member : members) EXPECT_TRUE(dynamic_cast<LifecycleInputReceiver*>(member)) << member->get_name();
  rig.interactor->try_kick(1.0f);
  rig.player->queue_aim_touch_motion({30.0f, 0.0f});
  // The group lists plain nodes, so each is cast to the interface first. One pass has to clear the
  // interactor's attempt and the player's queued look, which live in two different objects.
  for (Node* member : members) dynamic_cast<LifecycleInputReceiver*>(member)->cancel_inputs_for_lifecycle();
  EXPECT_FALSE(rig.interactor->is_kick_attempt_active());
  EXPECT_EQ(rig.player->get_queued_touch_look(), Vector2(0.0f));
}

// Neither becoming ready nor a click captures the pointer on this build, even though the same
// click does so on the default rig while the level is playing.
TEST(PlayerPointer, TheMiniGameBuildNeverChangesThePointer) {
  PlayerRig rig(PlayerRigOptions{{"wechat_minigame"}, false, true});
  EXPECT_EQ(rig.input().get_mouse_mode(), MouseMode::VISIBLE);
  InputEventMouseButton click;
  click.button_index = MouseButton::LEFT;
  click.pressed = true;
  rig.tree().dispatch_input(click);
  EXPECT_EQ(rig.input().get_mouse_mode(), MouseMode::VISIBLE);
}

// --- Reset -----------------------------------------------------------------------------------------------

TEST(PlayerReset, PlacesThePlayerAndClearsMotionChargeLookShakeAndVisuals) {
  // Brings the player into as many unfinished states as possible before the reset: running,
  // charging, with queued look and with a shaking camera. A state the reset forgets would carry
  // over into the next round.
  PlayerRig rig;
  settle(rig);
  rig.input().action_press("move_forward");
  rig.step(10);
  rig.player->begin_kick_charge();
  rig.player->queue_aim_touch_motion({40.0f, 0.0f});
  rig.player->play_kick_impact_shake(1.0f);
  auto* camera = rig.player->get_node_as<Camera3D>("CameraPivot/SpringArm3D/Camera3D");
  // Read before the step below lets the shake move the camera, so this is the position the reset
  // has to restore exactly.
  const Vector3 camera_base = camera->get_position();
  rig.step();
  Transform3D spawn(basis_from_axis_angle({0, 1, 0}, 0.5f), {3.0f, 0.0f, 4.0f});
  rig.player->reset_to_transform(spawn);
  EXPECT_EQ(rig.player->get_global_transform().origin, spawn.origin);
  EXPECT_EQ(rig.player->velocity, Vector3(0.0f));
  // The reset does not keep the current pitch but returns to the starting one of 14 degrees
  // downward.
  EXPECT_NEAR(rig.player->get_camera_pitch(), deg_to_rad(-14.0f), 1e-6f);
  EXPECT_FALSE(rig.player->is_kick_charging());
  EXPECT_EQ(rig.player->get_queued_touch_look(), Vector2(0.0f));
  EXPECT_EQ(rig.player->last_camera_shake_strength, 0.0f);
  EXPECT_EQ(camera->get_position(), camera_base);
  EXPECT_FALSE(rig.player->get_node_as<Node3D>("KickFeedback")->is_visible());
  EXPECT_FALSE(rig.player->get_node_as<Node3D>("SoccerPlayerVisual/PlayerModel/KickAimIndicator")->is_visible());
  // The visual root faces the camera's flat direction in the body's axes: local -z, yaw pi.
  float yaw = rig.player->get_node_as<Node3D>("SoccerPlayerVisual")->get_rotation().y;
  // The sign is dropped because pi and -pi are the same heading and either may come back.
  EXPECT_NEAR(std::abs(yaw), float(M_PI), 1e-4f);
}

// --- Kick visuals and shake -----------------------------------------------------------------------------

TEST(PlayerKickVisuals, ChargeScalesTheFeedbackArrowAndArcAndTheKickShowsItBriefly) {
  // Half charge gives sizes between their ends; the feedback, for one, is at 1.1. The checks then
  // cover the two extreme kicks, whose size and duration both grow with the charge.
  PlayerRig rig;
  auto* feedback = rig.player->get_node_as<Node3D>("KickFeedback");
  auto* arrow = rig.player->get_node_as<Node3D>("SoccerPlayerVisual/PlayerModel/KickAimIndicator/AimGroundArrow");
  auto* arc = rig.player->get_node_as<Node3D>("SoccerPlayerVisual/PlayerModel/KickAimIndicator/AimArcPreview");
  auto* indicator = rig.player->get_node_as<Node3D>("SoccerPlayerVisual/PlayerModel/KickAimIndicator");
  rig.player->begin_kick_charge();
  // The aim has an upward part of 0.3 that must not shorten the indicator's distance: it is
  // flattened and brought to length 1 first, so the indicator lands at 2 + 0.55 = 2.55.
  rig.player->update_kick_charge(0.5f, {1.0f, 0.3f, 0.0f}, 0.5f, Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_NEAR(feedback->get_scale().x, 1.1f, kEps);
  EXPECT_NEAR(arrow->get_scale().z, 0.95f, kEps);
  EXPECT_NEAR(arc->get_scale().z, 0.91f, kEps);
  EXPECT_NEAR(arc->get_position().y, 0.37f, kEps);
  EXPECT_NEAR(arc->get_rotation_degrees().x, -11.0f, 1e-3f);
  Vector3 at = indicator->get_global_position();
  EXPECT_NEAR(at.x, 2.55f, kEps);
  EXPECT_NEAR(at.y, 0.12f, kEps);
  // Column 2 of the basis is the node's local z axis in world space. Its negated x is 1 when the
  // node faces +x, the flat aim given above.
  EXPECT_NEAR(-indicator->get_global_transform().basis[2].x, 1.0f, kEps) << "-z points along the flat aim";

  struct KickCase {
    float ratio, scale, seconds;
  };
  for (KickCase c : {KickCase{0.0f, 1.0f, 0.1f}, KickCase{1.0f, 1.55f, 0.2f}}) {
    rig.player->play_kick(c.ratio);
    EXPECT_NEAR(feedback->get_scale().x, c.scale, kEps);
    EXPECT_TRUE(feedback->is_visible());
    EXPECT_FALSE(indicator->is_visible());
    // Looks shortly before and shortly after the end. For ratio 0 that is 0.08 s and 0.11 s around
    // 0.1 s; for ratio 1 it is 0.18 s and 0.21 s around 0.2 s.
    rig.stepper.step_seconds(c.seconds - 0.02);
    EXPECT_TRUE(feedback->is_visible()) << c.ratio;
    rig.stepper.step_seconds(0.03);
    EXPECT_FALSE(feedback->is_visible()) << c.ratio;
  }
}

TEST(PlayerKickVisuals, ShakeIgnoresWeakStrengthsStaysWithinItsOffsetAndEndsAtTheBase) {
  PlayerRig rig;
  auto* camera = rig.player->get_node_as<Camera3D>("CameraPivot/SpringArm3D/Camera3D");
  const Vector3 base = camera->get_position();
  // A strength this small is dropped altogether, so it does not even show up as the last strength.
  rig.player->play_kick_impact_shake(0.01f);
  EXPECT_EQ(rig.player->last_camera_shake_strength, 0.0f);
  rig.player->play_kick_impact_shake(1.0f);
  EXPECT_EQ(rig.player->last_camera_shake_strength, 1.0f);
  float largest = 0.0f;
  for (int i = 0; i < 40; ++i) {
    // Steps of 2 ms sample the shake closely, so its largest offset is not skipped between two
    // frames. The lower bound below shows that the camera moved at all.
    rig.stepper.step_frames(1, 0.002);
    largest = std::max(largest, glm::length(camera->get_position() - base));
  }
  EXPECT_GT(largest, 0.01f);
  EXPECT_LE(largest, 0.045f + 1e-6f);
  // The loop covers 40 * 0.002 = 0.08 s and this adds one more millisecond to get past the end.
  // The position must then be exactly the base, since a small remainder would add up over many
  // kicks.
  rig.stepper.step_frames(1, 0.001);
  EXPECT_EQ(camera->get_position(), base);
}

// --- Clips ----------------------------------------------------------------------------------------------

std::shared_ptr<Animation> clip_with_tracks(const std::vector<std::string>& position_paths) {
  auto clip = std::make_shared<Animation>();
  clip->length = 1.0f;
  for (const std::string& path : position_paths) {
    int t = clip->add_track(Animation::TYPE_POSITION_3D, path);
    clip->position_track_insert_key(t, 0.0, Vector3(0.0f));
  }
  // It targets a hips bone that also appears among the position paths, so a rule that looked at
  // the path alone and not at the track type would hit it too.
  int r = clip->add_track(Animation::TYPE_ROTATION_3D, "Skeleton3D:mixamorig_Hips");
  clip->rotation_track_insert_key(r, 0.0, Quaternion(1, 0, 0, 0));
  return clip;
}

/// A player whose animation player carries the four clips, each with the five root targets and
/// one other position track.
struct ClipRig {
  ClipRig() {
    // The tests rely on this order: indices 0 to 4 are the root targets, and index 5 is the spine,
    // which must stay untouched.
    const std::vector<std::string> paths = {"Character_Ctrl_Reference/Character_Ctrl_Hips",
                                            "Character_Ctrl_Reference/Character_Ctrl_HipsEffector",
                                            "Reference/Root/Skeleton:Hips", "Skeleton3D:mixamorig_Hips",
                                            "XBotAsset/Skeleton3D:mixamorig_Hips", "Skeleton3D:mixamorig_Spine"};
    auto library = std::make_shared<AnimationLibrary>();
    for (const char* name : {"idle", "run", "jump", "kick"}) {
      auto clip = clip_with_tracks(paths);
      clip->loop_mode = std::string(name) == "idle" || std::string(name) == "run" ? Animation::LOOP_LINEAR
                                                                                 : Animation::LOOP_NONE;
      library->add_animation(name, clip);
    }
    Node* gameplay = rig.gameplay;
    // A second player, built before it enters the tree, so its ready sees the clips.
    auto holder = std::make_unique<Node3D>();
    holder->set_name("Holder");
    PlayerController* body = PlayerRig::build_code_player(holder.get());
    // Keeps this player clear of the rig's own one, which is still in the scene and reacts to the
    // same input actions.
    body->set_position({10.0f, 0.0f, 0.0f});
    auto* model = body->get_node_as<Node3D>("SoccerPlayerVisual/PlayerModel");
    auto* asset = model->create_child<Node3D>("XBotAsset");
    // Every track finds its target, so the clips apply without complaint.
    auto* skeleton = asset->create_child<Skeleton3D>("Skeleton3D");
    skeleton->add_bone("mixamorig_Hips");
    skeleton->add_bone("mixamorig_Spine");
    // The track paths start at the outer asset node, so a path that begins with XBotAsset needs a
    // second node of that name inside it.
    asset->create_child<Skeleton3D>("XBotAsset")->create_child<Skeleton3D>("Skeleton3D")->add_bone("mixamorig_Hips");
    auto* reference = asset->create_child<Node3D>("Character_Ctrl_Reference");
    reference->create_child<Node3D>("Character_Ctrl_Hips");
    reference->create_child<Node3D>("Character_Ctrl_HipsEffector");
    asset->create_child<Node3D>("Reference")->create_child<Node3D>("Root")->create_child<Skeleton3D>("Skeleton")->add_bone("Hips");
    anim = asset->create_child<AnimationPlayer>("AnimationPlayer");
    anim->add_animation_library("", library);
    // Adding the holder to the tree makes the player ready, so the skeletons and the clip library
    // have to be in place by now. The tree owns the nodes from here on, and body and anim stay
    // usable as plain pointers.
    gameplay->add_child(std::move(holder));
    player = body;
  }
  bool enabled(const std::string& clip, int track) { return anim->get_animation(clip)->track_is_enabled(track); }

  // Owns the tree that player and anim point into. rig.player is the small player without clips,
  // so the clip tests must go through player instead.
  PlayerRig rig;
  PlayerController* player = nullptr;
  AnimationPlayer* anim = nullptr;
};

// The hips positions in the jump and kick clips are switched off, whichever of the five paths
// names them, while idle and run keep all seven tracks. The change is made when the player becomes
// ready, so no step is needed before the check.
TEST(PlayerClips, OnlyTheRootPositionTracksOfTheJumpAndKickClipsAreDisabled) {
  ClipRig c;
  for (const char* clip : {"jump", "kick"}) {
    for (int t = 0; t < 5; ++t) EXPECT_FALSE(c.enabled(clip, t)) << clip << " track " << t;
    EXPECT_TRUE(c.enabled(clip, 5)) << clip << ": other bones keep their position";
    EXPECT_TRUE(c.enabled(clip, 6)) << clip << ": rotations are left alone";
  }
  for (const char* clip : {"idle", "run"})
    for (int t = 0; t < 7; ++t) EXPECT_TRUE(c.enabled(clip, t)) << clip << " track " << t;
}

TEST(PlayerClips, LocomotionFollowsSpeedAndFloorAndTheKickHoldsItOff) {
  ClipRig c;
  c.rig.step(10);
  EXPECT_EQ(c.anim->get_current_animation(), "idle");
  c.rig.input().action_press("move_forward");
  // Three frames at 0.3 per frame give a speed of 0.9, past the threshold of 0.2 for running.
  c.rig.step(3);
  EXPECT_EQ(c.anim->get_current_animation(), "run") << "above 0.2 on the floor";
  c.rig.input().action_release("move_forward");
  c.rig.step(30);
  EXPECT_EQ(c.anim->get_current_animation(), "idle");
  c.player->play_kick(1.0f);
  EXPECT_EQ(c.anim->get_current_animation(), "kick");
  // Checks both sides of the hold: at 0.93 s the kick clip is still on, and 0.05 s later, at 0.98
  // s, the choice by speed and floor has taken over again.
  c.rig.stepper.step_seconds(0.93);
  EXPECT_EQ(c.anim->get_current_animation(), "kick") << "held for 0.95 s";
  c.rig.stepper.step_seconds(0.05);
  EXPECT_EQ(c.anim->get_current_animation(), "idle");
  c.rig.input().action_press("jump");
  c.rig.step(2);
  // A jump at speed 5 under gravity of 9.8 lasts about 2 * 5 / 9.8 = 1.02 s, so the player is
  // still in the air here.
  c.rig.stepper.step_seconds(0.35);
  EXPECT_FALSE(c.player->is_on_floor());
  EXPECT_EQ(c.anim->get_current_animation(), "jump") << "in the air";
}

// --- Prewarm ---------------------------------------------------------------------------------------------

TEST(PlayerPrewarm, ShowsTheKickPoseForOneDrawnFrameThenRestoresAndAnswersAtOnceAfter) {
  // The first request puts the pose on at once and finishes in the next step; later ones are
  // answered within the call, as a refusal while it runs and as a success once it is done.
  ClipRig c;
  c.rig.step(2);
  auto* feedback = c.player->get_node_as<Node3D>("KickFeedback");
  // Each callback adds its own number, so the sum tells who answered and how. 11 means that the
  // first succeeded (1) and the second was refused (10), each once; a wrong answer from either
  // adds 100.
  int prewarmed = 0, results = 0;
  c.player->kick_visual_pipeline_prewarmed.connect(nullptr, [&] { ++prewarmed; });
  LogCapture log;
  c.player->prewarm_kick_visual_pipeline(0.28, [&](bool ok) { results += ok ? 1 : 100; });
  EXPECT_TRUE(feedback->is_visible());
  EXPECT_EQ(c.anim->get_current_animation(), "kick");
  c.player->prewarm_kick_visual_pipeline(0.28, [&](bool ok) { results += ok ? 100 : 10; });
  EXPECT_EQ(log.count("Player kick visual pipeline prewarm is already in progress."), 1);
  c.rig.step();
  EXPECT_EQ(results, 11);
  EXPECT_EQ(prewarmed, 1);
  EXPECT_FALSE(feedback->is_visible());
  EXPECT_EQ(c.anim->get_current_animation(), "idle");
  EXPECT_TRUE(c.player->is_kick_visual_pipeline_prewarmed());
  // No step follows before the check, so the 1000 must be added within the call. The signal count
  // stays at 1 because the repeated request does no work.
  c.player->prewarm_kick_visual_pipeline(0.28, [&](bool ok) { results += ok ? 1000 : 0; });
  EXPECT_EQ(results, 1011);
  EXPECT_EQ(prewarmed, 1);
}

// Takes one needed piece away at a time and expects its own message and a failed result. The
// answer comes within the call, as no step runs between the request and the check.
TEST(PlayerPrewarm, ReportsEachMissingPieceAndFails) {
  struct Case {
    const char* remove;
    const char* message;
  };
  const Case cases[] = {
      {"KickFeedback", "Player kick visual pipeline prewarm requires the authored KickFeedback node."},
      {"SoccerPlayerVisual/PlayerModel/KickAimIndicator",
       "Player kick visual pipeline prewarm requires the authored KickAimIndicator node."},
      {"clip", "Player kick visual pipeline prewarm requires the kick animation: kick."},
  };
  for (const Case& k : cases) {
    ClipRig c;
    // "clip" is not a node path but marks the case where the kick animation is taken out of the
    // library; the other entries name nodes to free.
    if (std::string(k.remove) == "clip")
      c.anim->get_animation_library("")->remove_animation("kick");
    else
      c.player->get_node_or_null(k.remove)->free();
    c.rig.step();
    LogCapture log;
    int failed = 0;
    c.player->prewarm_kick_visual_pipeline(0.28, [&](bool ok) { failed += ok ? 0 : 1; });
    EXPECT_EQ(failed, 1) << k.remove;
    EXPECT_EQ(log.count(k.message), 1) << k.remove;
  }
  // The rig's small player has no animation player at all, which covers the one piece the loop
  // does not remove.
  PlayerRig no_anim;
  LogCapture log;
  // Starts as true so that the check fails if the callback does not run.
  bool result = true;
  no_anim.player->prewarm_kick_visual_pipeline(0.28, [&](bool ok) { result = ok; });
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.contains("Player kick visual pipeline prewarm requires the authored AnimationPlayer node"));
}

}  // namespace
}  // namespace qv::test
