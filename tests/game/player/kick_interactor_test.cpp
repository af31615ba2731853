/*
 * Plays kicks from key press to toe contact on a rig with a player, a level, a HUD and optional
 * balls, and checks what the interactor reports after each stage. Key events act at once, while
 * presses made through the input actions wait for the frame poll, so the tests differ in where
 * they step. A release, or a direct call to try_kick, fixes direction, force and lift and opens an
 * attempt, which then looks for a ball in the toe volume between 0.28 s and 0.60 s and ends at
 * 0.95 s. Frames last 1/60 s, so frame counts stand for seconds throughout. The last tests build
 * broken or unprepared scenes and match the exact messages logged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "tests/game/player/player_test_support.h"

namespace qv::test {
namespace {

// Holds what the last kicked signal carried. A count of 0 with attempt_time still at -1 means that
// no kick arrived, since attempt times start at 0.
struct KickRecord {
  int count = 0;
  Vector3 direction{0.0f}, impulse{0.0f}, contact{0.0f};
  double attempt_time = -1.0;
};

// Copies each kicked signal of the ball into the record. The handler keeps a reference to the
// record, so the record has to live as long as signals may arrive. The attempt time is not part of
// the signal; it is read from the interactor while the signal is being sent, when it still is the
// time of contact.
KickRecord& watch_kicks(BallController* ball, KickInteractor* interactor, KickRecord& record) {
  ball->kicked.connect(nullptr, [&record, interactor](Node3D*, Vector3 d, Vector3 i, Vector3 c) {
    ++record.count;
    record.direction = d;
    record.impulse = i;
    record.contact = c;
    record.attempt_time = interactor->get_attempt_time();
  });
  return record;
}

/// Pitches the camera so that it looks `degrees` up.
void look_up(PlayerRig& rig, float degrees) {
  // Replaces the pivot's whole rotation, so any yaw or roll it had is lost; a positive angle looks
  // up.
  rig.player->get_node_as<Node3D>("CameraPivot")->set_rotation({deg_to_rad(degrees), 0.0f, 0.0f});
}

// --- Charge and release -----------------------------------------------------------------------------

TEST(KickCharge, HoldTimeMapsToForceAndAFullChargeSoundsOnce) {
  // Charge grows linearly for one second and then stays full. 30 frames give a ratio of 30 / 60 =
  // 0.5 and a force of 5.5 + 0.5 * 9.5 = 10.25; 60 and 90 frames both give 15.
  struct Case {
    int held_frames;
    float force;
  };
  for (Case c : {Case{30, 5.5f + 0.5f * 9.5f}, Case{60, 15.0f}, Case{90, 15.0f}}) {
    PlayerRig rig;
    rig.kick_key(true);
    // The key event has already started the charge, so each of the held frames counts towards it.
    rig.step(c.held_frames);
    rig.kick_key(false);
    EXPECT_TRUE(rig.interactor->is_kick_attempt_active());
    EXPECT_NEAR(rig.interactor->get_pending_force(), c.force, 1e-3f) << c.held_frames;
    // The boundary belongs to the full side: exactly 60 held frames already play the sound.
    EXPECT_EQ(was_played(rig.sound("KickChargeFullPlayer")), c.held_frames >= 60) << c.held_frames;
    ASSERT_FALSE(rig.hud->shown.empty());
    EXPECT_EQ(rig.hud->shown.front(), 0.0f) << "the bar opens at 0";
    EXPECT_NEAR(rig.hud->shown.back(), std::min(1.0f, c.held_frames / 60.0f), 1e-3f);
    EXPECT_GE(rig.hud->hidden, 1) << "the release hides the bar";
    EXPECT_NEAR(rig.interactor->get_charge_ratio(), std::min(1.0f, c.held_frames / 60.0f), 1e-3f)
        << "the ratio stays after the release";
  }
}

// Holds the key for 120 frames, twice the time to a full charge, and counts the frames in which
// the sound starts.
TEST(KickCharge, FullChargeSoundPlaysOnlyOncePerCharge) {
  PlayerRig rig;
  int stamps = 0;
  rig.kick_key(true);
  for (int i = 0; i < 120; ++i) {
    Node* full = rig.sound("KickChargeFullPlayer");
    // The play stamp would stay on the node after the first play and make every later frame count.
    // Removing it before the step ties was_played to that one step.
    full->remove_meta("last_feedback_play_time_msec");
    rig.step();
    stamps += was_played(full) ? 1 : 0;
  }
  EXPECT_EQ(stamps, 1);
}

// With no frame between press and release the charge has had no time to grow, so the kick gets the
// least force, 5.5, rather than being dropped. The second half checks that one key press, visible
// both as an event and as input state, begins one charge.
TEST(KickCharge, PressAndReleaseBeforeTheFrameKickAtChargeZeroAndEventsAndPollHandleAPressOnce) {
  PlayerRig rig;
  rig.kick_key(true);
  rig.kick_key(false);
  EXPECT_NEAR(rig.interactor->get_pending_force(), 5.5f, 1e-5f);
  // Sixty frames are 1 s, enough to pass the attempt's end at 0.95 s before the next press.
  rig.step(60);
  // Every charge opens the HUD's bar at 0 before the frame updates fill it.
  rig.hud->shown.clear();
  rig.kick_key(true);
  rig.step(3);
  int charges = 0;
  // A second start of the same charge would show the bar at 0 once more, so counting the zeros
  // counts the starts.
  for (float r : rig.hud->shown) charges += r == 0.0f ? 1 : 0;
  EXPECT_EQ(charges, 1) << "the event's press is not seen again by the poll";
  EXPECT_GT(rig.hud->shown.back(), 0.0f);
}

// action_press changes the input state without sending an event, so the interactor learns of it
// when it polls in the next frame. The checks before each step show that nothing happens earlier.
TEST(KickCharge, ACodePressStartsAtTheNextFrameAndItsReleaseAtTheFrameAfter) {
  PlayerRig rig;
  rig.input().action_press("kick");
  EXPECT_FALSE(rig.interactor->is_charging());
  rig.step();
  EXPECT_TRUE(rig.interactor->is_charging());
  rig.input().action_release("kick");
  EXPECT_FALSE(rig.interactor->is_kick_attempt_active());
  rig.step();
  EXPECT_TRUE(rig.interactor->is_kick_attempt_active());
}

// Either condition is enough to let a press through: a playing level or a captured pointer. The
// level stays stopped for the whole test, so the second press is accepted because of the pointer
// alone.
TEST(KickCharge, APressIsRefusedWhileNotPlayingUnlessThePointerIsCaptured) {
  PlayerRig rig;
  rig.level->playing = false;
  rig.input().set_mouse_mode(MouseMode::VISIBLE);
  rig.kick_key(true);
  rig.step(2);
  EXPECT_FALSE(rig.interactor->is_charging());
  // The key has to go up first, so that the next key_down is a new press and not the refused one
  // held on.
  rig.kick_key(false);
  rig.input().set_mouse_mode(MouseMode::CAPTURED);
  rig.kick_key(true);
  EXPECT_TRUE(rig.interactor->is_charging());
}

// The ball is looked up at the press itself, which is why the charged ball is checked before the
// next step. Without a ball the indicator starts from the interactor. It then sits 0.55 along the
// aim and 0.12 above that origin, so for a ball 1.5 ahead it appears 2.05 ahead of the interactor.
TEST(KickCharge, TheAimIndicatorStartsFromTheBallFoundAheadWhenTheChargeBegins) {
  struct Case {
    const char* name;
    Vector3 ball_offset;  // from the interactor
    bool found;
  };
  const Case cases[] = {
      {"ahead within reach", {0.0f, 0.0f, -1.5f}, true},
      {"beside, within reach", {1.5f, 0.0f, 0.0f}, true},
      {"behind", {0.0f, 0.0f, 1.5f}, false},
      {"beyond kick_range", {0.0f, 0.0f, -2.5f}, false},
  };
  for (const Case& c : cases) {
    PlayerRig rig;
    rig.interactor->get_node_as<CollisionShape3D>("CollisionShape3D")->set_disabled(true);  // the group search alone
    BallController* ball = rig.add_ball(rig.interactor->get_global_position() + c.ball_offset);
    // A frozen ball keeps its offset; a falling one would change the distance and the expected
    // indicator height.
    ball->set_freeze_enabled(true);
    rig.step();
    rig.kick_key(true);
    EXPECT_EQ(rig.interactor->get_charged_ball() == ball, c.found) << c.name;
    rig.step();
    auto* indicator = rig.player->get_node_as<Node3D>("SoccerPlayerVisual/PlayerModel/KickAimIndicator");
    Vector3 origin = c.found ? ball->get_global_position() : rig.interactor->get_global_position();
    Vector3 expected = origin + rig.player->get_aim_direction() * 0.55f;
    EXPECT_NEAR(indicator->get_global_position().x, expected.x, 1e-4f) << c.name;
    EXPECT_NEAR(indicator->get_global_position().z, expected.z, 1e-4f) << c.name;
    EXPECT_NEAR(indicator->get_global_position().y, origin.y + 0.12f, 1e-4f) << c.name;
  }
}

// --- Force and lift ---------------------------------------------------------------------------------

TEST(KickForce, LiftFollowsTheCameraPitchWithinItsLimits) {
  // Below the limits the lift is the force times the tangent of the pitch, held between 0.4 and 7.
  // At 10 degrees and ratio 0 that is 5.5 * 0.1763 = 0.9698, and at ratio 1 it is 15 * 0.1763 =
  // 2.6449. Looking down gives the minimum, and 40 degrees at full force would give 12.6 and is
  // cut to 7.
  struct Case {
    float pitch_degrees, ratio, lift;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.4f},     {-20.0f, 1.0f, 0.4f},  {10.0f, 0.0f, 0.9698f},
      {10.0f, 1.0f, 2.6449f}, {28.0f, 0.0f, 2.9244f}, {40.0f, 1.0f, 7.0f},
  };
  for (const Case& c : cases) {
    PlayerRig rig;
    look_up(rig, c.pitch_degrees);
    rig.interactor->try_kick(c.ratio);
    EXPECT_NEAR(rig.interactor->get_pending_force(), lerp(5.5f, 15.0f, c.ratio), 1e-4f);
    EXPECT_NEAR(rig.interactor->get_pending_lift(), c.lift, 1e-3f) << c.pitch_degrees << " " << c.ratio;
    // The aim ratio has its own limit of 28 degrees, so 10 degrees give 0.357 and 40 degrees give
    // 1, although the lift goes on growing past that pitch.
    EXPECT_NEAR(rig.interactor->get_aim_pitch_ratio(), clamp(c.pitch_degrees / 28.0f, 0.0f, 1.0f), 1e-4f);
  }
}

// --- Toe contact --------------------------------------------------------------------------------------

struct ContactCase {
  const char* name;
  double enter, leave;  // attempt seconds the ball spends in the toe volume
  bool kicked;
};

// Moves a frozen ball in and out of the toe volume by hand, so contact depends on the attempt time
// alone and not on the ball's motion.
TEST(KickContact, OnlyABallTouchingTheToeInsideTheWindowIsKickedOnce) {
  const ContactCase cases[] = {
      {"in from 0.25 s on: kicked at the first step from 0.28 s", 0.25, 2.0, true},
      {"only before the window", 0.0, 0.25, false},
      {"only after the window", 0.62, 2.0, false},
      {"enters mid-window", 0.45, 2.0, true},
  };
  for (const ContactCase& c : cases) {
    PlayerRig rig;
    rig.player->rotate_y(-0.4f);  // aim somewhere other than -z
    // Read after the turn, because the toe volume moves with the player's body.
    const Vector3 inside = rig.toe()->get_global_position();
    const Vector3 away(30.0f, 0.33f, 30.0f);
    BallController* ball = rig.add_ball(away);
    ball->set_freeze_enabled(true);
    KickRecord record;
    watch_kicks(ball, rig.interactor, record);
    rig.step();
    const Vector3 aim = rig.player->get_aim_direction();
    rig.interactor->try_kick(1.0f);
    for (int step = 1; step <= 60; ++step) {
      double t = step / 60.0;  // the attempt time that this step reaches
      // The ball is placed before the step, so it must be inside for the whole interval from t -
      // 1/60 to t. For enter = 0.25 the first such step is 16, which covers 15/60 to 16/60; for
      // leave = 0.25 the last is 15. The 1e-9 keeps rounding from shifting these edges by a step.
      bool in = t - 1.0 / 60.0 >= c.enter - 1e-9 && t <= c.leave + 1e-9;
      ball->set_global_position(in ? inside : away);
      rig.step();
    }
    EXPECT_EQ(record.count, c.kicked ? 1 : 0) << c.name;
    // The miss sound and the kick exclude each other: an attempt that found no ball plays it.
    EXPECT_EQ(was_played(rig.sound("KickMissPlayer")), !c.kicked) << c.name;
    EXPECT_FALSE(rig.interactor->is_kick_attempt_active()) << "the attempt ends at 0.95 s: " << c.name;
    if (c.kicked) {
      EXPECT_GE(record.attempt_time, 0.28 - 1e-6) << c.name;
      EXPECT_LE(record.attempt_time, 0.60 + 1e-6) << c.name;
      // The ball is already waiting when the window opens. 0.28 s is 16.8 frames, so the first
      // step inside the window is the 17th, at 0.2833 s.
      if (c.enter < 0.28) {
        EXPECT_NEAR(record.attempt_time, 17.0 / 60.0, 1e-6) << c.name;
      }
      EXPECT_NEAR(glm::dot(record.direction, aim), 1.0f, 1e-4f) << "the camera's direction at the release";
      EXPECT_NEAR(glm::length(record.contact - inside), 0.0f, 1e-3f) << "the toe shape's centre";
    }
  }
}

// Both balls lie in the toe volume for the whole window, so a kick per ball or a kick per step
// would push the sum of the counts above 1.
TEST(KickContact, OfTwoBallsInTheToeOnlyTheFirstReportedIsKicked) {
  PlayerRig rig;
  const Vector3 inside = rig.toe()->get_global_position();
  BallController* a = rig.add_ball(inside, "BallA");
  BallController* b = rig.add_ball(inside + Vector3(0.05f, 0.0f, 0.0f), "BallB");
  a->set_freeze_enabled(true);
  b->set_freeze_enabled(true);
  KickRecord ra, rb;
  watch_kicks(a, rig.interactor, ra);
  watch_kicks(b, rig.interactor, rb);
  rig.step();
  ASSERT_EQ(rig.toe()->get_overlapping_bodies().size(), 2u);
  // The order of the overlap list is read rather than assumed, since neither ball is bound to come
  // first by its name or by when it was added.
  const bool a_first = rig.toe()->get_overlapping_bodies().front() == a;
  rig.interactor->try_kick(0.5f);
  rig.step(60);
  EXPECT_EQ(ra.count + rb.count, 1);
  EXPECT_EQ(a_first ? ra.count : rb.count, 1);
}

// Ten frames are 0.17 s, before the contact window opens, so the press replaces an attempt that is
// still waiting for a ball.
TEST(KickContact, ANewPressDuringAnAttemptChargesAndDropsItWithoutAMissSound) {
  PlayerRig rig;
  rig.interactor->try_kick(0.0f);
  const Vector3 pending = rig.interactor->get_pending_direction();
  rig.player->rotate_y(1.0f);
  rig.step(10);
  EXPECT_EQ(rig.interactor->get_pending_direction(), pending) << "turning after the release changes nothing";
  rig.kick_key(true);
  EXPECT_TRUE(rig.interactor->is_charging());
  EXPECT_FALSE(rig.interactor->is_kick_attempt_active());
  // The dropped attempt would have ended after 57 frames. This runs to frame 80 with the key still
  // held, so a leftover attempt would have played its miss sound by now, and no release has opened
  // another.
  rig.step(70);
  EXPECT_FALSE(was_played(rig.sound("KickMissPlayer")));
}

// --- Suppression and cancels ----------------------------------------------------------------------------

TEST(KickSuppress, AHeldKickStartsNothingAndItsReleaseKicksNothing) {
  // Both ways of cancelling must leave the same state while the key is down: no charge, and no new
  // one until the key has gone up.
  enum How { SUPPRESS, LIFECYCLE };
  for (How how : {SUPPRESS, LIFECYCLE}) {
    PlayerRig rig;
    rig.kick_key(true);
    rig.step(5);
    ASSERT_TRUE(rig.interactor->is_charging());
    // The count is taken before the cancel because earlier calls may already have hidden the bar;
    // a plain check for 1 could pass without it.
    int hidden = rig.hud->hidden;
    if (how == SUPPRESS)
      rig.interactor->suppress_kick_until_released();
    else
      rig.interactor->cancel_inputs_for_lifecycle();
    EXPECT_FALSE(rig.interactor->is_charging());
    EXPECT_GT(rig.hud->hidden, hidden) << "the bar is hidden";
    EXPECT_FALSE(rig.player->is_kick_charging()) << "the player's charge is cancelled";
    rig.step(10);
    EXPECT_FALSE(rig.interactor->is_charging()) << "holding on starts nothing";
    rig.kick_key(false);
    rig.step(2);
    EXPECT_FALSE(rig.interactor->is_kick_attempt_active()) << "the release starts no attempt";
    EXPECT_FALSE(rig.interactor->is_kick_suppressed());
    rig.kick_key(true);
    EXPECT_TRUE(rig.interactor->is_charging()) << "the next press charges";
  }
}

// The same rule without events. Suppression is requested before any poll has seen the press, so it
// must go by the input state and not by whether a charge is running.
TEST(KickSuppress, AHeldCodePressIsSuppressedUntilThePollSeesItReleased) {
  PlayerRig rig;
  rig.input().action_press("kick");
  rig.interactor->suppress_kick_until_released();
  rig.step(5);
  EXPECT_FALSE(rig.interactor->is_charging());
  rig.input().action_release("kick");
  // This step gives the poll a frame with the action up. It ends the suppression and lets the
  // following press count as new.
  rig.step();
  EXPECT_FALSE(rig.interactor->is_kick_attempt_active());
  rig.input().action_press("kick");
  rig.step();
  EXPECT_TRUE(rig.interactor->is_charging());
}

// Suppression waits for a release, so with no key down it must not stay on: the next real press
// would otherwise be swallowed.
TEST(KickSuppress, WithoutAHeldKickOnlyTheCancelHappens) {
  PlayerRig rig;
  rig.interactor->try_kick(1.0f);
  rig.interactor->suppress_kick_until_released();
  EXPECT_FALSE(rig.interactor->is_kick_attempt_active());
  EXPECT_FALSE(rig.interactor->is_kick_suppressed());
  rig.kick_key(true);
  EXPECT_TRUE(rig.interactor->is_charging());
}

// --- Authored contract and the first-kick prewarm ---------------------------------------------------------

TEST(KickContract, ReportsAMissingOrSilentToeVolume) {
  // monitoring has no effect when remove is true, since the toe volume is then gone.
  struct Case {
    bool remove, monitoring;
    const char* message;
  };
  const Case cases[] = {
      {true, true, "KickInteractor is missing the authored ToeKickHitbox: ../SoccerPlayerVisual/PlayerModel/ToeKickHitbox."},
      {false, false, "KickInteractor requires the authored ToeKickHitbox to monitor from scene load."},
  };
  for (const Case& c : cases) {
    // Capturing starts before the rig is built, so a count of 1 also shows that the rig's own
    // intact player does not log this message.
    LogCapture log;
    auto holder = std::make_unique<Node3D>();
    // The player is built outside the tree so that its toe volume can be broken first; the check
    // runs when the holder is added to the rig below.
    PlayerController* player = PlayerRig::build_code_player(holder.get());
    auto* toe = player->get_node_as<Area3D>("SoccerPlayerVisual/PlayerModel/ToeKickHitbox");
    if (c.remove) toe->free();
    else toe->set_monitoring(c.monitoring);
    PlayerRig rig;
    rig.gameplay->add_child(std::move(holder));
    EXPECT_EQ(log.count(c.message), 1) << c.message;
  }
}

// On this build a charge is refused until the prewarm has finished. The prewarm starts by itself
// and is done within three frames; it also prewarms the player's visuals and sends its ready
// signal once.
TEST(KickPrewarm, OnTheMiniGameBuildNoChargeStartsBeforeThePipelineIsReady) {
  PlayerRig rig(PlayerRigOptions{{"wechat_minigame"}, true, true});
  int ready = 0;
  rig.interactor->kick_pipeline_ready.connect(nullptr, [&] { ++ready; });
  EXPECT_FALSE(rig.interactor->is_kick_pipeline_ready());
  EXPECT_FALSE(rig.interactor->begin_charge());
  rig.step(3);
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(rig.interactor->is_kick_pipeline_ready());
  EXPECT_TRUE(rig.player->is_kick_visual_pipeline_prewarmed());
  EXPECT_TRUE(rig.interactor->begin_charge());
}

// Puts a lone interactor with its own Toe child under the gameplay node. The path ".." therefore
// leads to the gameplay node, which is no player; the two toe cases have this wrong player as well
// and still expect the message about the toe.
TEST(KickPrewarm, ReportsWhatItCannotPrewarmWithout) {
  struct Case {
    const char* name;
    const char* toe_path;
    bool toe_monitoring;
    const char* player_path;
    const char* message;
  };
  const Case cases[] = {
      {"no toe volume", "Missing", true, "..", "KickInteractor cannot prewarm without the authored ToeKickHitbox."},
      {"silent toe volume", "Toe", false, "..",
       "KickInteractor cannot prewarm while the authored ToeKickHitbox monitoring is disabled."},
      {"no player", "Toe", true, "NoPlayer", "KickInteractor cannot prewarm without its authored player."},
      {"a player of another kind", "Toe", true, "..",
       "KickInteractor player must expose prewarm_kick_visual_pipeline(sample_time)."},
  };
  for (const Case& c : cases) {
    PlayerRig rig(PlayerRigOptions{{"wechat_minigame"}, false, true});
    // Starts after the rig is built, which leaves out whatever the rig logs during its
    // construction.
    LogCapture log;
    auto interactor = std::make_unique<KickInteractor>();
    interactor->set_name("LoneInteractor");
    interactor->toe_hitbox_path = c.toe_path;
    interactor->player_path = c.player_path;
    auto* toe = interactor->create_child<Area3D>("Toe");
    toe->set_monitoring(c.toe_monitoring);
    rig.gameplay->add_child(std::move(interactor));
    rig.step();
    EXPECT_EQ(log.count(c.message), 1) << c.name;
  }
}

// The explicit request comes first and keeps its place. The automatic one that follows is turned
// away with a message, and the first caller still gets its result.
TEST(KickPrewarm, ASecondRequestWhileItRunsIsRefused) {
  PlayerRig rig(PlayerRigOptions{{"wechat_minigame"}, true, true});
  LogCapture log;
  bool first = false;
  rig.interactor->prepare_first_kick_pipeline([&](bool ok) { first = ok; });
  rig.step(3);
  EXPECT_EQ(log.count("KickInteractor first-kick pipeline prewarm is already in progress."), 1)
      << "the start-up request meets the one already running";
  EXPECT_TRUE(first);
  EXPECT_TRUE(rig.interactor->is_kick_pipeline_ready());
}

// A failed prewarm leaves the pipeline not ready, and the charge gate stays shut even for a real
// key press.
TEST(KickPrewarm, AFailedVisualPrewarmLeavesTheSceneWithoutKicks) {
  PlayerRig rig(PlayerRigOptions{{"wechat_minigame"}, false, true});
  LogCapture log;
  rig.step(3);
  // The small player has no animation player, so its visual prewarm fails.
  EXPECT_EQ(log.count("KickInteractor first-kick pipeline prewarm failed before visual initialization completed."), 1);
  EXPECT_FALSE(rig.interactor->is_kick_pipeline_ready());
  rig.kick_key(true);
  EXPECT_FALSE(rig.interactor->is_charging());
}

}  // namespace
}  // namespace qv::test
