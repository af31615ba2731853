// Each rule of the late levels in a scene that has none of its authored nodes: it reports every
// gap once with its own message, plays on without crashing, and never ends the level.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/levels/rules/level_15_missing_penalty_spot_rule.h"
#include "game/levels/rules/level_16_goalkeeper_mvp_rule.h"
#include "game/levels/rules/level_17_soccer_bowling_rule.h"
#include "game/levels/rules/level_18_own_goal_master_rule.h"
#include "game/levels/rules/level_19_dont_shoot_too_accurately_rule.h"
#include "game/levels/rules/level_23_bomb_ball_rule.h"
#include "game/levels/rules/level_20_air_goal_rule.h"
#include "game/levels/rules/level_21_shy_goal_rule.h"
#include "game/levels/rules/level_22_celebrate_first_rule.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

// Puts one late-level rule at a time into a scene with none of its own nodes and checks what it
// logs at start-up and during play. Each ContractCase row supplies a factory and the expected
// messages, and one parameterized test runs the same sequence for every row: attach the rule,
// check the start-up messages, kick, move the player, step, reset, step again. The number of
// errors after start-up is the dividing line: listed messages are counted before it, while errors
// after it have to match runtime_messages exactly.
struct ContractCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and a valid
  // GoogleTest name, without spaces or punctuation.
  const char* rule;
  // A factory rather than a finished rule: the parameters must be copyable, which a unique_ptr is
  // not, and each run needs a node of its own to hand to the tree.
  std::function<std::unique_ptr<LevelRuleFrame>()> make;
  // A start-up message left out here goes unnoticed, because the test looks up the listed ones and
  // does not compare the whole log.
  std::vector<std::string> messages;  ///< Each logged exactly once (others may follow).
  /// What play goes on to report, in order: the gaps a running step meets (a pass without its marker).
  std::vector<std::string> runtime_messages = {};
};

// RuleFixture already brings the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class LateRuleContractTest : public test::RuleFixture, public ::testing::WithParamInterface<ContractCase> {};

TEST_P(LateRuleContractTest, EveryMissingNodeIsReportedOnceAndNothingEndsTheLevel) {
  // Has to exist before the rule is attached, or the start-up messages would be missed.
  LogCapture log;
  std::unique_ptr<LevelRuleFrame> made = GetParam().make();
  made->set_name("Rule");
  // Ownership moves to gameplay, and made is empty from here on. The rule looks for its nodes
  // while it is being attached: its messages are counted straight afterwards, before any step.
  gameplay->add_child(std::move(made));
  // A count of 0 means the gap went unreported and 2 that it was reported twice. Both fail, and
  // EXPECT_EQ lets the remaining messages still be checked.
  for (const std::string& message : GetParam().messages) EXPECT_EQ(log.count(message), 1) << message;
  // Marks where start-up ends. It must be read before the kick, or an error logged by play would
  // be counted as start-up and drop out of the comparison below.
  const size_t reported = log.errors().size();

  ball->kick({0, 0, -1}, 8.0f, 0.0f);
  player->set_global_position({0, 1, 0});
  step(20);
  // The second run covers play after a reset, where a rule that looked for its nodes again would
  // repeat its messages and fail the comparison.
  root->commit_reset();
  step(20);
  EXPECT_TRUE(root->outcomes.empty());
  const std::vector<std::string> errors = log.errors();
  // With 9 start-up errors and one from play, the slice starts at index 9 and holds that one. An
  // empty runtime_messages, the default, demands that play logs no error at all.
  EXPECT_EQ(std::vector<std::string>(errors.begin() + std::ptrdiff_t(reported), errors.end()),
            GetParam().runtime_messages)
      << "the gaps are reported at start-up, and play reports only the steps that meet one";
}

// R cannot be deduced, so each row names it. The returned unique_ptr to R converts to one of
// LevelRuleFrame, which compiles only if R derives from that class.
template <typename R>
std::function<std::unique_ptr<LevelRuleFrame>()> maker() {
  return [] { return std::make_unique<R>(); };
}

