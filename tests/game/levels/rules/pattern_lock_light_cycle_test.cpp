// The lock panels' light cycle: the stable hash, the seeded patterns of the first steps with the
// default seed, the break rule, the step clock and the gaps of a lock without its lights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/rules/pattern_lock_light_cycle.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

// Every reset and advance gets this seed, and the expected patterns hold for it alone. It is also
// the first part of the hashed text, as in "24024:0:corner:CornerLockPanelFrameTop".
constexpr int64_t kSeed = 24024;

// `id` is the key the cycle is asked with. `panel` is the prefix of each light's node name and
// `symbols` holds the endings, so "CornerLockPanel" and "CornerSymbolLeft" give
// "CornerLockPanelCornerSymbolLeft".
struct LockLayout {
  const char* id;
  const char* panel;
  std::vector<const char*> symbols;
};

const std::vector<LockLayout> kLocks = {
    {"corner", "CornerLockPanel", {"CornerSymbolLeft", "CornerSymbolBottom", "CornerSymbolShortTop"}},
    {"stripe", "StripeLockPanel", {"StripeSymbol00", "StripeSymbol01", "StripeSymbol02", "StripeSymbol03"}},
    {"flag", "FlagLockPanel", {"FlagSymbolPole", "FlagSymbolFlag"}},
};

/// Gameplay/{Rule, FakeGoalPuzzle/PatternLockPanels/<Panel>/<Panel>Visual/<lights>}.
class LightCycleTest : public ::testing::Test {
 protected:
  // Builds the scene, then lets the cycle collect its lights and show step 0. Collecting must come
  // after all meshes exist, and the reset after collecting, since it sets the lights that were
  // found. Passing false leaves the corner lock with its four frame lights only.
  void build(bool with_corner_symbols = true) {
    auto scene = std::make_unique<Node3D>();
    scene->set_name("Gameplay");
    gameplay = static_cast<Node3D*>(stepper.tree().set_current_scene(std::move(scene)));
    rule = gameplay->create_child<Node>("Rule");
    auto* panels = gameplay->create_child<Node3D>("FakeGoalPuzzle")->create_child<Node3D>("PatternLockPanels");
    for (const LockLayout& lock : kLocks) {
      const std::string p = lock.panel;
      auto* visual = panels->create_child<Node3D>(p)->create_child<Node3D>(p + "Visual");
      for (const char* side : {"FrameTop", "FrameBottom", "FrameLeft", "FrameRight"}) visual->create_child<MeshInstance3D>(p + side);
      if (std::string(lock.id) == "corner" && !with_corner_symbols) continue;
      for (const char* symbol : lock.symbols) visual->create_child<MeshInstance3D>(p + symbol);
    }
    cycle.collect(*rule);
    cycle.reset(kSeed);
  }
  /// "YYWY/YWY": frame lights, then symbol lights.
  std::string pattern(const std::string& lock_id) const {
    std::string text;
    const std::vector<MeshInstance3D*> lights = cycle.get_lights(lock_id);
    for (size_t i = 0; i < lights.size(); ++i) {
      // Frame lights come first, and there are four of them, so the slash goes before the fifth
      // light. A lock without symbols gives "YYYY" with no slash.
      if (i == 4) text += '/';
      text += cycle.is_yellow(lights[i]) ? 'Y' : 'W';
    }
    return text;
  }
  // Reaches a step with one long advance from a fresh reset: step 152 is 304 seconds at 2 seconds
  // a step. The assertion returns only from this helper, so a calling test carries on after a
  // failure.
  void go_to(int64_t index) {
    cycle.reset(kSeed);
    cycle.advance(2.0 * double(index), 2.0, kSeed);
    ASSERT_EQ(cycle.get_index(), index);
  }

  // Declared before the cycle and so destroyed after it. The tree owns the lights that the cycle
  // hands out as raw pointers.
  test::HeadlessStepper stepper;
  Node3D* gameplay = nullptr;
  Node* rule = nullptr;
  PatternLockLightCycle cycle;
};

TEST(StableHash, MatchesTheKnownValues) {
  // The values fit a start of 5381 and a step of hash * 33 + character: 5381, 177670, 5863208,
  // 193485963. The empty text therefore returns the start value.
  EXPECT_EQ(PatternLockLightCycle::stable_hash("abc"), 193485963);
  EXPECT_EQ(PatternLockLightCycle::stable_hash("24024:0:corner:CornerLockPanelFrameTop"), 525293663);
  EXPECT_EQ(PatternLockLightCycle::stable_hash(""), 5381);
  // Without reduction along the way, 4000 characters would overflow 64 bits. The result must stay
  // from 0 to 2147483646.
  const int64_t long_text = PatternLockLightCycle::stable_hash(std::string(4000, 'z'));
  EXPECT_GE(long_text, 0);
  EXPECT_LT(long_text, 2147483647);
}

// One step and what each lock shows there, written as `pattern()` returns it. In each row with a
// valid lock, that lock has all four frame lights and exactly two symbol lights yellow.
struct PatternRow {
  int64_t index;
  const char* corner;
  const char* stripe;
  const char* flag;
  const char* valid;  ///< The one lock whose lights read as valid, or "".
  // An empty pattern is not checked.
};

