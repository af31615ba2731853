// The relay rule on a small level: the pass, the teammate's scripted kick and the ball's return,
// the rebound through the side entry, the two fail volumes, direct hits on the inactive stamp, and
// a level reset that cancels a scripted sequence of the attempt before it.
#include "game/levels/rules/level09_relay_rebound_rule.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/render/mesh_instance3d.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv::test {
namespace {

using Rule = Level09RelayReboundRule;

// Spots on the test level, far enough apart that a ball placed on one lies in one volume at most.
// The kick origin, rebound zone and stamp share x = 10, so the teammate's kick from z = -3 to z =
// -20 crosses the rebound zone at z = -12. That zone must therefore stay closed until the stamp is
// on.
constexpr Vector3 kReceive{-10, 0.5f, 0};
constexpr Vector3 kKickOrigin{10, 0.5f, -3};
constexpr Vector3 kStamp{10, 0.5f, -20};
constexpr Vector3 kRebound{10, 0.5f, -12};
constexpr Vector3 kReturnSpot{10, 0.5f, 0};
constexpr Vector3 kSideEntry{-2, 0.5f, -12};
constexpr Vector3 kFront{0, 0.5f, -30};
constexpr Vector3 kDecoy{-20, 0.5f, -20};
constexpr Vector3 kAway{0, 0.5f, 30};

class Level09RuleTest : public RuleFixture {
 protected:
  // Builds the authored nodes first and adds the rule last, because the rule looks up and checks
  // its nodes as it enters the tree. Node names and parents must match what the rule expects.
  // Without a stream the cue node still exists, so the missing stream is the only gap.
  Rule* build(bool with_stream = true) {
    auto* teammate = gameplay->create_child<Node3D>("Teammate");
    add_volume("TeammateReceiveArea", kReceive, {2, 2, 2}, 4, teammate);
    teammate->create_child<Node3D>("TeammateKickOrigin")->set_position(kKickOrigin);
    flash("RelayKickFlash", teammate);
    auto* cue = teammate->create_child<Node3D>("FeedbackAudio")->create_child<AudioStreamPlayer3D>("TeammateReceivePlayer");
    if (with_stream) {
      AudioPCM pcm;
      pcm.samples.assign(441, 0);
      cue->stream = AudioStreamWAV::from_pcm(pcm);
    }
    auto* stamps = gameplay->create_child<Node3D>("WallStamps");
    auto* stamp = stamps->create_child<Node3D>("TrueWallStamp");
    add_volume("TeammateActivationArea", kStamp, {2, 2, 2}, 4, stamp);
    add_volume("PlayerReboundArea", kRebound, {2, 2, 2}, 4, stamp);
    stamp->create_child<MeshInstance3D>("TrueWallStampVisualInactive");
    flash("TrueWallStampVisualActive", stamp);
    flash("DirectInactivePulse", stamp);
    flash("ActivatedReboundGuide", stamp);
    flash("PlayerReboundFlash", stamp);
    auto* decoy = stamps->create_child<Node3D>("DecoyWallStamp");
    add_result_area("DecoyWallStampArea", kDecoy, ObjectBasedGoal::FAILURE, decoy);
    flash("DecoyErrorPulse", decoy);
    goal = gameplay->create_child<Node3D>("GoalTarget");
    add_result_area("FrontGoalFailArea", kFront, ObjectBasedGoal::FAILURE, goal);
    // Long in z because the rebounded ball keeps the z speed the player gave it while it crosses
    // from x = 10 to x = -2, so it drifts off the line z = -12 on the way.
    add_result_area("GoalSideEntryArea", kSideEntry, ObjectBasedGoal::SUCCESS, goal, {2, 2, 8});
    flash("SideEntryGuide", goal);
    auto* route = gameplay->create_child<Node3D>("RelayRoute");
    route->create_child<Node3D>("TeammateToWallImpulseMarker")->set_position(kStamp);
    route->create_child<Node3D>("WallToPlayerReturnMarker")->set_position(kReturnSpot);
    route->create_child<Node3D>("PlayerReboundToGoalMarker")->set_position({-20, 0.5f, -12});
    flash("ReturnBallSpotVisual", route);
    rule = add_rule<Rule>("Level09RelayReboundRule");
    step();
    return rule;
  }
  void flash(const std::string& name, Node* parent) { parent->create_child<MeshInstance3D>(name)->hide(); }
  bool shown(const std::string& path) { return gameplay->get_node_as<Node3D>(NodePath(path))->is_visible(); }
  Area3D* area(const std::string& path) { return gameplay->get_node_as<Area3D>(NodePath(path)); }
  // Clears the speed before the move so the ball rests where it is put instead of flying on. The
  // two steps let the physics notice the overlap and the rule react to it.
  void put_ball(Vector3 at) {
    ball->set_linear_velocity(Vector3(0.0f));
    ball->set_global_position(at);
    step(2);
  }
  /// Steps until the rule leaves `state` or `frames` pass.
  void step_while(Rule::RelayState state, int frames = 240) {
    // Running out of frames raises no failure here, so a caller has to assert the state or the
    // outcome afterwards.
    for (int i = 0; i < frames && rule->relay_state == state; ++i) step();
  }

