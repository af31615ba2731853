// Each rule node alone in a scene without its level root or props: it reports every missing
// authored node once, in its order, and runs on without crashing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {
namespace {

// One rule class and the full error log expected when it runs without its props. The texts are
// compared exactly and in order, so changing a message, or the order in which a rule looks for its
// nodes, means changing its entry here.
struct Case {
  // Used three ways: as the key for the class registry, as the node's name, and as the label on a
  // failed check. It must therefore be spelled exactly as the class is registered.
  const char* rule;
  std::vector<std::string> errors;
};

// Builds the expected log of a rule whose messages start with its own name. The LevelManager line
// goes first because each rule reports that gap before its own nodes. "Level031ReboundIntroRule"
// with two tails gives three lines, the second being "Level031ReboundIntroRule is missing its
// authored HiddenGoalArea node."
std::vector<std::string> missing(const std::string& rule, const std::vector<std::string>& tails) {
  std::vector<std::string> out{rule + " is missing its authored LevelManager node."};
  // The space is added here, so a tail starts directly with its verb and keeps its own full stop.
  for (const std::string& tail : tails) out.push_back(rule + " " + tail);
  return out;
}

// Appends lines as they stand, for messages that do not begin with the rule's name.
// Level10TrophyGateRule needs it: its countdown message begins with GoalCountdownVisual and comes
// before the last of the rule's own lines. That last line must then spell out the rule name
// itself. One LevelManager line, six tails and these two make nine.
std::vector<std::string> with_tail(std::vector<std::string> head, const std::vector<std::string>& tail) {
  // `head` is passed by value, so this extends a copy and leaves the caller's list alone. The
  // order stays head first, then tail.
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(RuleContractTest, ABareRuleReportsEachMissingNodeOnce) {
  // Repeated lines are meant: a rule that looks for several nodes of one kind logs one line for
  // each. Level09RelayReboundRule has four route marker lines, and Level14CornerFlagNotCornerRule
  // has four for its checkpoint areas and four for their visuals. Dropping a repeat would make the
  // lists differ in length. Entries such as "expects exactly 3 red cones, found 0." check a count
  // and appear once, however many nodes are absent.
  const Case cases[] = {
      {"Level02MovingDecoyRule",
       missing("Level02MovingDecoyRule", {"is missing its authored Ball node.", "is missing its authored MovingKeeper node.",
                                          "is missing its authored KickDirectionChecker node."})},
      {"Level031ReboundIntroRule",
       missing("Level031ReboundIntroRule",
               {"is missing its authored HiddenGoalArea node.", "is missing its authored BounceWalls node."})},
      {"Level03ReverseGoalRule",
       missing("Level03ReverseGoalRule",
               {"is missing its authored PressureButton node.", "is missing its authored HiddenGoalActivator node.",
                "is missing its authored HiddenGoalArea node.", "is missing its authored BounceWalls node."})},
      {"Level04DontKickRule",
       missing("Level04DontKickRule", {"is missing authored Player node.", "is missing authored PlayerGoalArea.",
                                       "is missing authored BallFailArea.", "is missing authored feedback goal."})},
      {"Level05RefereeWhistleRule",
       missing("Level05RefereeWhistleRule",
               {"is missing authored WhistleSwitchArea.", "is missing authored GoalClosedFailArea.",
                "is missing authored GoalActiveArea.", "is missing authored feedback GoalTarget.",
                "is missing authored GoalInactiveVisual.", "is missing authored GoalActiveVisual.",
                "is missing authored WhistleActivatedPlayer."})},
      {"Level06TwoDoorSignsRule",
       missing("Level06TwoDoorSignsRule",
               {"is missing authored first door goal area.", "is missing authored second door goal area.",
                "is missing authored LargeGoalFailArea.", "is missing authored large goal feedback node.",
                "is missing authored completion feedback node.", "is missing authored DoorSignCompletedFlash.",
                "is missing authored first DoorSignBonusPlayer.", "is missing authored second DoorSignBonusPlayer."})},
      {"Level06ReadTheSignRule",
       missing("Level06ReadTheSignRule",
               {"is missing authored TrueDoorGoalArea.", "is missing authored LargeGoalFailArea.",
                "is missing authored large goal feedback node.", "is missing authored true door feedback node.",
                "is missing authored completion feedback node.", "is missing authored DoorSignCompletedFlash.",
                "requires at least one authored door sign area.", "is missing required door sign area 1.",
                "is missing required door sign feedback node 1."})},
      {"Level07TrueFalseBallRule",
       missing("Level07TrueFalseBallRule",
               {"is missing authored Balls root.", "is missing authored BallSpawns root.",
                "is missing authored TrueBallGoalArea.", "is missing authored FakeBallFailArea.",
                "is missing authored VisibleGoal.", "expects exactly one real ball, found 0."})},
      {"Level08EqualsWhatRule",
       missing("Level08EqualsWhatRule",
               {"is missing authored GoalClosedFailArea.", "is missing authored GoalActiveArea.",
                "is missing authored GoalTarget.", "is missing authored NumberDisplay.",
                "is missing authored GoalInactiveVisual.", "is missing authored GoalArmedVisual.",
                "is missing authored WrongNumberPulse.", "is missing authored green visual flash node.",
                "expects exactly 3 red cones, found 0.", "expects exactly 2 yellow flags, found 0.",
                "expects exactly 1 whistle hint, found 0."})},
      {"Level09RelayReboundRule",
       missing("Level09RelayReboundRule",
               {"is missing authored Ball.", "is missing authored TeammateReceiveArea.",
                "is missing authored TeammateActivationArea.", "is missing authored PlayerReboundArea.",
                "is missing authored FrontGoalFailArea.", "is missing authored GoalSideEntryArea.",
                "is missing authored DecoyWallStampArea.", "is missing authored GoalTarget.",
                "is missing authored TeammateReceivePlayer.", "is missing an authored route marker.",
                "is missing an authored route marker.", "is missing an authored route marker.",
                "is missing an authored route marker."})},
      {"Level10TrophyGateRule",
       with_tail(missing("Level10TrophyGateRule",
                         {"is missing authored Player.", "is missing authored Ball.",
                          "is missing authored TrophyPlayerTrigger.", "is missing authored GoalClosedFailArea.",
                          "is missing authored GoalOpenScoreArea.", "is missing authored GoalTarget."}),
                 {"GoalCountdownVisual must contain exactly 10 authored CountdownSegment nodes; found 0.",
                  "Level10TrophyGateRule is missing authored TrophyActivatedPlayer."})},
      {"Level11OnsideReturnRule",
       missing("Level11OnsideReturnRule",
               {"is missing authored Player.", "is missing authored Ball.", "is missing authored OnsideReturnTrigger.",
                "is missing authored GoalClosedFailArea.", "is missing authored GoalOpenScoreArea.",
                "is missing authored GoalTarget.", "is missing authored OnsideReadyPlayer."})},
      {"Level12GoalFrameRule",
       missing("Level12GoalFrameRule",
               {"is missing authored Player.", "is missing authored Ball.", "is missing authored FrameCluePlayerTrigger.",
                "is missing authored GoalNetFailArea.", "is missing authored LeftPostScoreArea.",
                "is missing authored RightPostScoreArea.", "is missing authored CrossbarScoreArea.",
                "is missing authored GoalTarget.", "is missing authored GoalFrameHintPulse."})},
      {"Level13StandGoalRule",
       missing("Level13StandGoalRule",
               {"is missing authored Player.", "is missing authored Ball.", "is missing authored StandSection13Trigger.",
                "is missing authored StandSection12Trigger.", "is missing authored StandSection14Trigger.",
                "is missing authored FrontGoalFailArea.", "is missing authored StandGoalArea.",
                "is missing authored GoalTarget.", "is missing authored StandTarget.",
                "is missing authored StandClueFoundPlayer."})},
      {"Level14CornerFlagNotCornerRule",
       missing("Level14CornerFlagNotCornerRule",
               {"is missing authored Player.", "is missing authored Ball.", "is missing authored FrontGoalFailArea.",
                "is missing authored TrueCornerFlagGoalArea.", "is missing authored GoalTarget.",
                "is missing authored TrueFlagTarget.", "is missing an authored FlagCheckpointArea.",
                "is missing an authored FlagCheckpointArea.", "is missing an authored FlagCheckpointArea.",
                "is missing an authored FlagCheckpointArea.", "is missing a FlagCheckpointActivatedVisual.",
                "is missing a FlagCheckpointActivatedVisual.", "is missing a FlagCheckpointActivatedVisual.",
                "is missing a FlagCheckpointActivatedVisual.", "is missing authored TrueFlagUnlockedBeacon.",
                "is missing authored TrueFlagHitSuccessFlash.", "is missing authored TrueFlagUnlockedGuide.",
                "is missing authored FlagCheckpointActivatedPlayer."})},
  };
  // Each rule gets its own tree and log, so neither nodes nor messages of one case can reach the
  // next. A mismatch does not end the loop, and the remaining rules are still checked.
  for (const Case& c : cases) {
    HeadlessStepper stepper;
    // Must exist before the rule is created and enters the tree, or the first messages would be
    // missed.
    LogCapture log;
    // A plain Node3D takes the place of the level root, so the search for a LevelManager fails.
    // Gameplay holds nothing but the rule, so every prop is absent too.
    auto root = std::make_unique<Node3D>();
    root->set_name("Level");
    auto* gameplay = root->create_child<Node3D>("Gameplay");
    // The rule is created by name through the registry, so the test needs none of the rule
    // headers. The registry's result is cast to Node, and the unique_ptr owns it until it is
    // handed to the tree.
    std::unique_ptr<Node> rule(dynamic_cast<Node*>(ClassRegistry::instantiate(c.rule)));
    // An unknown class name gives null here. This ends the whole test and not just the case,
    // because the next lines use the pointer.
    ASSERT_NE(rule, nullptr) << c.rule;
    rule->set_name(c.rule);
    // Ownership passes to `gameplay`, and `rule` is null from here on. The rule is added while the
    // branch is still outside the tree, so it enters together with its finished surroundings.
    gameplay->add_child(std::move(rule));
    stepper.tree().set_current_scene(std::move(root));
    // Two seconds cover many frames. A rule that repeated its report each frame would add lines to
    // the log, and one that used a missing node without checking would crash here.
    stepper.step_seconds(2.0);
    // Equality of the whole lists covers wording, order and number at once. An unexpected extra
    // error fails the case just as a missing one does.
    EXPECT_EQ(log.errors(), c.errors) << c.rule;
  }
}

}  // namespace
}  // namespace qv::test