// Each row becomes one test, named by the lambda at the end. Some messages carry a count, such as
// "got 0" for the pins and pips of Level17, because the scene holds none. Level19 checks its
// numbered areas and visuals by one index each: area 2, yellow visual 0 and green visual 1.
// Level23 is the one row with a runtime message, which has to appear exactly once over both runs
// of steps and the reset between them.
INSTANTIATE_TEST_SUITE_P(
    Rules, LateRuleContractTest,
    ::testing::Values(
        ContractCase{"Level15",
                     maker<Level15MissingPenaltySpotRule>(),
                     {"Level15MissingPenaltySpotRule is missing authored CandidateAHoldArea.",
                      "Level15MissingPenaltySpotRule is missing authored RealPenaltySpotHoldArea.",
                      "Level15MissingPenaltySpotRule is missing authored CandidateCHoldArea.",
                      "Level15MissingPenaltySpotRule is missing authored GoalClosedFailArea.",
                      "Level15MissingPenaltySpotRule is missing authored GoalOpenScoreArea.",
                      "Level15MissingPenaltySpotRule is missing authored GoalTarget.",
                      "Level15MissingPenaltySpotRule is missing authored CandidateAEliminatedMark.",
                      "Level15MissingPenaltySpotRule expects exactly three RealPenaltySpotHoldProgress segments."}},
        ContractCase{"Level16",
                     maker<Level16GoalkeeperMvpRule>(),
                     {"Level16GoalkeeperMvpRule is missing authored EmptyGoalFailArea.",
                      "Level16GoalkeeperMvpRule is missing authored DecoyKeeperB KeeperReceiveArea.",
                      "Level16GoalkeeperMvpRule is missing authored TrueKeeper KeeperReceivePlayer.",
                      "Level16GoalkeeperMvpRule is missing authored DecoyKeeperAVisual.",
                      "Level16GoalkeeperMvpRule requires an authored keeper_completed_material.",
                      "Level16GoalkeeperMvpRule is missing authored TrueKeeperTarget.",
                      "Level16GoalkeeperMvpRule requires exactly three authored KeeperReceiveArea nodes."}},
        ContractCase{"Level17",
                     maker<Level17SoccerBowlingRule>(),
                     {"Level17SoccerBowlingRule is missing authored FrontGoalFailArea.",
                      "Level17SoccerBowlingRule is missing authored Lane17PenaltyKickZone.",
                      "Level17SoccerBowlingRule is missing authored TruePins root.",
                      "Level17SoccerBowlingRule is missing authored Lane17 target.",
                      "Level17SoccerBowlingRule requires exactly 10 authored PinTargetArea nodes; got 0.",
                      "Level17SoccerBowlingRule requires exactly 10 authored counter pips; got 0.",
                      "Level17SoccerBowlingRule is missing authored PinHitBonusPlayer."}},
        ContractCase{"Level18",
                     maker<Level18OwnGoalMasterRule>(),
                     {"Level18OwnGoalMasterRule is missing authored ReversePenaltySpotHoldArea.",
                      "Level18OwnGoalMasterRule is missing authored OpponentGoalFailArea.",
                      "Level18OwnGoalMasterRule is missing authored OwnGoalScoreArea.",
                      "Level18OwnGoalMasterRule is missing authored GoalOwn.",
                      "Level18OwnGoalMasterRule is missing authored OpponentGoalTrophyDot.",
                      "Level18OwnGoalMasterRule expects exactly three ReversePenaltySpotHoldProgress segments."}},
        ContractCase{"Level19",
                     maker<Level19Rule>(),
                     {"Level19Rule is missing authored Level19PenaltyKickZone.",
                      "Level19Rule is missing authored CenterGoalFailArea.",
                      "Level19Rule is missing authored VAR hit target area 2.",
                      "Level19Rule is missing yellow VAR hit target visual 0.",
                      "Level19Rule is missing green VAR hit target visual 1.",
                      "Level19Rule is missing authored WrongSideVarInvalidArea.",
                      "Level19Rule is missing authored TrueOffTargetTarget.",
                      "Level19Rule expects exactly three VarDecisionPips children."}},
        ContractCase{"Level23",
                     maker<Level23Rule>(),
                     {"Level23Rule is missing authored DangerGoalExplosionArea.",
                      "Level23Rule is missing authored SafeBombBinGoalArea.",
                      "Level23Rule is missing authored FarMissResetArea.",
                      "Level23Rule is missing authored BombReceivingZone.",
                      "Level23Rule is missing authored SafeBombBin.",
                      "Level23Rule is missing authored FuseWarningSpark.",
                      "Level23Rule is missing authored BombCountdownPips root.",
                      "Level23Rule missing authored pass spawn at index 2.",
                      "Level23Rule expects countdown pips to match countdown_seconds."},
                     {"Level23Rule cannot park ball at missing authored pass spawn."}},
        ContractCase{"Level20",
                     maker<Level20Rule>(),
                     {"Level20Rule is missing authored DisabledLowGoalArea.",
                      "Level20Rule is missing authored HighAirGoalScoreArea.",
                      "Level20Rule is missing authored GoalTarget.",
                      "Level20Rule is missing authored HighAirGoalTarget.",
                      "Level20Rule is missing authored HighAirGoalVisual."}},
        ContractCase{"Level21",
                     maker<Level21Rule>(),
                     {"Level21Rule is missing authored GoalTarget.", "Level21Rule is missing authored GoalOwn.",
                      "Level21Rule is missing authored MotionTargetGoalArea.",
                      "Level21Rule is missing authored MotionOwnGoalArea.",
                      "Level21Rule requires authored feedback mesh nodes for GoalTarget (TeamColorFeedback or "
                      "MotionTargetGoalFeedback).",
                      "Level21Rule requires authored feedback mesh nodes for GoalOwn (TeamColorFeedback)."}},
        ContractCase{"Level22",
                     maker<Level22Rule>(),
                     {"Level22Rule is missing authored Level22PenaltyKickZone.",
                      "Level22Rule is missing authored CelebrateLeftPoseArea.",
                      "Level22Rule is missing authored CelebrateRightPoseArea.",
                      "Level22Rule is missing authored LeftCornerGoalArea.",
                      "Level22Rule is missing authored RightCornerGoalArea.",
                      "Level22Rule is missing authored CenterKeeperSaveArea.",
                      "Level22Rule is missing authored GoalTarget.",
                      "Level22Rule expects exactly three MindGameDecisionPips children."}}),
    [](const ::testing::TestParamInfo<ContractCase>& param_info) { return std::string(param_info.param.rule); });

}  // namespace
}  // namespace qv
