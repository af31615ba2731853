/*
 * Checks keyframe sampling on bare Animation objects first, then playback through an
 * AnimationPlayer in a headless tree. The player tests share a fixture whose clip drives a box, so
 * the box's x position shows where playback stands. Time moves either by fixed ticks from the
 * stepper or by a direct seek, and tests read back the position, the box and the list of finished
 * clips. The last tests cover clips written inline in a scene file, which need no running tree,
 * and tracks that pose a skeleton's bones.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/skeleton3d.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

// Sixty ticks make one second, so 30 ticks are half of the fixture's clip.
constexpr double kTick = 1.0 / 60.0;

// The keys sit at 1.0 and 2.0, so sampling at 1.25 is a quarter of the way: 0 to 4 gives 1, and an
// alpha falling from 1 to 0 gives 0.75. Types that can't be blended hold the earlier key whatever
// the mode.
TEST(AnimationSampling, InterpolationByKindAndMode) {
  struct Case {
    const char* what;
    Variant a, b;
    Animation::InterpolationType mode;
    Variant at_quarter;
  };
  const Case cases[] = {
      {"linear real", 0.0, 4.0, Animation::INTERPOLATION_LINEAR, 1.0},
      {"nearest real holds the earlier key", 0.0, 4.0, Animation::INTERPOLATION_NEAREST, 0.0},
      {"linear vector", Vector3(0, 0, 0), Vector3(4, 8, -4), Animation::INTERPOLATION_LINEAR, Vector3(1, 2, -1)},
      {"linear colour", Color(0, 0, 0, 1), Color(1, 1, 1, 0), Animation::INTERPOLATION_LINEAR, Color(0.25f, 0.25f, 0.25f, 0.75f)},
      {"bools step even when linear", false, true, Animation::INTERPOLATION_LINEAR, false},
      {"text steps", "a", "b", Animation::INTERPOLATION_LINEAR, "a"},
  };
  for (const Case& c : cases) {
    Animation anim;
    int t = anim.add_track(Animation::TYPE_VALUE, "Node:value");
    anim.track_set_interpolation_type(t, c.mode);
    // Inserted out of order: keys are kept sorted.
    anim.track_insert_key(t, 2.0, c.b);
    anim.track_insert_key(t, 1.0, c.a);
    // Exact comparison works because quarters of these values have exact binary forms.
    EXPECT_EQ(anim.value_track_interpolate(t, 1.25), c.at_quarter) << c.what;
    // Times outside the keys give the nearest end key; nothing is extrapolated.
    EXPECT_EQ(anim.value_track_interpolate(t, 0.0), c.a) << c.what << " before the first key";
    EXPECT_EQ(anim.value_track_interpolate(t, 9.0), c.b) << c.what << " after the last key";
  }
}

TEST(AnimationSampling, RotationsSlerpAndTracksParseFromSceneData) {
  Animation anim;
  Dictionary k0{{"time", 0.0}, {"value", Array{0.0, 0.0, 0.0, 1.0}}};
  // Keys list a quaternion as x, y, z, w, so k0 is the identity. Halfway from there to a 180
  // degree turn must be 90 degrees.
  Quaternion half_turn = glm::angleAxis(glm::radians(180.0f), Vector3(0, 1, 0));
  Dictionary k1{{"time", 1.0}, {"value", Array{double(half_turn.x), double(half_turn.y), double(half_turn.z), double(half_turn.w)}}};
  Array data{Dictionary{{"type", "rotation_3d"}, {"path", "Skeleton3D:Hips"}, {"keys", Array{k0, k1}}},
             Dictionary{{"type", "value"}, {"path", "Box:position"}, {"enabled", false},
                        {"keys", Array{Dictionary{{"time", 0.0}, {"value", Array{1.0, 2.0, 3.0}}}}}}};
  ASSERT_TRUE(anim.set_tracks_data(data));
  ASSERT_EQ(anim.get_track_count(), 2);
  // The path is split at the colon: the node part finds the skeleton, the subname the bone.
  EXPECT_EQ(anim.track_get_subname(0), "Hips");
  EXPECT_EQ(anim.track_get_node_path(0).to_string(), "Skeleton3D");
  EXPECT_FALSE(anim.track_is_enabled(1));
  Quaternion mid = anim.rotation_track_interpolate(0, 0.5);
  EXPECT_NEAR(glm::degrees(glm::angle(mid)), 90.0f, 0.01f);
  // The key was written as a plain array of numbers, so the sample goes through coerce_value
  // before it is compared as a vector.
  EXPECT_EQ(Animation::coerce_value(anim.value_track_interpolate(1, 0.0), Variant::Type::VECTOR3), Variant(Vector3(1, 2, 3)));

  LogCapture log;
  // A rotation key needs a quaternion, so a single number makes the whole list invalid.
  Array bad{Dictionary{{"type", "rotation_3d"}, {"path", "S:B"}, {"keys", Array{Dictionary{{"time", 0.0}, {"value", 3.0}}}}}};
  EXPECT_FALSE(anim.set_tracks_data(bad));
  EXPECT_EQ(anim.get_track_count(), 2) << "a malformed list leaves the tracks as they were";
  EXPECT_EQ(log.errors().size(), 1u);
}

// A box moved along x from 0 to 10 over one second, and a flag switched on at 0.5 s.
class AnimationPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node* root = stepper.tree().get_root();
    box = root->create_child<Node3D>("Box");
    player = root->create_child<AnimationPlayer>("AnimationPlayer");
    slide = std::make_shared<Animation>();
    slide->length = 1.0f;
    int t = slide->add_track(Animation::TYPE_VALUE, "Box:position");
    slide->track_insert_key(t, 0.0, Vector3(0, 0, 0));
    slide->track_insert_key(t, 1.0, Vector3(10, 0, 0));
    int v = slide->add_track(Animation::TYPE_VALUE, "Box:visible");
    slide->track_insert_key(v, 0.0, false);
    slide->track_insert_key(v, 0.5, true);
    auto lib = std::make_shared<AnimationLibrary>();
    lib->add_animation("slide", slide);
    // The library with the empty name is the default one; its clips are addressed without a
    // prefix, as plain "slide".
    ASSERT_EQ(player->add_animation_library("", lib), AnimationPlayer::OK);
    player->animation_finished.connect(nullptr, [this](const std::string& name) { finished.push_back(name); });
  }
  float x() const { return box->get_position().x; }

  test::HeadlessStepper stepper;
  Node3D* box = nullptr;
  AnimationPlayer* player = nullptr;
  std::shared_ptr<Animation> slide;
  // Clip names in the order their finished signals came; its size shows how often the signal
  // fired.
  std::vector<std::string> finished;
};

TEST_F(AnimationPlayerTest, PlaysToTheEndAndReportsFinishedOnce) {
  player->play("slide");
  EXPECT_TRUE(player->is_playing());
  EXPECT_EQ(player->get_current_animation(), "slide");
  // Half a second of a one second clip puts x at 5, and it is also the time of the key that
  // switches the flag on.
  stepper.step_frames(30, kTick);
  EXPECT_NEAR(x(), 5.0f, 1e-3f);
  EXPECT_TRUE(box->is_visible()) << "a bool track sets the registered setting at its key";
  // 90 ticks in all, 1.5 s, run well past the end: x must stay on the last key and the signal must
  // not fire again.
  stepper.step_frames(60, kTick);
  EXPECT_FLOAT_EQ(x(), 10.0f);
  EXPECT_FALSE(player->is_playing());
  EXPECT_EQ(player->get_current_animation(), "");
  // Finishing clears the current clip but keeps the assigned one.
  EXPECT_EQ(player->get_assigned_animation(), "slide");
  EXPECT_EQ(finished, std::vector<std::string>{"slide"});
}

TEST_F(AnimationPlayerTest, LoopingClipWrapsAndNeverFinishes) {
  slide->loop_mode = Animation::LOOP_LINEAR;
  player->play("slide");
  // The position wraps to 1.25 - 1.0 = 0.25, which puts x at 2.5.
  stepper.step_frames(75, kTick);  // 1.25 s
  EXPECT_NEAR(player->get_current_animation_position(), 0.25, 1e-6);
  EXPECT_NEAR(x(), 2.5f, 1e-3f);
  EXPECT_TRUE(finished.empty());
}

TEST_F(AnimationPlayerTest, SeekAppliesAtOnceOnlyWhenAsked) {
  player->play("slide");
  // Without the update flag only the playback position moves; the box keeps its old pose until
  // something applies the clip.
  player->seek(0.8, false);
  EXPECT_FLOAT_EQ(x(), 0.0f);
  player->seek(0.6, true);
  EXPECT_NEAR(x(), 6.0f, 1e-4f);
  EXPECT_DOUBLE_EQ(player->get_current_animation_position(), 0.6);
}

// What play() does with the clip already assigned depends on how it was left: playing or paused,
// it keeps the position; stopped or finished, it starts again from 0.
TEST_F(AnimationPlayerTest, PlayingAgainContinuesUntilStoppedOrFinished) {
  player->play("slide");
  stepper.step_frames(30, kTick);
  player->play("slide");
  EXPECT_NEAR(player->get_current_animation_position(), 0.5, 1e-6) << "the current clip goes on";

  player->pause();
  stepper.step_frames(10, kTick);
  EXPECT_NEAR(player->get_current_animation_position(), 0.5, 1e-6);
  player->play("slide");
  EXPECT_NEAR(player->get_current_animation_position(), 0.5, 1e-6) << "a paused clip resumes";

  player->stop();
  EXPECT_FLOAT_EQ(x(), 0.0f) << "stop applies the start pose";
  player->play("slide");
  EXPECT_DOUBLE_EQ(player->get_current_animation_position(), 0.0);

  // 70 ticks are about 1.17 s, past the clip's end. One entry in finished also shows that the
  // earlier stop() didn't report a finish.
  stepper.step_frames(70, kTick);
  ASSERT_EQ(finished.size(), 1u);
  player->play("slide");
  EXPECT_TRUE(player->is_playing());
  EXPECT_DOUBLE_EQ(player->get_current_animation_position(), 0.0) << "a finished clip restarts";
}

TEST_F(AnimationPlayerTest, DisabledTrackIsNotApplied) {
  // Track 0 moves the box and track 1 switches its flag, so the second must still run when the
  // first is off.
  slide->track_set_enabled(0, false);
  player->play("slide");
  stepper.step_frames(40, kTick);
  EXPECT_FLOAT_EQ(x(), 0.0f);
  EXPECT_TRUE(box->is_visible());
}

TEST_F(AnimationPlayerTest, TreePauseHoldsPausablePlayersOnly) {
  player->play("slide");
  stepper.tree().set_pause(true);
  stepper.step_frames(30, kTick);
  EXPECT_DOUBLE_EQ(player->get_current_animation_position(), 0.0);
  // The tree stays paused here; only the player's own process mode changes, and its clip then
  // advances by 30 ticks, 0.5 s.
  player->set_process_mode(Node::ProcessMode::ALWAYS);
  stepper.step_frames(30, kTick);
  EXPECT_NEAR(player->get_current_animation_position(), 0.5, 1e-6);
}

TEST_F(AnimationPlayerTest, LibrariesByNameAndMissingClips) {
  auto extra = std::make_shared<AnimationLibrary>();
  extra->add_animation("wave", std::make_shared<Animation>());
  EXPECT_EQ(player->add_animation_library("ui", extra), AnimationPlayer::OK);
  // A name already taken is refused, even for the same library.
  EXPECT_EQ(player->add_animation_library("ui", extra), AnimationPlayer::ERR_ALREADY_EXISTS);
  EXPECT_TRUE(player->has_animation("ui/wave"));
  // Clips of a named library are found only with their prefix, as "ui/wave".
  EXPECT_FALSE(player->has_animation("wave"));
  EXPECT_EQ(player->get_animation_list(), (std::vector<std::string>{"slide", "ui/wave"}));

  LogCapture log;
  player->play("jump");
  EXPECT_FALSE(player->is_playing());
  EXPECT_TRUE(log.contains("jump"));
}

TEST(AnimationPlayerScene, ClipsAuthoredInlineJoinTheDefaultLibraryByName) {
  const nlohmann::json document = nlohmann::json::parse(R"({ "root": {
    "name": "Overlay", "type": "Node",
    "children": [ { "name": "AnimationPlayer", "type": "AnimationPlayer", "settings": { "animations": [
      { "type": "Animation", "settings": { "resource_name": "show", "length": 5.0, "tracks": [
        { "type": "value", "path": ".:name", "keys": [ { "time": 0.0, "value": "A" } ] } ] } } ] } } ] } })");
  std::string error;
  auto scene = SceneFile::from_json(document, "inline clips", nullptr, error);
  ASSERT_NE(scene, nullptr) << error;
  // The nodes are never added to a tree, so the clips must be in place as soon as instantiate()
  // returns.
  std::unique_ptr<Node> root = scene->instantiate();
  auto* player = root->get_node_as<AnimationPlayer>(NodePath("AnimationPlayer"));
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->has_animation("show"));
  EXPECT_FLOAT_EQ(player->get_animation("show")->length, 5.0f);
  EXPECT_EQ(player->get_default_clips().size(), 1u);
}

TEST_F(AnimationPlayerTest, BoneTracksPoseTheSkeleton) {
  auto* skel = stepper.tree().get_root()->create_child<Skeleton3D>("Skeleton3D");
  int hips = skel->add_bone("Hips");
  auto bob = std::make_shared<Animation>();
  bob->length = 1.0f;
  int t = bob->add_track(Animation::TYPE_POSITION_3D, "Skeleton3D:Hips");
  bob->position_track_insert_key(t, 0.0, {0, 1, 0});
  bob->position_track_insert_key(t, 1.0, {0, 2, 0});
  // The library is already attached to the player, so a clip added to it later must be playable
  // without attaching it again.
  player->get_animation_library("")->add_animation("bob", bob);
  player->play("bob");
  // No update flag is given, and the pose must still be applied at once: halfway between heights 1
  // and 2 is 1.5.
  player->seek(0.5);
  EXPECT_NEAR(skel->get_bone_global_pose(hips).origin.y, 1.5f, 1e-5f);
}

}  // namespace
}  // namespace qv
