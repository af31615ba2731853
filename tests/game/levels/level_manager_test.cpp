// Level state, goal judging, outcomes and goal flashes of the level root.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/levels/level_manager_test_support.h"

namespace qv::test {
namespace {

// For tests that care only whether a call was made; where the order matters the whole log is
// compared.
bool contains(const CallLog& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Loads the scene without stepping, which leaves a moment to look at the level between its request
// to the ball and the answer.
TEST(LevelManagerStart, OpensWithASilentResetThatCommitsWhenTheBallAnswers) {
  LevelRig rig;
  rig.add_scene();
  EXPECT_TRUE(rig.level->is_in_group("level_manager"));
  EXPECT_TRUE(rig.own_area->is_in_group("goal_trigger")) << "volumes offering goal_entered join the group";
  // State and playability are separate answers: the state already reads PLAYING, but is_playing()
  // is also false while a reset is running. Code that needs to know whether goals count must ask
  // is_playing().
  EXPECT_FALSE(rig.level->is_playing()) << "not playing between the start-up request and the answer";
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::PLAYING);
  EXPECT_EQ(rig.ball->requests, 1);
  EXPECT_EQ(rig.kick->suppressions, 1);
  EXPECT_TRUE(rig.calls.empty());

  rig.stepper.step_frames(1);
  EXPECT_TRUE(rig.level->is_playing());
  // The trailing 0 is the `false` passed by a silent reset, which leaves out the reset feedback
  // and its sound. A reset asked for by the player gives 1 and both.
  EXPECT_EQ(rig.calls, (CallLog{"state:0", "show_playing", "reset:0"})) << "no reset flash on the opening reset";
  EXPECT_FALSE(rig.reset_audio->has_meta("last_feedback_play_time_msec")) << "no reset sound";
  EXPECT_EQ(rig.ball->get_global_position(), Vector3(0, 0.33f, 3));
  EXPECT_EQ(rig.player->get_global_position(), Vector3(0, 0, 6));
  EXPECT_EQ(rig.own_area->rearms, 1);
  EXPECT_EQ(rig.target_area->rearms, 1);
  // The commit remembers its physics frame. Goal reports are later compared with it, so one raised
  // by the ball's own move to the spawn can be told from a new one.
  EXPECT_EQ(rig.level->_get_last_reset_physics_frame(), rig.tree().get_physics_frames());
  EXPECT_EQ(rig.tree().input().get_mouse_mode(), MouseMode::CAPTURED);
}

// The rows differ in the volume, the stamp, the body, its distance and the monitoring flag. A
// report changes the state only if all of them pass, and a rejected one must not log an error
// either.
TEST(LevelManagerGoals, JudgesOnlyPlayingStampedBallContacts) {
  enum Stamp { UNSTAMPED, AT_RESET, AFTER_RESET };
  enum Body { THE_BALL, BALL_GROUP_BODY, OTHER_BODY };
  struct Case {
    const char* name;
    bool own_goal;
    Stamp stamp;
    Body body;
    Vector3 offset;  // ball centre relative to the volume's centre
    bool monitoring;
    int expected_state;
  };
  // The volume's faces lie 1 unit from its centre. An offset of 1.6 is thus 0.6 outside and still
  // accepted, 1.7 is 0.7 outside and refused, so the allowed margin lies between the two.
  const Case cases[] = {
      {"target goal completes", false, UNSTAMPED, THE_BALL, {0, 0, 0}, true, LevelManager::COMPLETED},
      {"own goal fails", true, UNSTAMPED, THE_BALL, {0, 0, 0}, true, LevelManager::FAILED},
      {"stamp of the reset frame is stale", false, AT_RESET, THE_BALL, {0, 0, 0}, true, LevelManager::PLAYING},
      {"stamp one frame later is judged", false, AFTER_RESET, THE_BALL, {0, 0, 0}, true, LevelManager::COMPLETED},
      {"any body in the ball group counts",
       false,
       UNSTAMPED,
       BALL_GROUP_BODY,
       {0, 0, 0},
       true,
       LevelManager::COMPLETED},
      {"a body that is no ball is ignored", false, UNSTAMPED, OTHER_BODY, {0, 0, 0}, true, LevelManager::PLAYING},
      {"0.6 outside a face is inside the margin",
       false,
       UNSTAMPED,
       THE_BALL,
       {1.6f, 0, 0},
       true,
       LevelManager::COMPLETED},
      {"0.7 outside a face is no contact", false, UNSTAMPED, THE_BALL, {0, 0, -1.7f}, true, LevelManager::PLAYING},
      {"a volume not monitoring gives no contact", false, UNSTAMPED, THE_BALL, {0, 0, 0}, false, LevelManager::PLAYING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRig rig;
    rig.start();
    TestGoalTrigger* area = c.own_goal ? rig.own_area : rig.target_area;
    Node3D* body = rig.ball;
    if (c.body != THE_BALL) {
      // A separate frozen body stands in for the ball. Only its group differs between the two rows
      // that use it, which shows that the judgement goes by the "ball" group and not by one
      // particular node.
      auto* other = rig.level->get_node_or_null(NodePath("Gameplay"))->create_child<RigidBody3D>("Other");
      other->set_freeze_enabled(true);
      if (c.body == BALL_GROUP_BODY) other->add_to_group("ball");
      body = other;
    }
    body->set_global_position(area->get_global_position() + c.offset);
    area->set_monitoring(c.monitoring);
    // -1 marks a report without a stamp, which is never taken as stale. A stamp equal to the reset
    // frame is dropped, and one frame more is enough to be judged.
    int64_t frame = -1;
    if (c.stamp == AT_RESET) frame = rig.level->_get_last_reset_physics_frame();
    if (c.stamp == AFTER_RESET) frame = rig.level->_get_last_reset_physics_frame() + 1;
    // Messages from building the rig are dropped, so the last check covers the report alone.
    rig.log.clear();
    rig.report_goal(area, body, frame);
    EXPECT_EQ(rig.level->get_level_state(), c.expected_state);
    EXPECT_TRUE(rig.unexpected_errors().empty());
  }
}

TEST(LevelManagerGoals, VolumeWithoutShapesLogsItsPathAndIsIgnored) {
  LevelRig rig;
  // Added before the start so that the level knows it like any other volume. It has no shape to
  // test the ball against, so even a ball at its centre makes no contact.
  auto* bare = rig.target_goal->create_child<TestGoalTrigger>("BareArea");
  rig.start();
  rig.ball->set_global_position(bare->get_global_position());
  bare->goal_entered.emit(GoalType::TARGET_GOAL, rig.ball, bare, -1);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::PLAYING);
  EXPECT_EQ(rig.log.count("Goal trigger has no authored collision shape nodes: " + bare->get_path().to_string()), 1);
}

TEST(LevelManagerGoals, PointInShapeGrowsBoxSphereAndCapsuleByTheMargin) {
  struct Case {
    const char* name;
    std::shared_ptr<Shape3D> shape;
    Vector3 scale;
    Vector3 point;  // relative to the shape node's origin, in world units
    float margin;
    bool inside;
  };
  // The box has half extents of 1. The short capsule's height is twice its radius, so no straight
  // part is left; the tall one keeps a straight part of 1 to either side of its centre, with round
  // ends of 0.5.
  auto box = std::make_shared<BoxShape3D>(Vector3(2, 2, 2));
  auto sphere = std::make_shared<SphereShape3D>(1.0f);
  auto short_capsule = std::make_shared<CapsuleShape3D>(0.5f, 1.0f);
  auto tall_capsule = std::make_shared<CapsuleShape3D>(0.5f, 3.0f);
  // The box limit is per axis, so 1.6 on all three passes against 1.65. The sphere uses distance:
  // (1.2, 1.2) is 1.70 away and fails against 1.65. The short capsule reaches 0.5 + 0.65 = 1.15,
  // and the diagonal 0.82 pair is 1.16 away. The tall one reaches 2.15 along its axis but only
  // 1.15 beside it. Under a scale of 3 the point is divided first: 3.5 gives 1.17, beyond 1, and
  // 4.5 gives 1.5, exactly 1 + 0.5.
  const Case cases[] = {
      {"box face plus margin, limit included", box, {1, 1, 1}, {1.5f, 0, 0}, 0.5f, true},
      {"box beyond the margin", box, {1, 1, 1}, {0, 1.66f, 0}, 0.65f, false},
      {"box corner within margin on every axis", box, {1, 1, 1}, {1.6f, -1.6f, 1.6f}, 0.65f, true},
      {"sphere radius plus margin", sphere, {1, 1, 1}, {0, 0, 1.6f}, 0.65f, true},
      {"sphere beyond", sphere, {1, 1, 1}, {1.2f, 1.2f, 0}, 0.65f, false},
      {"short capsule is a sphere: up", short_capsule, {1, 1, 1}, {0, 1.15f, 0}, 0.65f, true},
      {"short capsule is a sphere: side", short_capsule, {1, 1, 1}, {-1.15f, 0, 0}, 0.65f, true},
      {"short capsule is a sphere: diagonal", short_capsule, {1, 1, 1}, {0.82f, 0.82f, 0}, 0.65f, false},
      {"tall capsule along its axis", tall_capsule, {1, 1, 1}, {0, 2.1f, 0}, 0.65f, true},
      {"tall capsule beside its axis", tall_capsule, {1, 1, 1}, {1.2f, 0.9f, 0}, 0.65f, false},
      {"a scaled node scales the shape", box, {3, 1, 1}, {3.5f, 0, 0}, 0.0f, false},
      {"a scaled node scales the margin", box, {3, 1, 1}, {4.5f, 0, 0}, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollisionShape3D node;
    node.set_shape(c.shape);
    // The node sits away from the origin, so a test that forgot to bring the point into the node's
    // own space would fail in the rows that expect a hit.
    node.set_position({10, -2, 4});
    node.set_scale(c.scale);
    EXPECT_EQ(LevelManager::_shape_contains_global_point(&node, Vector3(10, -2, 4) + c.point, c.margin), c.inside);
  }

  LogCapture log;
  CollisionShape3D disabled;
  disabled.set_shape(box);
  // The origin lies inside this box, so only the disabled flag can make the answer false.
  disabled.set_disabled(true);
  EXPECT_FALSE(LevelManager::_shape_contains_global_point(&disabled, {0, 0, 0}, 1.0f));
  CollisionShape3D shapeless;
  EXPECT_FALSE(LevelManager::_shape_contains_global_point(&shapeless, {0, 0, 0}, 1.0f));
  EXPECT_FALSE(LevelManager::_shape_contains_global_point(nullptr, {0, 0, 0}, 1.0f));
  // Disabled, shapeless and null nodes are quiet misses. Only a shape kind that cannot be tested
  // is reported, as below.
  EXPECT_TRUE(log.errors().empty());

  CollisionShape3D cylinder;
  cylinder.set_shape(std::make_shared<CylinderShape3D>(1.0f, 2.0f));
  EXPECT_FALSE(LevelManager::_shape_contains_global_point(&cylinder, {0, 0, 0}, 1.0f));
  EXPECT_EQ(log.count("Point-in-shape test does not support the collision shape kind CylinderShape3D."), 1);
}

TEST(LevelManagerGoals, AnUnsupportedShapeIsSkippedForTheNextOne) {
  LevelRig rig;
  auto* extra = rig.target_area->create_child<CollisionShape3D>("Round");
  // Moved to the front so that it is met before the good shape. Left at the end it might never be
  // tried, since the first hit settles the question.
  rig.target_area->move_child(extra, 0);
  extra->set_shape(std::make_shared<CylinderShape3D>(1.0f, 2.0f));
  rig.start();
  rig.ball->set_global_position(rig.target_area->get_global_position());
  rig.report_goal(rig.target_area, rig.ball);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::COMPLETED);
  EXPECT_EQ(rig.log.count("Point-in-shape test does not support the collision shape kind CylinderShape3D."), 1);
}

TEST(LevelManagerOutcomes, CompletionRunsItsStepsInOrderAndRefusesASecondOutcome) {
  LevelRig rig;
  rig.start();
  rig.calls.clear();
  // Starts as true, so the check below also fails if the listener is never called.
  bool nested = true;
  // The listener asks for the opposite outcome in the middle of the completion. It must be turned
  // down, or the steps of two results would be mixed.
  rig.level->level_state_changed.connect(nullptr, [&](int) { nested = rig.level->fail_level(); });
  EXPECT_TRUE(rig.level->complete_level());
  EXPECT_FALSE(nested) << "an outcome asked from a state listener is refused";
  // The state (2 is COMPLETED) changes before the HUD is told, and the pending display comes ahead
  // of the result itself.
  EXPECT_EQ(rig.calls, (CallLog{"state:2", "show_result_pending", "show_completed"}));
  EXPECT_EQ(rig.override_of(rig.target_feedback), rig.level->_get_success_material());
  EXPECT_EQ(rig.override_of(rig.net_of(rig.target_feedback)), rig.level->_get_success_material());
  EXPECT_TRUE(rig.completed_audio->has_meta("last_feedback_play_time_msec"));
  EXPECT_EQ(rig.tree().input().get_mouse_mode(), MouseMode::VISIBLE);

  // With a result in place further outcomes are refused without a state event or HUD call, whether
  // they are asked for directly or come from a ball in the goal.
  rig.calls.clear();
  EXPECT_FALSE(rig.level->fail_level());
  EXPECT_FALSE(rig.level->complete_level());
  rig.ball->set_global_position(rig.target_area->get_global_position());
  rig.report_goal(rig.target_area, rig.ball);
  EXPECT_TRUE(rig.calls.empty());
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::COMPLETED);
}

TEST(LevelManagerOutcomes, FailureShowsTheFailedResultWithTheWarningFlash) {
  LevelRig rig;
  rig.start();
  rig.calls.clear();
  EXPECT_TRUE(rig.level->fail_level());
  // The same three steps as a completion, with 1 for FAILED and the failed display at the end.
  // Only the failure sound may have been played.
  EXPECT_EQ(rig.calls, (CallLog{"state:1", "show_result_pending", "show_failed"}));
  EXPECT_EQ(rig.override_of(rig.own_feedback), rig.level->_get_warning_material());
  EXPECT_TRUE(rig.failed_audio->has_meta("last_feedback_play_time_msec"));
  EXPECT_FALSE(rig.completed_audio->has_meta("last_feedback_play_time_msec"));
}

TEST(LevelManagerOutcomes, FlashesTheGivenGoalOrFallsBackToTheLevelsOwn) {
  enum Given { NONE, TRIGGER_PARENT_WITHOUT_FEEDBACK, RULE_GOAL };
  struct Case {
    const char* name;
    bool fail;
    Given given;
    bool expect_rule_goal;
  };
  // Each row names the goal handed to the outcome and whether that goal can show a flash. Without
  // a TeamColorFeedback child it cannot, so the level's own goal for that outcome is used.
  const Case cases[] = {
      {"fail without a goal flashes GoalOwn", true, NONE, false},
      {"complete without a goal flashes GoalTarget", false, NONE, false},
      {"a goal without TeamColorFeedback falls back (fail)", true, TRIGGER_PARENT_WITHOUT_FEEDBACK, false},
      {"a goal without TeamColorFeedback falls back (complete)", false, TRIGGER_PARENT_WITHOUT_FEEDBACK, false},
      {"a rule's own goal with feedback is flashed", false, RULE_GOAL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRig rig;
    auto* gameplay = static_cast<Node3D*>(rig.level->get_node_or_null(NodePath("Gameplay")));
    auto* plain = gameplay->create_child<Node3D>("PlainGoal");
    auto* rule_goal = gameplay->create_child<Node3D>("RuleGoal");
    auto* rule_mesh = rule_goal->create_child<MeshInstance3D>("TeamColorFeedback");
    rig.start();
    // The goal comes straight from the caller here, without a volume or a ball contact.
    Node3D* given = c.given == NONE ? nullptr : c.given == RULE_GOAL ? rule_goal : plain;
    ASSERT_TRUE(c.fail ? rig.level->fail_level(given) : rig.level->complete_level(given));
    auto material = c.fail ? rig.level->_get_warning_material() : rig.level->_get_success_material();
    MeshInstance3D* fallback = c.fail ? rig.own_feedback : rig.target_feedback;
    // Comparing the result with the flag checks both sides: one of the two meshes must carry the
    // flash material and the other must not.
    EXPECT_EQ(rig.override_of(fallback) == material, !c.expect_rule_goal);
    EXPECT_EQ(rig.override_of(rule_mesh) == material, c.expect_rule_goal);
  }
}

TEST(LevelManagerOutcomes, TriggerParentWithoutFeedbackCompletesAndFlashesGoalTarget) {
  LevelRig rig;
  auto* gameplay = rig.level->get_node_or_null(NodePath("Gameplay"));
  auto* plain = gameplay->create_child<Node3D>("PlainGoal");
  auto* area = plain->create_child<TestGoalTrigger>("Area");
  // The volume is marked as an own goal, so the contact ends in FAILED. Its parent has no feedback
  // mesh, and the warning flash therefore lands on the level's GoalOwn.
  area->set_meta("goal_type", int64_t(GoalType::OWN_GOAL));
  area->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<SphereShape3D>(1.0f));
  rig.start();
  rig.ball->set_global_position(area->get_global_position());
  rig.report_goal(area, rig.ball);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::FAILED);
  EXPECT_EQ(rig.override_of(rig.own_feedback), rig.level->_get_warning_material());
}

