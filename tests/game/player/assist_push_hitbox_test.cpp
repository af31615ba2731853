/*
 * Checks when the assist push fires, which way it sends the ball and which authoring mistakes it
 * reports. A rig puts the volume on a player with a ball inside it, and a signal handler stores
 * what the latest push did. Behaviour tests unlock the volume, step the physics so that it can
 * detect the ball, and then push through the input action or a direct request. Contract tests
 * misconfigure the volume and read the captured log instead.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/player/assist_push_hitbox.h"
#include "tests/game/player/player_test_support.h"

namespace qv::test {
namespace {

// count adds up over the rig's life, while the vectors hold just the latest push.
struct PushRecord {
  int count = 0;
  Vector3 direction{0.0f}, impulse{0.0f}, contact{0.0f};
};

/// The player with an authored assist-push volume in front of it and a ball inside that volume.
struct PushRig {
  explicit PushRig(const std::string& level_key = "level_05", bool add_ball = true) {
    // Configured before it enters the tree, as a scene file would have it.
    auto volume = std::make_unique<AssistPushHitbox>();
    volume->set_name("AssistPushHitbox");
    volume->level_key = level_key;
    volume->set_collision_layer(0);
    // Layers are bit masks. The value 4 is the ball's layer, and layer 0 keeps other volumes from
    // finding this one.
    volume->set_collision_mask(4);
    // A ball at (0, 0.33, -0.8) lies about 0.2 from this sphere's centre, well inside its radius
    // of 1.
    add_shape(volume.get(), std::make_shared<SphereShape3D>(1.0f), {0.0f, 0.35f, -0.6f});
    hitbox = static_cast<AssistPushHitbox*>(rig.player->add_child(std::move(volume)));
    if (add_ball) {
      ball = rig.add_ball({0.0f, 0.33f, -0.8f});
      // Without gravity the ball stays at its height, and as it may not sleep it stays active in
      // the physics between steps.
      ball->gravity_scale = 0.0f;
      ball->can_sleep = false;
    }
    hitbox->assist_push_applied.connect(nullptr, [this](RigidBody3D*, Vector3 d, Vector3 i, Vector3 c) {
      ++pushes.count;
      pushes.direction = d;
      pushes.impulse = i;
      pushes.contact = c;
    });
    rig.step();
  }

  /// Holds the ball still where it is (other tests' impulses aside).
  void hold_ball(Vector3 at) {
    ball->set_global_position(at);
    ball->set_linear_velocity(Vector3(0.0f));
  }

  PlayerRig rig;
  AssistPushHitbox* hitbox = nullptr;
  BallController* ball = nullptr;
  PushRecord pushes;
};

TEST(AssistPush, StaysLockedUntilUnlockedAndThenPushesOnTheAction) {
  PushRig p;
  EXPECT_FALSE(p.hitbox->is_monitoring()) << "locked: detects nothing";
  EXPECT_TRUE(p.hitbox->get_node_as<CollisionShape3D>("CollisionShape3D")->is_disabled());
  p.rig.input().action_press("assist_push");
  p.rig.step(2);
  EXPECT_EQ(p.pushes.count, 0);
  // Released while still locked, so the press further down is a new one and not the old one held
  // over.
  p.rig.input().action_release("assist_push");
  p.hitbox->set_unlocked(true);
  // Unlocking switches detection on, and the steps give the volume time to find the ball before a
  // push is tried.
  p.rig.step(2);
  p.hold_ball({0.0f, 0.33f, -0.8f});
  p.rig.input().action_press("assist_push");
  p.rig.step();
  EXPECT_EQ(p.pushes.count, 1);
  EXPECT_EQ(p.hitbox->get_assist_push_count(), 1);
  EXPECT_EQ(p.hitbox->get_last_assist_push_time_msec(), int64_t(p.rig.stepper.now_msec()));
}

TEST(AssistPush, WaitsOutItsCooldownCountedInPhysicsSteps) {
  PushRig p;
  p.hitbox->set_unlocked(true);
  p.rig.step(2);
  ASSERT_TRUE(p.hitbox->request_assist_push());
  p.rig.stepper.step_seconds(0.2);
  // The first push sent the ball off. Put back, at rest and seen again after one step, it leaves
  // the cooldown as the reason for a refusal.
  p.hold_ball({0.0f, 0.33f, -0.8f});
  p.rig.step();
  EXPECT_FALSE(p.hitbox->request_assist_push()) << "0.2 s after a push";
  p.rig.stepper.step_seconds(0.15);
  p.hold_ball({0.0f, 0.33f, -0.8f});
  p.rig.step();
  EXPECT_TRUE(p.hitbox->request_assist_push()) << "0.35 s after it";
}

TEST(AssistPush, PushesOnlySlowBallsAndARefusalStartsNoCooldown) {
  PushRig p;
  p.hitbox->set_unlocked(true);
  p.rig.step(2);
  p.ball->set_linear_velocity({0.0f, 0.0f, 4.3f});
  EXPECT_FALSE(p.hitbox->request_assist_push());
  // No step runs between setting the speed and asking, so the request sees exactly 4.2 and the
  // limit is inclusive. For the same reason, a cooldown started by the refusal above would make
  // this request fail.
  p.ball->set_linear_velocity({0.0f, 0.0f, 4.2f});
  EXPECT_TRUE(p.hitbox->request_assist_push()) << "exactly 4.2 is pushed, and at once after the refusal";
}

TEST(AssistPush, IsRefusedWhileTheLevelIsNotPlaying) {
  PushRig p;
  p.hitbox->set_unlocked(true);
  p.rig.step(2);
  p.rig.level->playing = false;
  EXPECT_FALSE(p.hitbox->request_assist_push());
  // Asked again with no step in between, so this refusal must not start a cooldown either.
  p.rig.level->playing = true;
  EXPECT_TRUE(p.hitbox->request_assist_push());
}

TEST(AssistPush, FollowsTheWalkingDirectionElseGoesAwayFromThePlayer) {
  struct Case {
    const char* name;
    Vector3 player_velocity;
    Vector3 ball_offset;  // from the player, flat
    Vector3 expected;
  };
  // The walking direction wins from a speed of 0.18 up; 0.1 is below it, so the line from player
  // to ball decides. In the last row that line has no flat length and gives no direction, which
  // leaves the volume's forward, -z.
  const Case cases[] = {
      {"walking toward +x", {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.8f}, {1.0f, 0.0f, 0.0f}},
      {"standing 0.5 south of the ball", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.5f}, {0.0f, 0.0f, -1.0f}},
      {"slower than 0.18 counts as standing", {0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.5f}, {0.0f, 0.0f, -1.0f}},
      {"same flat place: the volume's forward", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
  };
  for (const Case& c : cases) {
    PushRig p;
    p.hitbox->set_unlocked(true);
    p.rig.step(2);
    Vector3 ball_at = p.rig.player->get_global_position() + c.ball_offset + Vector3(0.0f, 0.33f, 0.0f);
    p.hold_ball(ball_at);
    p.rig.step();
    // The step lets the volume notice the ball at its new place but may also move it, so it is put
    // back to make the expected contact point exact.
    p.hold_ball(ball_at);
    // Set after the last step, so the request reads this velocity before any player movement can
    // change it.
    p.rig.player->velocity = c.player_velocity;
    ASSERT_TRUE(p.hitbox->request_assist_push()) << c.name;
    EXPECT_NEAR(glm::length(p.pushes.direction - c.expected), 0.0f, 1e-4f) << c.name;
    EXPECT_NEAR(glm::length(p.pushes.contact - (ball_at - c.expected * 0.33f)), 0.0f, 1e-4f)
        << "the contact lies 0.33 from the centre, opposite the push: " << c.name;
    // A push along +x gives the impulse (2.35, 0.08, 0): the force along the direction plus a
    // fixed lift.
    EXPECT_NEAR(glm::length(p.pushes.impulse - (c.expected * 2.35f + Vector3(0.0f, 0.08f, 0.0f))), 0.0f, 1e-4f)
        << c.name;
  }
}

TEST(AssistPush, ABallWithoutThePushOperationIsReportedAtEachRequest) {
  // Built without the usual ball, so the plain body is the one candidate. It has the group, the
  // layer and the place of a ball but is not a BallController.
  PushRig p("level_05", false);
  auto* plain = p.rig.gameplay->create_child<RigidBody3D>("Plain");
  plain->add_to_group("ball");
  plain->set_collision_layer(4);
  plain->gravity_scale = 0.0f;
  plain->set_position({0.0f, 0.33f, -0.8f});
  add_shape(plain, std::make_shared<SphereShape3D>(0.33f));
  p.hitbox->set_unlocked(true);
  p.rig.step(2);
  LogCapture log;
  EXPECT_FALSE(p.hitbox->request_assist_push());
  EXPECT_FALSE(p.hitbox->request_assist_push());
  // Two requests, two messages: the error is not limited to the first time.
  EXPECT_EQ(log.count("AssistPushHitbox requires Ball.assist_push_from_contact(contact_point, direction, force, lift)."), 2);
}

// --- Authored contract ---------------------------------------------------------------------------------

TEST(AssistPushContract, AcceptsLevelKeysFromLevel05OnByTheLevelTable) {
  struct Case {
    const char* key;
    bool ok;
  };
  // The key must match the table exactly. A leading space is not trimmed, and level_99 is refused
  // for not being in the table although its number is above 5.
  for (Case c : {Case{"level_04", false}, Case{"level_05", true}, Case{"level_06_1", true}, Case{"level_24", true},
                 Case{" level_05", false}, Case{"level_99", false}, Case{"", false}}) {
    EXPECT_EQ(AssistPushHitbox::is_supported_level_key(c.key), c.ok) << "'" << c.key << "'";
  }
  LogCapture log;
  // The contract is checked as the volume enters the tree, so the capture has to exist before the
  // rig is built.
  PushRig p("level_04");
  EXPECT_EQ(log.count("AssistPushHitbox should be authored only for level_05 or later; got level_04."), 1);
  EXPECT_EQ(log.errors().size(), 1u);
  log.clear();
  // The temporary rig lives until the end of the full expression, so its hitbox is still valid
  // during this call.
  EXPECT_TRUE(PushRig("level_06_1").hitbox->validate_authored_contract());
  EXPECT_TRUE(log.errors().empty());
}

TEST(AssistPushContract, ReportsEveryGapInOrder) {
  // The level key stays valid, so no level message is expected. Everything below is broken at
  // once, to show that validation carries on after the first gap and keeps a fixed order.
  PushRig p;
  p.hitbox->ability_key = "push";
  p.hitbox->assist_push_action = "shove";
  p.hitbox->set_collision_layer(2);
  // 6 is 4 + 2: it includes the ball layer but also another one, which is enough to be refused.
  p.hitbox->set_collision_mask(6);
  p.hitbox->set_monitorable(true);
  p.hitbox->get_node_as<CollisionShape3D>("CollisionShape3D")->set_shape(nullptr);
  p.hitbox->assist_push_force = 0.0f;
  p.hitbox->push_cooldown = -1.0f;
  LogCapture log;
  EXPECT_FALSE(p.hitbox->validate_authored_contract());
  const std::vector<std::string> expected = {
      "AssistPushHitbox ability_key must be assist_push; got push.",
      "AssistPushHitbox is missing the input action: shove.",
      "AssistPushHitbox collision_layer must be 0.",
      "AssistPushHitbox collision_mask must scan only the ball layer.",
      "AssistPushHitbox must not be monitorable.",
      "AssistPushHitbox collision shape node must have an authored shape: CollisionShape3D.",
      "AssistPushHitbox requires assist_push_force > 0.",
      "AssistPushHitbox requires push_cooldown > 0.",
  };
  EXPECT_EQ(log.errors(), expected);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST(AssistPushContract, ThePartSceneSatisfiesTheContractOnceGivenItsLevelKey) {
  PlayerRig rig;
  auto node = rig.tree().resources().instantiate_scene("scenes/parts/assist_push_hitbox");
  ASSERT_TRUE(node);
  auto* volume = dynamic_cast<AssistPushHitbox*>(node.get());
  ASSERT_TRUE(volume);
  // Has to be set before add_child, which triggers the contract check and would report an
  // unsupported key.
  volume->level_key = "level_05";
  LogCapture log;
  rig.player->add_child(std::move(node));
  // The message takes front() just when the list has an entry, as front() on an empty vector is
  // undefined.
  EXPECT_TRUE(log.errors().empty()) << (log.errors().empty() ? "" : log.errors().front());
  EXPECT_TRUE(volume->validate_authored_contract());
  EXPECT_FALSE(volume->is_unlocked());
}

}  // namespace
}  // namespace qv::test