class LightCyclePatternTest : public LightCycleTest, public ::testing::WithParamInterface<PatternRow> {};

TEST_P(LightCyclePatternTest, DefaultSeedShowsTheKnownPatterns) {
  build();
  go_to(GetParam().index);
  const std::pair<const char*, const char*> expected[] = {
      {"corner", GetParam().corner}, {"stripe", GetParam().stripe}, {"flag", GetParam().flag}};
  for (const auto& [lock, lights] : expected) {
    if (*lights) {
      EXPECT_EQ(pattern(lock), lights) << lock;
    }
  }
  // Comparing as std::string checks the text and not the pointers. An empty `valid` matches no id,
  // so all three locks must then read as invalid.
  for (const LockLayout& lock : kLocks) EXPECT_EQ(cycle.is_valid(lock.id), GetParam().valid == std::string(lock.id)) << lock.id;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LightCyclePatternTest,
    ::testing::Values(PatternRow{0, "WWYW/WWY", "YYYY/WWWW", "YWWW/WW", ""},
                      PatternRow{1, "YYYY/YWY", "YWYW/WWWW", "YWYW/WW", "corner"},
                      PatternRow{2, "YWWW/YYW", "YYYY/YYWW", "YYWW/WW", "stripe"},
                      PatternRow{3, "YYYW/YYW", "WYWY/YYYY", "YYYY/YY", "flag"},
                      // The seeded corner pattern comes out valid here; the break rule darkens its left light.
                      PatternRow{152, "YYWY/YWY", "", "", ""}),
    [](const ::testing::TestParamInfo<PatternRow>& row) { return "Index" + std::to_string(row.param.index); });

TEST_F(LightCycleTest, StepsFollowTheIntervalAndALongFrameSkipsSteps) {
  build();
  cycle.advance(1.9, 2.0, kSeed);
  EXPECT_EQ(cycle.get_index(), 0);
  // 1.9 + 0.1 reaches the interval exactly, and that already counts as a step.
  cycle.advance(0.1, 2.0, kSeed);
  EXPECT_EQ(cycle.get_index(), 1);
  cycle.reset(kSeed);
  // 5.0 seconds hold two whole steps of 2.0. The index moves by 2 and the remaining 1.0 is kept
  // for the next step.
  cycle.advance(5.0, 2.0, kSeed);
  EXPECT_EQ(cycle.get_index(), 2);
  EXPECT_NEAR(cycle.get_elapsed(), 1.0, 1e-9);
  EXPECT_TRUE(cycle.is_valid("stripe"));

  LogCapture log;
  // An interval of zero is reported and the index stays at 2, however much time has passed.
  cycle.advance(10.0, 0.0, kSeed);
  EXPECT_EQ(log.count("Level24Rule requires light_toggle_interval > 0."), 1);
  EXPECT_EQ(cycle.get_index(), 2);
}

TEST_F(LightCycleTest, ForcedLightsCountLikeAnyOthersAndBadRequestsChangeNothing) {
  build();
  cycle.force_lights("corner", true, 2);
  EXPECT_TRUE(cycle.is_valid("corner"));
  // Forcing the corner must not touch the other locks: this is the flag's step 0 pattern,
  // "YWWW/WW", spelled out by node name.
  EXPECT_EQ(cycle.signature("flag"),
            "FlagLockPanelFrameTop:1;FlagLockPanelFrameBottom:0;FlagLockPanelFrameLeft:0;FlagLockPanelFrameRight:0;"
            "FlagLockPanelFlagSymbolPole:0;FlagLockPanelFlagSymbolFlag:0;");
  LogCapture log;
  // The corner has three symbols, so 4 is out of range. The request also asks for the frame to be
  // off, so applying even that half of it would make the lock invalid.
  cycle.force_lights("corner", false, 4);
  cycle.force_lights("moon", true, 1);
  EXPECT_EQ(log.count("Level24Rule QA light helper symbol count is out of range for corner: 4"), 1);
  EXPECT_EQ(log.count("Level24Rule QA light helper received unknown lock id: moon"), 1);
  EXPECT_TRUE(cycle.is_valid("corner")) << "a refused request leaves the lights as they were";
}

TEST_F(LightCycleTest, LockWithoutSymbolLightsIsReportedAndNeverValidInItsPhase) {
  // Opened before `build`, because the missing meshes are reported while the lights are collected.
  LogCapture log;
  build(false);
  EXPECT_EQ(log.count("Level24Rule is missing authored light mesh: /root/Gameplay/FakeGoalPuzzle/PatternLockPanels/"
                      "CornerLockPanel/CornerLockPanelVisual/CornerLockPanelCornerSymbolLeft."),
            1);
  cycle.validate_contract(2.0);
  EXPECT_EQ(log.count("Level24Rule expects 3 symbol light meshes for corner."), 1);
  go_to(1);  // the corner's valid phase: no symbol to choose from, and no division by zero
  EXPECT_EQ(pattern("corner"), "YYYY");
  EXPECT_FALSE(cycle.is_valid("corner"));
  // At least one, not exactly one, because the line may come up again whenever the pattern is
  // worked out.
  EXPECT_GE(log.count("Level24Rule expected symbol lights for corner."), 1);
}

}  // namespace
}  // namespace qv
