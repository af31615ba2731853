// Start-up wiring, panels, kick camera shake, navigation and settings of the level root.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/scene_file.h"
#include "game/app/audio_service.h"
#include "game/app/scene_transition.h"
#include "tests/game/levels/level_manager_test_support.h"

namespace qv::test {
namespace {

// Compares whole entries, so "hint.validate:" matches only a call made with an empty key.
bool contains(const CallLog& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// rfind with start 0 can match only at the beginning, so "hint.show_hint" counts
// "hint.show_hint:level_01" but not an entry that has the text further in.
int count_prefix(const CallLog& calls, const std::string& prefix) {
  return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Removes one part per case and checks both the messages and their total, so a duplicate or an
// extra error fails as well. Without the HUD three messages are due, because the touch controls
// and the hint panel hang below it.
TEST(LevelManagerWiring, EachMissingRequiredNodeIsReportedOnce) {
  struct Case {
    const char* name;
    // Applied to fresh default options, so cases do not affect each other.
    std::function<void(LevelSceneOptions&)> change;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"no player",
       [](LevelSceneOptions& o) { o.player = false; },
       {"Level01OwnGoal is missing authored Player node."}},
      {"no HUD",
       [](LevelSceneOptions& o) { o.hud = false; },
       {"Level01OwnGoal is missing authored HUD node.", "LevelManager is missing authored MobileControls node.",
        "LevelManager is missing authored RewardHintPanel node."}},
      {"no touch controls",
       [](LevelSceneOptions& o) { o.controls = false; },
       {"LevelManager is missing authored MobileControls node."}},
      {"no hint panel",
       [](LevelSceneOptions& o) { o.hint_panel = false; },
       {"LevelManager is missing authored RewardHintPanel node."}},
      {"no spawn markers",
       [](LevelSceneOptions& o) { o.spawns = false; },
       {"Level01OwnGoal is missing authored PlayerSpawn marker.",
        "Level01OwnGoal is missing authored BallSpawn marker."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelSceneOptions options;
    c.change(options);
    LevelRig rig(options);
    rig.start();
    for (const std::string& message : c.messages) EXPECT_EQ(rig.log.count(message), 1) << message;
    // Together with the counts above this shows that nothing else was logged, apart from the two
    // absent services that unexpected_errors() filters out.
    EXPECT_EQ(rig.unexpected_errors().size(), c.messages.size());
    EXPECT_TRUE(rig.level->is_playing()) << "no gap stops the start-up";
  }
}

// Puts nodes with the right names but the wrong types in place. The rig's own versions are
// switched off first so that the names are free.
TEST(LevelManagerWiring, NodesOfTheWrongKindCountAsMissing) {
  LevelSceneOptions options;
  options.player = false;
  options.spawns = false;
  LevelRig rig(options);
  auto* gameplay = rig.level->get_node_or_null(NodePath("Gameplay"));
  gameplay->create_child<Node3D>("Player");
  gameplay->create_child<Node3D>("PlayerSpawn");
  // The one correct marker, as a counter-check: it must not be reported while its wrongly typed
  // sibling is.
  gameplay->create_child<Marker3D>("BallSpawn")->set_position({0, 0.33f, 3});
  rig.start();
  EXPECT_EQ(rig.log.count("Level01OwnGoal is missing authored Player node."), 1);
  EXPECT_EQ(rig.log.count("Level01OwnGoal is missing authored PlayerSpawn marker."), 1);
  EXPECT_EQ(rig.log.count("Level01OwnGoal is missing authored BallSpawn marker."), 0);
}

// Three scenes in turn: no service, a node that has only the service's name, and the real service.
// The service must be in the tree before start(), since the level looks it up during start-up.
TEST(LevelManagerWiring, GameplayMusicComesFromTheAudioService) {
  {
    LevelRig rig;
    rig.start();
    EXPECT_EQ(rig.log.count("LevelManager could not find the global service AudioService."), 1);
  }
  {
    LevelRig rig;
    auto impostor = std::make_unique<Node>();
    impostor->set_name("AudioService");
    rig.tree().add_service(std::move(impostor));
    rig.start();
    EXPECT_EQ(rig.log.count("AudioService must expose play_gameplay_music()."), 1);
  }
  {
    LevelRig rig;
    std::unique_ptr<Node> service = rig.tree().resources().instantiate_scene("scenes/app/audio_service");
    ASSERT_NE(service, nullptr);
    service->set_name("AudioService");
    // The unchecked cast relies on the root of the loaded scene being an AudioService.
    auto* audio = static_cast<AudioService*>(rig.tree().add_service(std::move(service)));
    rig.start();
    EXPECT_EQ(audio->get_current_music_context(), AudioService::CONTEXT_GAMEPLAY);
  }
}

// Covers how volumes are found. The rig's goal volume is in no group when it is built and still
// gets one connection, while the two bare areas offer no goal signal and must not upset start-up.
TEST(LevelManagerWiring, GoalVolumesAndBallAreConnectedOnce) {
  LevelRig rig;
  auto* group_only = rig.target_goal->create_child<Area3D>("GroupOnly");
  auto* plain = rig.target_goal->create_child<Area3D>("Plain");
  group_only->add_to_group("goal_trigger");
  rig.start();
  // Start-up must not put an ordinary area below a goal into the trigger group.
  EXPECT_FALSE(plain->is_in_group("goal_trigger"));
  // Exactly one matters: a second connection would handle each goal, reset answer or kick twice.
  EXPECT_EQ(rig.target_area->goal_entered.connection_count(), 1);
  EXPECT_EQ(rig.ball->reset_applied.connection_count(), 1);
  EXPECT_EQ(rig.ball->kicked.connection_count(), 1);
}

// Pins three points of the strength curve: no shake at 10.5, half at 13.25 and full at 20. These
// fit a straight ramp from 10.5 to 16, where 13.25 gives 2.75 / 5.5 = 0.5 and anything longer is
// held at 1.
TEST(LevelManagerKick, ShakeStrengthFollowsTheImpulseLength) {
  struct Case {
    float impulse;
    std::vector<float> shakes;
  };
  const Case cases[] = {{10.5f, {}}, {13.25f, {0.5f}}, {20.0f, {1.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.impulse);
    LevelRig rig;
    rig.start();
    // The impulse points along negative z, so its length has to count and not a signed component.
    rig.ball->kicked.emit(rig.ball, Vector3(0, 0, -1), Vector3(0, 0, -c.impulse), rig.ball->get_global_position());
    // Asserted, not just expected, because the loop below indexes both lists by the same count.
    ASSERT_EQ(rig.player->shakes.size(), c.shakes.size());
    for (size_t i = 0; i < c.shakes.size(); ++i) EXPECT_NEAR(rig.player->shakes[i], c.shakes[i], 1e-5f);
  }
  LevelRig rig;
  // With no answer from the ball the opening reset stays open, so this kick arrives in the middle
  // of it.
  rig.ball->auto_answer = false;
  rig.add_scene();
  rig.ball->kicked.emit(rig.ball, Vector3(1, 0, 0), Vector3(16, 0, 0), Vector3(0));
  EXPECT_EQ(rig.player->shakes.size(), 1u) << "kicks shake also while a reset is in progress";
}

// Wiring is all or nothing: a valid keyed panel gets its key, its unlock and the replay
// connection, and a rejected one gets none of them. A direct panel is validated but takes none of
// the three, even when the level has a key.
TEST(LevelManagerHint, WiresTheKeyedOrDirectPanel) {
  struct Case {
    const char* name;
    bool direct;
    bool valid;
    std::string key;
    std::string message;  // empty: none
    // Expected outcome for the key, the unlock and the replay connection together.
    bool unlocked;
  };
  const Case cases[] = {
      {"keyed panel gets key, replay and unlock", false, true, "level_01", "", true},
      {"keyed panel with a trailing blank key", false, true, "level_01 ",
       "LevelManager requires an authored stable level_key before enabling reward hints.", false},
      {"keyed panel with a slash in the key", false, true, "levels/01",
       "LevelManager requires an authored stable level_key before enabling reward hints.", false},
      {"keyed panel failing validation", false, false, "level_01",
       "LevelManager found an invalid RewardHintPanel contract.", false},
      {"direct panel gets no key even with one set", true, true, "level_01", "", false},
      {"direct panel failing validation", true, false, "level_01",
       "LevelManager found an invalid direct RewardHintPanel contract.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelSceneOptions options;
    options.level_key = c.key;
    LevelRig rig(options);
    // Set before start(), because start-up reads the mode and validates the panel.
    rig.hint_panel->direct = c.direct;
    rig.hint_panel->valid = c.valid;
    rig.start();
    if (!c.message.empty()) {
      EXPECT_EQ(rig.log.count(c.message), 1);
    }
    EXPECT_EQ(contains(rig.panel_calls, "hint.set_unlocked:1"), c.unlocked);
    // The entry includes the case's key, so a level that trimmed or altered the key before passing
    // it on would not match.
    EXPECT_EQ(contains(rig.panel_calls, "hint.set_level_key:" + c.key), c.unlocked);
    EXPECT_EQ(rig.hint_panel->hint_replay_requested.connection_count(), c.unlocked ? 1 : 0);
    if (c.direct) {
      EXPECT_TRUE(contains(rig.panel_calls, "hint.validate:")) << "a direct panel is validated without a key";
    }
  }

  LevelRig rig;
  auto* mode_only = rig.hud->create_child<ModeOnlyHintPanel>("ModeOnly");
  // Points the level at the reduced panel instead of the standard one, which stays in the scene.
  // The path is relative to the level and has to be set before start-up resolves it.
  rig.level->reward_hint_panel_path = rig.level->get_path_to(mode_only);
  rig.start();
  EXPECT_EQ(rig.log.count("Direct RewardHintPanel must expose validate_authored_contract()."), 1);
}

// The rig's default key is level_01, so a request for level_02 is refused with an error and opens
// no card, not even the level's own.
TEST(LevelManagerHint, ReplayOpensTheOwnKeysCardOnly) {
  LevelRig rig;
  rig.start();
  rig.hint_panel->hint_replay_requested.emit("level_02");
  EXPECT_EQ(rig.log.count("Reward hint replay level key mismatch. Expected level_01, got level_02."), 1);
  // Counted by prefix so that a card opened under another key would be noticed as well.
  EXPECT_EQ(count_prefix(rig.panel_calls, "hint.show_hint"), 0);
  rig.hint_panel->hint_replay_requested.emit("level_01");
  EXPECT_TRUE(contains(rig.panel_calls, "hint.show_hint:level_01"));

  LevelSceneOptions options;
  options.hint_panel = false;
  LevelRig bare(options);
  bare.start();
  // With no panel there is no signal to emit, so the handler is called directly through
  // ExposedLevelManager.
  bare.level->_on_reward_hint_replay_requested("level_01");
  EXPECT_EQ(bare.log.count("Cannot show reward hint card because RewardHintPanel is missing."), 1);
}

// Each failing case breaks one condition: level, key, presence of a node or validity of a node.
// The key is matched exactly, so "level_05 " with a trailing blank is refused although its number
// would qualify; the blank also shows before the full stop in the message.
TEST(LevelManagerAssistPush, UnlocksFromLevel05WithBothNodes) {
  struct Case {
    const char* name;
    std::string key;
    bool panel;
    bool volume;
    bool panel_valid;
    bool volume_valid;
    std::string message;  // empty: none
  };
  const Case cases[] = {
      {"level_05 unlocks both", "level_05", true, true, true, true, ""},
      {"neither node logs nothing", "level_01", false, false, true, true, ""},
      {"before level_05", "level_04", true, true, true, true,
       "Assist push reward nodes are only supported on level_05 or later; current level_key is level_04."},
      {"a key outside the table", "level_05 ", true, true, true, true,
       "Assist push reward nodes are only supported on level_05 or later; current level_key is level_05 ."},
      {"volume without panel", "level_05", false, true, true, true,
       "LevelManager found AssistPushHitbox without authored AssistPushRewardPanel."},
      {"panel without volume", "level_05", true, false, true, true,
       "LevelManager found AssistPushRewardPanel without authored AssistPushHitbox."},
      {"panel failing validation", "level_05", true, true, false, true,
       "LevelManager found an invalid AssistPushRewardPanel contract."},
      {"volume failing validation", "level_05", true, true, true, false,
       "LevelManager found an invalid AssistPushHitbox contract."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelSceneOptions options;
    options.level_key = c.key;
    options.assist_panel = c.panel;
    options.assist_volume = c.volume;
    LevelRig rig(options);
    // Guarded because some cases leave the panel or the volume out, and its pointer is then null.
    if (rig.assist_panel) rig.assist_panel->valid = c.panel_valid;
    if (rig.assist_volume) rig.assist_volume->valid = c.volume_valid;
    rig.start();
    // Having no message is not enough, since the case with neither node is silent too and unlocks
    // nothing.
    bool unlocks = c.message.empty() && c.panel && c.volume;
    if (!c.message.empty()) {
      EXPECT_EQ(rig.log.count(c.message), 1);
    }
    // The first letter is left off so that both "Assist push" and "assist push" match. For cases
    // that expect a message this check passes by itself.
    EXPECT_FALSE(rig.log.contains("ssist push") && c.message.empty()) << "no assist-push message";
    EXPECT_EQ(contains(rig.panel_calls, "panel.set_unlocked:1"), unlocks);
    // Both flags are checked in each case, so a valid panel beside an invalid volume must stay
    // locked, and the other way round.
    EXPECT_EQ(contains(rig.panel_calls, "volume.set_unlocked:1"), unlocks);
    if (unlocks) {
      // The ability key is not part of the rig's options, so the level itself supplies
      // "assist_push".
      EXPECT_TRUE(contains(rig.panel_calls, "panel.validate:level_05,assist_push"));
      EXPECT_TRUE(contains(rig.panel_calls, "panel.set_ability_key:assist_push"));
    }
  }
}

// Here the nodes exist under the expected names but lack the interface. The matching option stays
// off in each rig so that the bare node can take the name.
TEST(LevelManagerAssistPush, NodesWithoutTheOperationsAreReported) {
  LevelSceneOptions options;
  options.level_key = "level_05";
  options.assist_volume = true;
  LevelRig rig(options);
  rig.hud->create_child<Control>("AssistPushRewardPanel");
  rig.start();
  EXPECT_EQ(rig.log.count("AssistPushRewardPanel must expose validate_authored_contract(level_key, ability_key)."), 1);

  LevelSceneOptions second;
  second.level_key = "level_05";
  second.assist_panel = true;
  LevelRig other(second);
  // Added below the player, where the rig would put its own volume.
  other.player->create_child<Area3D>("AssistPushHitbox");
  other.start();
  EXPECT_EQ(other.log.count("AssistPushHitbox must expose validate_authored_contract()."), 1);
  // The panel is valid, yet it must stay locked while its partner volume cannot be validated.
  EXPECT_FALSE(contains(other.panel_calls, "panel.set_unlocked:1"));
}

/// A rig with a scene transition service whose cover exists, so a change can start.
struct NavigationRig : LevelRig {
  // Runs after the base constructor, so the level already exists and its default level select path
  // can be replaced before start-up.
  explicit NavigationRig(LevelSceneOptions o = {}) : LevelRig(std::move(o)) {
    auto node = tree().resources().instantiate_scene("scenes/ui/scene_transition");
    node->set_name("SceneTransition");
    // The tree takes ownership; the kept pointer is for reading the transition's state.
    transition = static_cast<SceneTransition*>(tree().add_service(std::move(node)));
    level->level_select_scene_path = kExistingScene;
  }
  // Serves only as a path that passes the existence check. The tests that start a change look at
  // is_transitioning() without stepping further, so what the scene contains does not matter.
  static constexpr const char* kExistingScene = "scenes/app/audio_service";
  SceneTransition* transition = nullptr;
};

// Follows one level through playing, completed and failed. The ball's request count tells whether
// a retry acted: 1 from the opening reset, 2 after the explicit reset_level() and 3 after the only
// retry that is honoured.
TEST(LevelManagerNavigation, RequestsActOnlyInTheirState) {
  NavigationRig rig;
  rig.start();
  EXPECT_FALSE(rig.hud->next_level_available) << "an empty next level path means no next level";
  rig.hud->retry_requested.emit();
  rig.hud->next_level_requested.emit();
  EXPECT_EQ(rig.ball->requests, 1) << "retry while playing does nothing";
  // Requests made in the wrong state are ignored silently, without an error.
  EXPECT_TRUE(rig.unexpected_errors().empty());

  ASSERT_TRUE(rig.level->complete_level());
  rig.hud->retry_requested.emit();
  EXPECT_EQ(rig.ball->requests, 1) << "retry while completed does nothing";
  // The state now allows the request, so the empty path is what stops it, and this time with a
  // message.
  rig.hud->next_level_requested.emit();
  EXPECT_EQ(rig.log.count("Cannot navigate to next level because the scene path is empty."), 1);
  EXPECT_FALSE(rig.transition->is_transitioning());

  rig.level->next_level_scene_path = "scenes/levels/no_such_level";
  rig.hud->next_level_requested.emit();
  EXPECT_EQ(
      rig.log.count("Cannot navigate to next level because the scene does not exist: scenes/levels/no_such_level"), 1);

  rig.level->reset_level(true);
  // The reset has to commit before the level is playing again, otherwise the fail_level() below
  // would meet a reset still in progress.
  rig.stepper.step_frames(1);
  ASSERT_TRUE(rig.level->fail_level());
  // A usable path, so that the failed state is the only reason left for staying put.
  rig.level->next_level_scene_path = NavigationRig::kExistingScene;
  rig.hud->next_level_requested.emit();
  EXPECT_FALSE(rig.transition->is_transitioning()) << "next level while failed does nothing";
  rig.hud->retry_requested.emit();
  EXPECT_EQ(rig.ball->requests, 3);
  rig.stepper.step_frames(1);
  // The event is logged when the reset commits, which is why a step comes first; it must also be
  // the last entry, after the HUD calls.
  EXPECT_EQ(rig.calls.back(), "reset:1") << "retry resets with feedback";
}

// Level select is not bound to a state: it works while the opening reset is unanswered, and it
// also releases the mouse pointer.
TEST(LevelManagerNavigation, LevelSelectWorksDuringAResetAndFromTheTouchControls) {
  NavigationRig rig;
  rig.ball->auto_answer = false;
  rig.add_scene();
  ASSERT_TRUE(rig.level->_is_reset_in_progress());
  rig.controls->level_select_requested.emit();
  EXPECT_TRUE(rig.transition->is_transitioning());
  EXPECT_EQ(rig.tree().input().get_mouse_mode(), MouseMode::VISIBLE);

  LevelSceneOptions options;
  options.hud = false;
  NavigationRig headless(options);
  // A plain node takes the HUD's name, so the touch controls can be found by path although the HUD
  // itself has the wrong type.
  auto* controls = headless.level->get_node_or_null(NodePath("UI"))->create_child<Node>("HUD");
  auto* touch = controls->create_child<TestControls>("MobileControls");
  headless.start();
  EXPECT_EQ(touch->level_select_requested.connection_count(), 0) << "without the HUD nothing is wired";

  NavigationRig empty;
  // Clears the path that the NavigationRig constructor has set.
  empty.level->level_select_scene_path = "";
  empty.start();
  empty.hud->level_select_requested.emit();
  EXPECT_EQ(empty.log.count("Cannot navigate to level select because the scene path is empty."), 1);
}

// The path is set before start(), because the HUD learns during start-up whether there is a next
// level.
TEST(LevelManagerNavigation, ANextLevelIsAnnouncedAndFollowed) {
  NavigationRig rig;
  rig.level->next_level_scene_path = NavigationRig::kExistingScene;
  rig.start();
  EXPECT_TRUE(rig.hud->next_level_available);
  ASSERT_TRUE(rig.level->complete_level());
  // Not stepped on purpose: the ball has not answered, so the reset is only pending and the level
  // still counts as completed.
  rig.level->reset_level(true);
  rig.hud->next_level_requested.emit();
  EXPECT_TRUE(rig.transition->is_transitioning()) << "honoured while the state is still COMPLETED";
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Builds the level from a document and does not add it to a tree, so the values read back come
// from defaults and settings alone, with no start-up in between.
TEST(LevelManagerSettings, SceneDocumentsSetThemByNameOverTheDefaults) {
  const nlohmann::json document = {{"root",
                                    {{"name", "Level05"},
                                     {"type", "LevelManager"},
                                     {"settings",
                                      {{"level_key", "level_05"},
                                       {"next_level_scene_path", "scenes/levels/level_06"},
                                       {"ball_path", "Gameplay/RealBall"},
                                       {"out_of_bounds_min_y", -8.0},
                                       {"kick_camera_shake_max_impulse", 18.0}}}}}};
  std::string error;
  auto packed = SceneFile::from_json(document, "level_05", nullptr, error);
  // Streams the loader's own error text, so a rejected document explains itself.
  ASSERT_NE(packed, nullptr) << error;
  std::unique_ptr<Node> node = packed->instantiate();
  // The cast proves that the type name in the document created a real LevelManager and not just a
  // generic node.
  auto* level = dynamic_cast<LevelManager*>(node.get());
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->level_key, "level_05");
  EXPECT_EQ(level->next_level_scene_path, "scenes/levels/level_06");
  EXPECT_EQ(level->ball_path, NodePath("Gameplay/RealBall"));
  EXPECT_FLOAT_EQ(level->out_of_bounds_min_y, -8.0f);
  EXPECT_FLOAT_EQ(level->kick_camera_shake_max_impulse, 18.0f);
  // Untouched settings keep their defaults.
  EXPECT_EQ(level->level_select_scene_path, "scenes/ui/level_select");
  // A sample of settings the document leaves out, so applying some values must not clear or shift
  // the others.
  EXPECT_EQ(level->hud_path, NodePath("UI/HUD"));
  EXPECT_FLOAT_EQ(level->goal_contact_position_margin, 0.65f);
  EXPECT_FLOAT_EQ(level->out_of_bounds_back_z, -56.0f);
}

}  // namespace
}  // namespace qv::test