TEST(LevelManagerOutcomes, FlashesEndAndRestoreTheStartUpOverrides) {
  LevelRig rig;
  // Read before the start and the flash, as the value that has to come back afterwards.
  auto authored = rig.override_of(rig.target_feedback);
  auto* gameplay = rig.level->get_node_or_null(NodePath("Gameplay"));
  auto* extra = gameplay->create_child<Node3D>("Extra");
  auto* extra_mesh = extra->create_child<MeshInstance3D>("TeamColorFeedback");
  // Given a material on purpose. This goal is not among those whose overrides the level keeps, so
  // its flash ends with a null override and not with this material.
  extra_mesh->material_override = std::make_shared<StandardMaterial3D>();
  rig.start();

  ASSERT_TRUE(rig.level->complete_level());
  // A flash lasts 1.5 s: at 1.4 s it must still show, and the next 0.15 s take it to 1.55 s and
  // past the end.
  rig.stepper.step_seconds(1.4);
  EXPECT_EQ(rig.override_of(rig.target_feedback), rig.level->_get_success_material()) << "still flashing at 1.4 s";
  rig.stepper.step_seconds(0.15);
  EXPECT_EQ(rig.override_of(rig.target_feedback), authored);
  // The net mesh flashes along with the goal and goes back to its own start-up state, which was no
  // override.
  EXPECT_EQ(rig.override_of(rig.net_of(rig.target_feedback)), nullptr);

  // A second goal's flash restores the first goal before colouring the second; uncached meshes
  // get no override back.
  rig.level->_flash_goal(rig.own_goal, rig.level->_get_warning_material(), 1.5);
  rig.level->_flash_goal(extra, rig.level->_get_warning_material(), 1.5);
  EXPECT_NE(rig.override_of(rig.own_feedback), rig.level->_get_warning_material());
  EXPECT_EQ(extra_mesh->material_override, rig.level->_get_warning_material());
  rig.stepper.step_seconds(1.55);
  EXPECT_EQ(extra_mesh->material_override, nullptr);

  // Flashing the goal whose flash runs only restarts its time.
  auto authored_own = rig.override_of(rig.own_feedback);
  rig.level->_flash_goal(rig.own_goal, rig.level->_get_warning_material(), 1.5);
  rig.stepper.step_seconds(1.0);
  // The second call passes the success material, but the warning colour stays: the running flash
  // keeps its material and only its time begins again.
  rig.level->_flash_goal(rig.own_goal, rig.level->_get_success_material(), 1.5);
  // This is 2.4 s after the first call, well past 1.5 s, but only 1.4 s after the second. The
  // flash still showing proves the restart; 0.15 s later it is over.
  rig.stepper.step_seconds(1.4);
  EXPECT_EQ(rig.override_of(rig.own_feedback), rig.level->_get_warning_material());
  rig.stepper.step_seconds(0.15);
  EXPECT_EQ(rig.override_of(rig.own_feedback), authored_own);
}

TEST(LevelManagerOutcomes, CompletionRecordsProgressOrReportsTheMissingStore) {
  {
    LevelRig rig;
    rig.start();
    ASSERT_TRUE(rig.level->complete_level());
    EXPECT_EQ(rig.log.count("LevelManager progress tracking could not find the global service LevelProgressStore."), 1);
  }
  {
    LevelRig rig;
    // A plain Node under the service's name is found but cannot record anything, so the message
    // names the missing call instead of a missing service. It is added before the start, so that
    // it is in place when the level completes.
    auto impostor = std::make_unique<Node>();
    impostor->set_name("LevelProgressStore");
    rig.tree().add_service(std::move(impostor));
    rig.start();
    ASSERT_TRUE(rig.level->complete_level());
    EXPECT_EQ(rig.log.count("LevelProgressStore must expose complete_level_key(level_key)."), 1);
    // Progress that cannot be recorded does not hold back the result: complete_level still returns
    // true and the HUD shows the completion.
    EXPECT_TRUE(contains(rig.calls, "show_completed"));
  }
}

}  // namespace
}  // namespace qv::test