  Node3D* goal = nullptr;
  // Null until build() runs, which the looping test uses to build the level once. The scene tree
  // owns the node.
  Rule* rule = nullptr;
};

TEST_F(Level09RuleTest, TheFullRelayCompletesThroughTheSideEntry) {
  build();
  // Both volumes of the second half start closed, so neither a rebound nor a completion can come
  // before the relay.
  EXPECT_FALSE(area("WallStamps/TrueWallStamp/PlayerReboundArea")->is_monitoring());
  EXPECT_FALSE(area("GoalTarget/GoalSideEntryArea")->is_monitoring());

  put_ball(kReceive);
  EXPECT_EQ(rule->get_relay_state(), "TEAMMATE_KICKING");
  // Flag, flash and cue all belong to the pass itself. The ball is still waiting at the kick
  // origin at this point, and its impulse comes on a later step.
  EXPECT_TRUE(rule->has_teammate_kicked());
  EXPECT_TRUE(shown("Teammate/RelayKickFlash"));
  EXPECT_TRUE(gameplay->get_node_or_null(NodePath("Teammate/FeedbackAudio/TeammateReceivePlayer"))
                  ->has_meta("last_feedback_play_time_msec"));

  // Placed at the kick origin one step, kicked from rest toward the stamp the next.
  step_while(Rule::TEAMMATE_KICKING, 3);
  // The state holds until the ball reaches the stamp 17 units away. At a speed of 16 that takes
  // about a second, so three steps leave the ball in flight with its launch speed still readable.
  ASSERT_EQ(rule->relay_state, Rule::TEAMMATE_KICKING);
  // Origin (10, 0.5, -3) and marker (10, 0.5, -20) differ in z alone, so the flat direction is (0,
  // 0, -1) and force 16 gives z = -16. The two heights are equal, so the 0.4 upward is lift added
  // to the route.
  const Vector3 v = ball->get_linear_velocity();
  EXPECT_NEAR(v.z, -16.0f, 0.3f) << "straight from the origin toward the stamp at force 16";
  EXPECT_NEAR(v.y, 0.4f, 0.05f);
  EXPECT_NEAR(v.x, 0.0f, 0.3f);

  step_while(Rule::TEAMMATE_KICKING);
  ASSERT_EQ(rule->get_relay_state(), "WAITING_FOR_PLAYER_REBOUND");
  EXPECT_TRUE(rule->is_wall_stamp_active());
  // The state changes on contact with the stamp, and the ball's return is checked two steps later.
  // The return spot at z = 0 lies outside the rebound zone, so the return does not count as the
  // player's rebound.
  step(2);
  EXPECT_NEAR(glm::length(ball->get_global_position() - kReturnSpot), 0.0f, 0.05f) << "put back on the spot";
  EXPECT_TRUE(shown("WallStamps/TrueWallStamp/TrueWallStampVisualActive"));
  EXPECT_FALSE(shown("WallStamps/TrueWallStamp/TrueWallStampVisualInactive"));
  EXPECT_TRUE(shown("RelayRoute/ReturnBallSpotVisual"));
  EXPECT_TRUE(shown("GoalTarget/SideEntryGuide"));
  EXPECT_TRUE(shown("WallStamps/TrueWallStamp/ActivatedReboundGuide"));
  EXPECT_TRUE(area("WallStamps/TrueWallStamp/PlayerReboundArea")->is_monitoring());

  // The player's ball into the rebound zone is sent on toward the goal marker, on top of its motion.
  ball->set_global_position(kRebound + Vector3(0, 0, 3));
  // Starts outside the zone and rolls in, so the rebound is set off by a moving ball. All of this
  // speed is along z, so the x speed checked below can come from the rebound alone.
  ball->set_linear_velocity({0, 0, -2});
  for (int i = 0; i < 60 && !rule->has_player_rebounded(); ++i) step();
  ASSERT_TRUE(rule->has_player_rebounded());
  EXPECT_TRUE(shown("WallStamps/TrueWallStamp/PlayerReboundFlash"));
  EXPECT_LT(ball->get_linear_velocity().x, -25.0f);
  // A rebound sets its flag but leaves the state as it is. The state ends when the ball reaches
  // the side entry, and the single outcome then shows that the goal reported once and nothing
  // failed on the way.
  step_while(Rule::WAITING_FOR_PLAYER_REBOUND);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"});
  EXPECT_TRUE(rule->has_completed_from_side_entry());
  EXPECT_TRUE(rule->is_wall_stamp_active()) << "the stamp keeps its look after the level ends";
}

TEST_F(Level09RuleTest, TheFrontOfTheGoalAndTheDecoyStampFailInEveryRelayState) {
  // Crosses the two fail volumes with the stamp off and on, since both must end the level in
  // either half of the relay.
  struct Case {
    Vector3 at;
    bool after_stamp_on;
    bool decoy;
  } cases[] = {{kFront, false, false}, {kFront, true, false}, {kDecoy, false, true}, {kDecoy, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "decoy " << c.decoy << ", stamp on " << c.after_stamp_on);
    // One level serves all four cases. The reset at the start of each round brings back the open
    // volumes and cleared flags that the case before it used up.
    if (!rule) build();
    root->commit_reset();
    step();
    if (c.after_stamp_on) {
      put_ball(kReceive);
      step_while(Rule::TEAMMATE_KICKING);
      ASSERT_TRUE(rule->is_wall_stamp_active());
      // Lets the scripted return finish first. Otherwise it could still move the ball after the
      // test has put it into the fail volume.
      step(2);
    }
    // The list grows over the whole test, so it is emptied to compare this case's outcome exactly.
    root->outcomes.clear();
    put_ball(c.at);
    EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
    EXPECT_EQ(rule->relay_state, Rule::COMPLETED_OR_FAILED);
    // Both volumes report the same failed:GoalTarget, so these two flags are what tells the decoy
    // from the goal's front.
    EXPECT_EQ(rule->has_decoy_wall_failed(), c.decoy);
    EXPECT_EQ(rule->has_front_goal_failed(), !c.decoy);
    EXPECT_EQ(shown("WallStamps/DecoyWallStamp/DecoyErrorPulse"), c.decoy);
    // Takes the ball out before the next reset, or the reopened volume would find it inside and
    // fail the new attempt at once.
    put_ball(kAway);
  }
}

TEST_F(Level09RuleTest, TheDecoyPulseShowsForItsDuration) {
  build();
  put_ball(kDecoy);
  // Brackets the pulse: still shown after 0.8 s and gone after 0.95 s, each plus the two steps
  // inside put_ball. It has to run out by itself although the decoy has already ended the level.
  stepper.step_seconds(0.8);
  EXPECT_TRUE(shown("WallStamps/DecoyWallStamp/DecoyErrorPulse"));
  stepper.step_seconds(0.15);
  EXPECT_FALSE(shown("WallStamps/DecoyWallStamp/DecoyErrorPulse"));
}

TEST_F(Level09RuleTest, HitsOnTheStampBeforeThePassOnlyPulse) {
  build();
  for (int hit = 1; hit <= 2; ++hit) {
    put_ball(kStamp);
    EXPECT_EQ(rule->get_direct_true_wall_hits(), hit);
    EXPECT_TRUE(shown("WallStamps/TrueWallStamp/DirectInactivePulse"));
    EXPECT_EQ(rule->relay_state, Rule::WAITING_FOR_TEAMMATE_PASS);
    EXPECT_FALSE(rule->is_wall_stamp_active());
    // The ball must leave before the next hit, because a hit is counted on entry and not for each
    // step spent inside.
    put_ball(kAway);
  }
  stepper.step_seconds(0.8);
  EXPECT_FALSE(shown("WallStamps/TrueWallStamp/DirectInactivePulse"));
  put_ball(kRebound);  // not monitoring yet
  EXPECT_FALSE(rule->has_player_rebounded());
  // The side entry is closed as well, so a ball put straight into it before the relay completes
  // nothing.
  put_ball(kSideEntry);
  EXPECT_TRUE(root->outcomes.empty());
}

TEST_F(Level09RuleTest, AResetCancelsTheTeammatesKickEvenWhenTheNextPassComesFirst) {
  build();
  int kicks = 0;
  ball->kicked.connect(nullptr, [&](Node3D*, Vector3, Vector3, Vector3) { ++kicks; });
  put_ball(kReceive);
  ASSERT_EQ(rule->relay_state, Rule::TEAMMATE_KICKING);
  ASSERT_EQ(kicks, 0) << "placed at the origin, the kick waits for the next step";
  // A reset and the next attempt's pass both come before the old attempt's kick would.
  root->commit_reset();
  EXPECT_EQ(rule->relay_state, Rule::WAITING_FOR_TEAMMATE_PASS);
  // Emitted by hand because a real contact needs physics steps, and the old attempt's kick would
  // fall due during them. This way the new pass arrives between the reset and the next step.
  area("Teammate/TeammateReceiveArea")->body_entered.emit(ball);
  ASSERT_EQ(rule->relay_state, Rule::TEAMMATE_KICKING);
  step(4);
  EXPECT_EQ(kicks, 1) << "the new attempt's kick only";
  // The expected speed is the length of (0, 0.4, -16), about 16.005. A leftover kick on top of the
  // new one would push the ball well beyond the 0.3 tolerance.
  EXPECT_NEAR(glm::length(ball->get_linear_velocity()), glm::length(Vector3(0, 0.4f, -16.0f)), 0.3f);
}

TEST_F(Level09RuleTest, AResetDuringTheRelayLeavesTheBallAloneAndRestartsIt) {
  build();
  put_ball(kReceive);
  root->playing = false;  // a reset is under way
  // Three steps are more than the kick normally waits, so a ball still at rest shows that it was
  // held back and not merely late.
  step(3);
  EXPECT_EQ(glm::length(ball->get_linear_velocity()), 0.0f) << "no kick while the reset is pending";
  root->commit_reset();
  // Moved after the reset, so a placement or kick left over from the old attempt would show up as
  // a change of position.
  ball->set_global_position(kAway);
  step(5);
  EXPECT_NEAR(glm::length(ball->get_global_position() - kAway), 0.0f, 0.01f) << "nothing of the old attempt moves it";
  EXPECT_EQ(rule->relay_state, Rule::WAITING_FOR_TEAMMATE_PASS);
  EXPECT_FALSE(shown("Teammate/RelayKickFlash"));
  EXPECT_TRUE(area("Teammate/TeammateReceiveArea")->is_monitoring());
  put_ball(kReceive);
  EXPECT_EQ(rule->relay_state, Rule::TEAMMATE_KICKING) << "the relay starts again";
}

TEST_F(Level09RuleTest, AnEndOfPlayByTheRootClosesEveryVolume) {
  build();
  root->fail_level(nullptr);
  EXPECT_EQ(rule->get_relay_state(), "COMPLETED_OR_FAILED");
  step();
  // Lists the four volumes that are open at the start. The rebound zone and the side entry are
  // closed from the beginning, so checking them here would prove nothing.
  for (const char* path : {"Teammate/TeammateReceiveArea", "WallStamps/TrueWallStamp/TeammateActivationArea",
                           "GoalTarget/FrontGoalFailArea", "WallStamps/DecoyWallStamp/DecoyWallStampArea"})
    EXPECT_FALSE(area(path)->is_monitoring()) << path;
}

TEST_F(Level09RuleTest, AMarkerStraightAboveTheBallIsReportedAndNotKicked) {
  build();
  // Moved after start-up, so the marker is read when the kick is due. It stands 3 units above the
  // origin at the same x and z. The route is measured flat, so its length is zero and no direction
  // can be taken from it.
  gameplay->get_node_as<Node3D>(NodePath("RelayRoute/TeammateToWallImpulseMarker"))->set_position(kKickOrigin + Vector3(0, 3, 0));
  LogCapture log;
  put_ball(kReceive);
  step(3);
  EXPECT_EQ(log.count("Level09RelayReboundRule cannot kick ball with a zero-length authored route."), 1);
  EXPECT_EQ(glm::length(ball->get_linear_velocity()), 0.0f);
  EXPECT_EQ(rule->relay_state, Rule::TEAMMATE_KICKING);
}

TEST_F(Level09RuleTest, ACueWithoutAStreamIsReportedAndTheRelayGoesOn) {
  // Opened before build() because the first message is logged while the rule enters the tree. The
  // second belongs to the attempt to play the cue on the pass.
  LogCapture log;
  build(/*with_stream=*/false);
  EXPECT_EQ(log.errors(), std::vector<std::string>{"Level09RelayReboundRule TeammateReceivePlayer requires an authored audio stream."});
  put_ball(kReceive);
  EXPECT_EQ(log.count("Level09RelayReboundRule cannot play TeammateReceivePlayer because the authored audio stream is missing."), 1);
  EXPECT_EQ(rule->relay_state, Rule::TEAMMATE_KICKING);
}

TEST_F(Level09RuleTest, WronglyAuthoredVolumesAndForcesAreNamed) {
  LogCapture log;
  auto* goal_node = gameplay->create_child<Node3D>("GoalTarget");
  add_result_area("FrontGoalFailArea", kFront, ObjectBasedGoal::SUCCESS, goal_node);
  add_volume<SwitchTrigger>("GoalSideEntryArea", kSideEntry, {2, 2, 2}, 4, goal_node);
  // Made by hand instead of through add_rule so that the force can be set before the node enters
  // the tree, where the checks run. Zero is the edge case, since the force must be positive.
  auto rule_node = std::make_unique<Rule>();
  rule_node->set_name("Level09RelayReboundRule");
  rule_node->teammate_kick_force = 0.0f;
  gameplay->add_child(std::move(rule_node));
  // Counts single messages instead of comparing the whole log, because this bare level lacks many
  // other nodes and their errors are logged too.
  for (const char* message : {"FrontGoalFailArea has the wrong ObjectBasedGoal result_type.",
                              "GoalSideEntryArea must use ObjectBasedGoal.",
                              "Level09RelayReboundRule requires positive authored kick forces.",
                              "Level09RelayReboundRule is missing authored DecoyWallStampArea."})
    EXPECT_EQ(log.count(message), 1) << message;
  // One for each marker that build() would have made: the kick origin, the way to the wall, the
  // return spot and the way to the goal. The text does not say which one is missing.
  EXPECT_EQ(log.count("Level09RelayReboundRule is missing an authored route marker."), 4);
}

}  // namespace
}  // namespace qv::test
